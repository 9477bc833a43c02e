// Stepping through folders and pairs on real temporary folders, with the hub and a recording
// shell standing in for the window.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "image/picture_type.h"
#include "platform/settings.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::RecordingShell;
using test::TempDir;

// A small picture file of one colour; the decoders go by content, so the name's extension is free.
void WritePicture(const TempDir& dir, const std::string& name, uint32_t colour) {
  // One colour over the whole 8 x 6 picture means any pixel, including the middle one Shown reads,
  // tells which file was decoded, at whatever size the slot holds it.
  dir.Write(name, test::EncodeBmp24(test::MakeImage(8, 6, [colour](int, int) { return colour; })));
}
// The content is never decoded, so these files serve only for listing and movies; a size of 0
// makes the empty file that scanning skips.
void WriteBytes(const TempDir& dir, const std::string& name, size_t size) {
  dir.Write(name, std::vector<uint8_t>(size, 'x'));
}

// Members initialise in declaration order, so hub and nav are built only from members declared
// above them; the lambdas from Services reach answers, asked and movies, declared later, only when
// called.
struct Rig {
  Rig()
      : hub(view, picture, slots, presentation, shell, nullptr),
        nav(view, picture, slots, hub, shell, store, recent, Services()) {
    // The tests drive the navigator only through hub.Dispatch and hub.OnTimer, so this link must
    // come before any command.
    nav.ConnectTo(hub);
  }

  // Each dialog request is recorded in asked and answered from the front of answers; each movie
  // request is recorded as "left|right" and reported as opened; the screen is always 64 x 48.
  NavigationServices Services() {
    NavigationServices s;
    s.ask_file = [this](OpenDialogKind kind, std::string_view title, std::string_view start) {
      asked.push_back({kind, std::string(title), std::string(start)});
      // An empty queue answers like a cancelled dialog, which the cancelled case of the left-file
      // test relies on.
      if (answers.empty()) return std::optional<ChosenFile>();
      std::optional<ChosenFile> answer = answers.front();
      answers.pop_front();
      return answer;
    };
    s.open_movie = [this](const std::string& l, const std::string& r) {
      // A single movie has an empty right name, so it is recorded as "path|".
      movies.push_back(l + "|" + r);
      return true;
    };
    s.screen = [] { return ScreenSize{64, 48}; };
    return s;
  }

  // The colour at the middle of the shown left (0) or right (1) view.
  uint32_t Shown(int view_index) const {
    const Image& image = view_index == 0 ? slots.current.left : slots.current.right;
    // 0xDEAD marks an empty slot; it is no colour the tests write, so an empty view fails every
    // colour check.
    if (!image) return 0xDEAD;
    return test::PixelAt(image, ImageWidth(image) / 2, ImageHeight(image) / 2);
  }

  struct Ask {
    OpenDialogKind kind;
    std::string title, start;
  };
  ViewState view;
  PictureState picture;
  ImageSlots slots;
  Presentation presentation;
  RecordingShell shell;
  MemorySettingsStore store;
  RecentFiles recent;
  CommandHub hub;
  Navigator nav;
  std::deque<std::optional<ChosenFile>> answers;
  std::vector<Ask> asked;
  std::vector<std::string> movies;
};

// PairedName swaps an L or R just before the last dot of the file name, keeping its case;
// "/p.L/name" has the dot in the folder, "L." has nothing after the dot and "/p/.L" has no letter
// before it, so none of them pair.
TEST(NavigationNames, HelpersFollowTheirRules) {
  struct PairCase {
    const char* name;
    const char* paired;  // null: no partner
  } pairs[] = {
      {"/p/a_L.jpg", "/p/a_R.jpg"}, {"/p/a_r.jpg", "/p/a_l.jpg"}, {"/p/x.R.JPS", "/p/x.L.JPS"},
      {"/p/a_X.jpg", nullptr},      {"/p/L.", nullptr},           {"/p/.L", nullptr},
      {"/p.L/name", nullptr},       {"noext", nullptr},           {"L.jpg", "R.jpg"},
  };
  for (const PairCase& c : pairs) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> paired = PairedName(c.name);
    if (c.paired) {
      ASSERT_TRUE(paired);
      EXPECT_EQ(*paired, c.paired);
    } else {
      EXPECT_FALSE(paired);
    }
  }
  // FolderOf keeps the trailing slash and gives an empty string for a bare name; ExtensionOf looks
  // only at the file name, so "noext" comes back whole.
  EXPECT_EQ(FolderOf("/p/q/a.jpg"), "/p/q/");
  EXPECT_EQ(FolderOf("a.jpg"), "");
  EXPECT_EQ(FileNameOf("/p/q/a.jpg"), "a.jpg");
  EXPECT_EQ(ExtensionOf("/p.d/a.b.JPG"), "JPG");
  EXPECT_EQ(ExtensionOf("/p.d/noext"), "noext");
  struct AbsCase {
    const char* name;
    bool absolute;
  } absolute[] = {{"/a", true},          {"C:\\a.jpg", true}, {"\\\\srv\\a.jpg", true},
                  {"C:\\", false},       {"a.jpg", false},    {"sub/a.jpg", false},
                  {"C:/a.jpg", false},   {"\\\\a", false}};
  for (const AbsCase& c : absolute) EXPECT_EQ(IsAbsolutePath(c.name), c.absolute) << c.name;
}

TEST(NavigationScan, KeepsFittingNonEmptyFilesOfTheKindSortedWithLettersFolded) {
  TempDir dir;
  // Of these, kAllKnown keeps the jpg and mp4 names but neither d.txt nor e.mpo.
  for (const char* name : {"b.jpg", "A.JPG", "c.Mp4", "d.txt", "e.mpo"}) WriteBytes(dir, name, 3);
  WriteBytes(dir, "empty.jpg", 0);
  WriteBytes(dir, std::string(123, 'n') + ".jpg", 3);  // 127 characters: fits
  WriteBytes(dir, std::string(124, 'o') + ".jpg", 3);  // 128: skipped
  const std::string long_kept = std::string(123, 'n') + ".jpg";

  // The list is the folder of the given path, sorted with letters folded, so A.JPG comes first and
  // b.jpg has index 1.
  FolderScan all = ScanFolder(dir.File("b.jpg"), kAllKnown);
  EXPECT_EQ(all.names, (std::vector<std::string>{"A.JPG", "b.jpg", "c.Mp4", long_kept}));
  EXPECT_EQ(all.index, 1);
  EXPECT_EQ(ScanFolder(dir.File("a.jpg"), kAllKnown).index, 0);  // letters folded
  EXPECT_EQ(ScanFolder(dir.File("c.Mp4"), kStillPictures).names.size(), 3u);
  EXPECT_EQ(ScanFolder(dir.File("c.Mp4"), kStillPictures).index, 0);  // absent
  // Only the folder of the given path counts, so "x" need not exist.
  EXPECT_EQ(ScanFolder(dir.File("x"), kMultiPictureOrAvi).names,
            std::vector<std::string>{"e.mpo"});
  EXPECT_EQ(CountFolder(dir.File("x"), kAllKnown), 4);
  // A missing folder gives a count of 0 and an empty list rather than failing.
  EXPECT_EQ(CountFolder(dir.path() + "/missing/x", kAllKnown), 0);
  EXPECT_TRUE(ScanFolder(dir.path() + "/missing/x", kAllKnown).names.empty());
}

TEST(NavigationScan, StopsAtFiveThousandNames) {
  TempDir dir;
  // Names such as "10.jpg" sort as text before "2.jpg", so the check below is on CompareNoCase
  // order, not on numbers.
  for (int i = 0; i < kMaxListedFiles + 7; ++i) WriteBytes(dir, std::to_string(i) + ".jpg", 1);
  const FolderScan scan = ScanFolder(dir.File("0.jpg"), kAllKnown);
  EXPECT_EQ(int(scan.names.size()), kMaxListedFiles);
  EXPECT_TRUE(std::is_sorted(scan.names.begin(), scan.names.end(),
                             [](const std::string& a, const std::string& b) {
                               return CompareNoCase(a, b) < 0;
                             }));
  EXPECT_EQ(CountFolder(dir.File("0.jpg"), kAllKnown), kMaxListedFiles);
}

// Four files in one folder: pairs are consecutive, and the index rests on the second file.
TEST(NavigationPairs, WalksConsecutivePairsOfOneFolder) {
  TempDir dir;
  WritePicture(dir, "a_L.jpg", 0xFF0000);
  WritePicture(dir, "a_R.jpg", 0x00FF00);
  WritePicture(dir, "b_L.jpg", 0x0000FF);
  WritePicture(dir, "b_R.jpg", 0xFFFF00);
  Rig rig;
  // Titles read "Left(path) Right(path) n/count" plus two spaces; n is the second file's 1-based
  // place, so pair a is 2 and pair b is 4 of 4.
  auto title = [&](const char* l, const char* r, int pos) {
    return "Left(" + dir.File(l) + ") Right(" + dir.File(r) + ") " + std::to_string(pos) +
           "/4  ";
  };
  rig.nav.left_file = dir.File("a_L.jpg");
  rig.nav.right_file = dir.File("a_R.jpg");
  // The pair set in left_file and right_file is loaded and placed in the folder's list.
  ASSERT_TRUE(rig.hub.Dispatch(4005));
  EXPECT_EQ(rig.shell.titles.back(), title("a_L.jpg", "a_R.jpg", 2));
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
  EXPECT_EQ(rig.Shown(1), 0x00FF00u);

  struct Step {
    int command;
    const char *left, *right;
    int position;
    uint32_t left_colour;
  } steps[] = {
      {4007, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},  // next
      {4007, "a_L.jpg", "a_R.jpg", 2, 0xFF0000},  // wraps
      {4007, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},
      {4008, "a_L.jpg", "a_R.jpg", 2, 0xFF0000},  // previous keeps L on the left
      {4008, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},  // and wraps backwards
      {4029, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},  // reload stays
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.command << " to " << s.left);
    ASSERT_TRUE(rig.hub.Dispatch(s.command));
    EXPECT_EQ(rig.shell.titles.back(), title(s.left, s.right, s.position));
    EXPECT_EQ(rig.nav.left_file, dir.File(s.left));
    EXPECT_EQ(rig.Shown(0), s.left_colour);
  }
  // Only the opened pair went into the recent files.
  EXPECT_EQ(rig.recent.pairs[0].left, dir.File("a_L.jpg"));
  EXPECT_EQ(rig.recent.pairs[0].right, dir.File("a_R.jpg"));
  EXPECT_TRUE(rig.recent.pairs[1].left.empty());
}

// z.jpg is last in the list, so with no file after it the index stays at 1 and the left view stays
// z's green.
TEST(NavigationPairs, LastFileOfTheFolderHasNoFollower) {
  TempDir dir;
  WritePicture(dir, "a.jpg", 0xFF0000);
  WritePicture(dir, "z.jpg", 0x00FF00);
  Rig rig;
  rig.nav.left_file = dir.File("z.jpg");
  rig.nav.right_file = dir.File("a.jpg");
  rig.hub.Dispatch(4005);
  EXPECT_EQ(rig.nav.index(), 1);  // not wrapped onto a.jpg
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);
}

// Left and right lie in different folders; each step takes the same position in the right folder's
// list.
TEST(NavigationPairs, RightFolderGivesTheRightFileOfEachStep) {
  TempDir left, right;
  for (const char* n : {"1.jpg", "2.jpg"}) {
    WritePicture(left, n, 0x101010);
    WritePicture(right, n, 0x202020);
  }
  Rig rig;
  rig.nav.left_file = left.File("1.jpg");
  rig.nav.right_file = right.File("1.jpg");
  rig.hub.Dispatch(4005);
  rig.hub.Dispatch(4007);
  EXPECT_EQ(rig.nav.left_file, left.File("2.jpg"));
  EXPECT_EQ(rig.nav.right_file, right.File("2.jpg"));
  EXPECT_TRUE(rig.nav.right_from_folder());
  EXPECT_EQ(rig.shell.titles.back(),
            "Left(" + left.File("2.jpg") + ") Right(" + right.File("2.jpg") + ") 2/2  ");
}

// Stepping past the pair 3.jpg and 4.jpg wraps to 1.jpg and 2.mp4; a still paired with a movie
// gives "Error!" in the title, clears the left slot and plays nothing.
TEST(NavigationPairs, StillAndMovieMakeAnErrorTitleAndShowNothing) {
  TempDir dir;
  WritePicture(dir, "1.jpg", 0xFF0000);
  WriteBytes(dir, "2.mp4", 10);
  WritePicture(dir, "3.jpg", 0x00FF00);
  WritePicture(dir, "4.jpg", 0x0000FF);
  Rig rig;
  rig.nav.left_file = dir.File("3.jpg");
  rig.nav.right_file = dir.File("4.jpg");
  rig.hub.Dispatch(4005);
  ASSERT_EQ(rig.Shown(0), 0x00FF00u);
  rig.hub.Dispatch(4007);  // wraps onto 1.jpg and 2.mp4
  EXPECT_EQ(rig.shell.titles.back(),
            "Left(" + dir.File("1.jpg") + ") Right(" + dir.File("2.mp4") + ") 2/4  Error!");
  EXPECT_FALSE(rig.slots.current.left);
  EXPECT_TRUE(rig.movies.empty());
}

// Single mode shows one file at a time with the title "(path) n/count  ".
TEST(NavigationSingle, StepsThroughTheFolderAndEndsWithoutRepeat) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  WritePicture(dir, "b.jps", 0x00FF00);
  WriteBytes(dir, "c.mov", 10);
  Rig rig;
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(4003);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("a.jps") + ") 1/3  ");
  EXPECT_EQ(rig.nav.mode(), NavigationMode::kSingle);
  rig.hub.Dispatch(4007);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("b.jps") + ") 2/3  ");
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);
  // The movie goes to open_movie with an empty right name, movie_shown becomes 1 and the left slot
  // is cleared.
  rig.hub.Dispatch(4007);  // a movie goes to the player
  EXPECT_EQ(rig.movies, std::vector<std::string>{dir.File("c.mov") + "|"});
  EXPECT_EQ(rig.view.movie_shown, 1);
  EXPECT_FALSE(rig.slots.current.left);

  // At the end of the list, repeat 0 posts kCmdExit and keeps the index at 2; repeat 1 wraps back
  // to a.jps.
  rig.nav.repeat = 0;
  rig.shell.posted.clear();
  rig.hub.Dispatch(4007);
  EXPECT_EQ(rig.shell.posted, std::vector<int>{kCmdExit});
  EXPECT_EQ(rig.nav.index(), 2);
  rig.nav.repeat = 1;
  rig.hub.Dispatch(4007);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("a.jps") + ") 1/3  ");
}

// A filter that leaves the opened file out of the list must not make a reload show another file.
TEST(NavigationSingle, ReloadShowsTheShownFileEvenWhenTheListLacksIt) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  WriteBytes(dir, "m.mov", 10);
  Rig rig;
  // The video filter leaves only m.mov in the list, though a.jps is the file opened.
  rig.answers.push_back(ChosenFile{dir.File("a.jps"), OpenFilter::kVideos});
  rig.hub.Dispatch(4002);
  ASSERT_EQ(rig.asked.size(), 1u);
  EXPECT_EQ(rig.asked[0].title, "Open Stereo Image...");
  EXPECT_EQ(rig.nav.pictures(), std::vector<std::string>{"m.mov"});
  // Reloading still shows a.jps in red and starts no movie.
  rig.hub.Dispatch(4024);  // floating window: reloads
  EXPECT_EQ(rig.view.floating_offset, 1);
  EXPECT_TRUE(rig.movies.empty());
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
}

TEST(NavigationLeftFile, FindsThePartnerOrAsksForTheRightFile) {
  TempDir dir, other;
  WritePicture(dir, "a_L.jpg", 0xFF0000);
  WritePicture(dir, "a_R.jpg", 0x00FF00);
  WritePicture(dir, "plain.jpg", 0x0000FF);
  WritePicture(other, "plain.jpg", 0xFFFFFF);

  {  // The partner exists and the user agrees.
    Rig rig;
    // a_L.jpg has its partner a_R.jpg, so the shell is asked before loading it; the test expects
    // the pair to load afterwards.
    rig.answers.push_back(ChosenFile{dir.File("a_L.jpg"), OpenFilter::kStereo});
    rig.hub.Dispatch(4004);
    ASSERT_EQ(rig.shell.questions.size(), 1u);
    EXPECT_EQ(rig.shell.questions[0].text,
              "Load '" + dir.File("a_R.jpg") + "' for stereo pair image?");
    EXPECT_EQ(rig.shell.questions[0].caption, "Confirmation");
    EXPECT_EQ(rig.nav.right_file, dir.File("a_R.jpg"));
    EXPECT_EQ(rig.Shown(1), 0x00FF00u);
  }
  {  // No L or R before the dot and no right folder yet: the right file is asked for at once.
    Rig rig;
    // The second answer is used by the right-file dialog, which starts in the left file's folder
    // with a trailing slash.
    rig.answers.push_back(ChosenFile{dir.File("plain.jpg"), OpenFilter::kStereo});
    rig.answers.push_back(ChosenFile{dir.File("a_R.jpg"), OpenFilter::kStereo});
    rig.hub.Dispatch(4004);
    EXPECT_TRUE(rig.shell.questions.empty());
    ASSERT_EQ(rig.asked.size(), 2u);
    EXPECT_EQ(rig.asked[1].kind, OpenDialogKind::kRightFile);
    EXPECT_EQ(rig.asked[1].title, "Open Right Image");
    EXPECT_EQ(rig.asked[1].start, dir.path() + "/");
    EXPECT_NE(std::find(rig.shell.titles.begin(), rig.shell.titles.end(), "Left Image(plain.jpg)"),
              rig.shell.titles.end());
    EXPECT_EQ(rig.Shown(0), 0x0000FFu);

    // That pair remembered the right folder: the same name there is offered next time.
    rig.answers.push_back(ChosenFile{other.File("plain.jpg"), OpenFilter::kStereo});
    rig.shell.titles.clear();
    // right_file is cleared, so the right name must come from the remembered folder.
    rig.nav.right_file.clear();
    rig.hub.Dispatch(4004);
    ASSERT_EQ(rig.shell.questions.size(), 1u);
    EXPECT_EQ(rig.nav.right_file, dir.File("plain.jpg"));
    EXPECT_TRUE(rig.nav.right_from_folder());
  }
  {  // Cancelled: nothing happens.
    Rig rig;
    // No answers queued: the first dialog is cancelled, nothing is shown and no further dialog
    // opens.
    rig.hub.Dispatch(4004);
    EXPECT_EQ(rig.asked.size(), 1u);
    EXPECT_TRUE(rig.shell.titles.empty());
  }
}

TEST(NavigationRecent, UpdatesFollowTheirRules) {
  TempDir dir;
  for (const char* n : {"a.jps", "b.jps", "c.jps"}) WritePicture(dir, n, 0x808080);
  Rig rig;
  rig.recent.pairs[0] = {dir.File("a.jps"), "", 3};
  rig.recent.pairs[1] = {dir.File("b.jps"), "", 7};
  rig.recent.pairs[4] = {"/gone.jps", "", 9};

  rig.nav.current_file = dir.File("a.jps");  // already first: nothing changes or is written
  // a.jps is already first, so the store stays empty.
  rig.hub.Dispatch(4003);
  EXPECT_TRUE(rig.store.values().empty());

  rig.nav.current_file = dir.File("c.jps");  // new: to the top, the last one dropped
  rig.hub.Dispatch(4003);
  EXPECT_EQ(rig.recent.pairs[0].left, dir.File("c.jps"));
  EXPECT_EQ(rig.recent.pairs[1].left, dir.File("a.jps"));
  EXPECT_EQ(rig.recent.pairs[1].kind, 3);
  EXPECT_EQ(rig.recent.pairs[4].left, "");
  // A new entry goes to the top and pushes the rest down; the last slot, /gone.jps, falls out.
  // Entry 1's left file is stored under FileHistory2.
  EXPECT_EQ(SettingsRead(rig.store, "FileHistory0"), dir.File("c.jps"));
  EXPECT_EQ(SettingsRead(rig.store, "FileHistory2"), dir.File("a.jps"));
  // The kinds are joined with a comma after each: the new entry's 0, then 3 and 7 moved down, then
  // the empty slots.
  EXPECT_EQ(SettingsRead(rig.store, "FileTypeHistory"), "0,3,7,0,0,");

  // An entry already listed keeps its place instead of moving to the top.
  rig.nav.current_file = dir.File("b.jps");  // already listed: keeps its place
  rig.hub.Dispatch(4003);
  EXPECT_EQ(rig.recent.pairs[2].left, dir.File("b.jps"));
  EXPECT_EQ(rig.recent.pairs[0].left, dir.File("c.jps"));
}

TEST(NavigationRecent, OpeningAnEntryStopsTheSlideShowAndKeepsTheOrder) {
  TempDir dir;
  for (const char* n : {"a.jps", "b.jps"}) WritePicture(dir, n, 0x808080);
  Rig rig;
  rig.recent.pairs[0] = {dir.File("a.jps"), "", 0};
  rig.recent.pairs[1] = {dir.File("b.jps"), "", 105};
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(4003);
  rig.hub.Dispatch(kCmdSlideShow);
  ASSERT_EQ(rig.view.slide_show_on, 1);

  // Entry 1 (b.jps) is opened: the slide show and its timer stop, the list keeps its order and
  // nothing is written to the store.
  rig.hub.Dispatch(2152);
  EXPECT_EQ(rig.view.slide_show_on, 0);
  EXPECT_EQ(rig.shell.timers_killed.back(), kTimerSlideShow);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("b.jps") + ") 2/2  ");
  EXPECT_EQ(rig.recent.pairs[0].left, dir.File("a.jps"));
  EXPECT_EQ(rig.recent.pairs[1].left, dir.File("b.jps"));
  EXPECT_TRUE(rig.store.values().empty());
}

TEST(NavigationFolderWatch, ShowsTheNewMultiPictureFileOnTheNextTick) {
  TempDir dir;
  WriteBytes(dir, "p1.mpo", 10);
  Rig rig;
  // The folder ends in a slash, as FolderOf gives folders.
  rig.nav.set_open_folder(dir.path() + "/");
  // The first 4046 starts a 300 ms kTimerEyeFi timer and the second kills it.
  rig.hub.Dispatch(4046);
  EXPECT_EQ(rig.shell.titles.back(), "Eye Fi Mode");
  ASSERT_EQ(rig.shell.timers_started.back().id, kTimerEyeFi);
  EXPECT_EQ(rig.shell.timers_started.back().period_ms, 300);

  // Each tick compares the folder's multi-picture files with the previous list; a name not there
  // before becomes current_file and kCmdOpenStereoFile is posted.
  rig.hub.OnTimer(kTimerEyeFi, 0);  // the file already there counts as new to an empty list
  ASSERT_EQ(rig.shell.posted, std::vector<int>{kCmdOpenStereoFile});
  EXPECT_EQ(rig.nav.current_file, dir.File("p1.mpo"));
  rig.shell.posted.clear();

  rig.hub.OnTimer(kTimerEyeFi, 300);  // nothing new
  EXPECT_TRUE(rig.shell.posted.empty());
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("p1.mpo") + ") 1/1  (Eye-Fi Mode)");

  WriteBytes(dir, "p0.mpo", 10);  // sorts first, but it is the new one that is shown
  rig.hub.OnTimer(kTimerEyeFi, 600);
  EXPECT_EQ(rig.shell.posted, std::vector<int>{kCmdOpenStereoFile});
  EXPECT_EQ(rig.nav.current_file, dir.File("p0.mpo"));
  // The title gives the shown file's place in the sorted list plus "(Eye-Fi Mode)", so p0.mpo is 1
  // of 2.
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("p0.mpo") + ") 1/2  (Eye-Fi Mode)");

  rig.hub.Dispatch(4046);
  EXPECT_EQ(rig.shell.timers_killed.back(), kTimerEyeFi);
}

}  // namespace
}  // namespace tavora
