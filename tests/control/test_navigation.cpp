// Stepping through folders and pairs on real temporary folders, with the hub and a recording
// shell standing in for the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/navigator.h"
#include "image/picture_type.h"
#include "jpeg_encode.h"
#include "navigation_rig.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::Bytes;
using test::ExpectSameOutcome;
using test::JpegBytes;
using test::Rig;
using test::TempDir;
using test::WriteBytes;
using test::WriteFourJpegs;
using test::WriteJpeg;
using test::WritePicture;

// In the table, PairedName swaps a lone L or R, in either case and keeping that case, that sits
// just before the file name's last dot. A stem is not needed, as L.jpg shows. A letter in the
// folder part, a letter after the dot, a dot with nothing after it, or no dot at all gives no
// partner.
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
  // FolderOf keeps the trailing slash and gives an empty string for a bare name.
  EXPECT_EQ(FolderOf("/p/q/a.jpg"), "/p/q/");
  EXPECT_EQ(FolderOf("a.jpg"), "");
  EXPECT_EQ(FileNameOf("/p/q/a.jpg"), "a.jpg");
  // ExtensionOf looks only at the file name, so the dot in "p.d" is ignored. A name with no dot
  // comes back whole.
  EXPECT_EQ(ExtensionOf("/p.d/a.b.JPG"), "JPG");
  EXPECT_EQ(ExtensionOf("/p.d/noext"), "noext");
  // A path counts as absolute if it starts with '/', or with a drive letter, colon, backslash and
  // more, or with two backslashes, a server, a backslash and more. A bare drive root, a forward
  // slash after the drive, and a server with no share part are not absolute.
  struct AbsCase {
    const char* name;
    bool absolute;
  } absolute[] = {{"/a", true},        {"C:\\a.jpg", true}, {"\\\\srv\\a.jpg", true},
                  {"C:\\", false},     {"a.jpg", false},    {"sub/a.jpg", false},
                  {"C:/a.jpg", false}, {"\\\\a", false}};
  for (const AbsCase& c : absolute) EXPECT_EQ(IsAbsolutePath(c.name), c.absolute) << c.name;
}

// ScanFolder reads the folder of the given path. It keeps non-empty files whose extension the
// filter accepts and whose name has at most 127 characters, sorted by CompareNoCase. index is
// where the given name sits, found ignoring case, or 0 when it is not listed.
TEST(NavigationScan, KeepsFittingNonEmptyFilesOfTheKindSortedWithLettersFolded) {
  TempDir dir;
  for (const char* name : {"b.jpg", "A.JPG", "c.Mp4", "d.txt", "e.mpo"}) WriteBytes(dir, name, 3);
  WriteBytes(dir, "empty.jpg", 0);
  WriteBytes(dir, std::string(123, 'n') + ".jpg", 3);  // 127 characters: fits
  WriteBytes(dir, std::string(124, 'o') + ".jpg", 3);  // 128: skipped
  // 123 letters plus ".jpg" make 127 characters, the longest name kept, and it sorts last.
  const std::string long_kept = std::string(123, 'n') + ".jpg";

  FolderScan all = ScanFolder(dir.File("b.jpg"), kAllKnown);
  EXPECT_EQ(all.names, (std::vector<std::string>{"A.JPG", "b.jpg", "c.Mp4", long_kept}));
  EXPECT_EQ(all.index, 1);
  EXPECT_EQ(ScanFolder(dir.File("a.jpg"), kAllKnown).index, 0);  // letters folded
  // kStillPictures drops the movie, leaving three names, and the movie that was asked for is then
  // not in the list.
  EXPECT_EQ(ScanFolder(dir.File("c.Mp4"), kStillPictures).names.size(), 3u);
  EXPECT_EQ(ScanFolder(dir.File("c.Mp4"), kStillPictures).index, 0);  // absent
  // The file named in the path need not exist: "x" only points at the folder.
  EXPECT_EQ(ScanFolder(dir.File("x"), kMultiPictureOrAvi).names, std::vector<std::string>{"e.mpo"});
  // CountFolder agrees with the length of the scanned list. A folder that cannot be read gives 0
  // and an empty scan.
  EXPECT_EQ(CountFolder(dir.File("x"), kAllKnown), 4);
  EXPECT_EQ(CountFolder(dir.path() + "/missing/x", kAllKnown), 0);
  EXPECT_TRUE(ScanFolder(dir.path() + "/missing/x", kAllKnown).names.empty());
}

// kMaxListedFiles + 7 files are written. The scan keeps exactly the cap, still in case-folded
// order, and CountFolder stops at the same cap.
TEST(NavigationScan, StopsAtFiveThousandNames) {
  TempDir dir;
  for (int i = 0; i < kMaxListedFiles + 7; ++i) WriteBytes(dir, std::to_string(i) + ".jpg", 1);
  const FolderScan scan = ScanFolder(dir.File("0.jpg"), kAllKnown);
  EXPECT_EQ(int(scan.names.size()), kMaxListedFiles);
  EXPECT_TRUE(std::is_sorted(
      scan.names.begin(), scan.names.end(),
      [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; }));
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
  // The expected title has both full paths, the position counted from 1 over the folder's count,
  // and two trailing spaces with nothing after them.
  auto title = [&](const char* l, const char* r, int pos) {
    return "Left(" + dir.File(l) + ") Right(" + dir.File(r) + ") " + std::to_string(pos) + "/4  ";
  };
  rig.nav.left_file = dir.File("a_L.jpg");
  rig.nav.right_file = dir.File("a_R.jpg");
  ASSERT_TRUE(rig.hub.Dispatch(CommandId::kOpenPair));
  EXPECT_EQ(rig.shell.titles.back(), title("a_L.jpg", "a_R.jpg", 2));
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
  EXPECT_EQ(rig.Shown(1), 0x00FF00u);

  // The four files form two pairs, so next from b wraps to a, and previous from a wraps back to b.
  struct Step {
    CommandId command;
    const char *left, *right;
    int position;
    uint32_t left_colour;
  } steps[] = {
      {CommandId::kNext, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},  // next
      {CommandId::kNext, "a_L.jpg", "a_R.jpg", 2, 0xFF0000},  // wraps
      {CommandId::kNext, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},
      {CommandId::kPrevious, "a_L.jpg", "a_R.jpg", 2, 0xFF0000},  // previous keeps L on the left
      {CommandId::kPrevious, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},  // and wraps backwards
      {CommandId::kReload, "b_L.jpg", "b_R.jpg", 4, 0x0000FF},    // reload stays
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

TEST(NavigationPairs, LastFileOfTheFolderHasNoFollower) {
  TempDir dir;
  WritePicture(dir, "a.jpg", 0xFF0000);
  WritePicture(dir, "z.jpg", 0x00FF00);
  Rig rig;
  // The left file is the last of the folder (a.jpg, z.jpg sorted), and the right one is the first.
  rig.nav.left_file = dir.File("z.jpg");
  rig.nav.right_file = dir.File("a.jpg");
  rig.hub.Dispatch(CommandId::kOpenPair);
  EXPECT_EQ(rig.nav.index(), 1);  // not wrapped onto a.jpg
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);
}

// With left and right in different folders, each step moves both by the same name order. The
// position counts over the left folder's two files.
TEST(NavigationPairs, RightFolderGivesTheRightFileOfEachStep) {
  TempDir left, right;
  for (const char* n : {"1.jpg", "2.jpg"}) {
    WritePicture(left, n, 0x101010);
    WritePicture(right, n, 0x202020);
  }
  Rig rig;
  rig.nav.left_file = left.File("1.jpg");
  rig.nav.right_file = right.File("1.jpg");
  rig.hub.Dispatch(CommandId::kOpenPair);
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.nav.left_file, left.File("2.jpg"));
  EXPECT_EQ(rig.nav.right_file, right.File("2.jpg"));
  // right_from_folder reports that the right file came from its own folder's list, not from a
  // partner name.
  EXPECT_TRUE(rig.nav.right_from_folder());
  EXPECT_EQ(rig.shell.titles.back(),
            "Left(" + left.File("2.jpg") + ") Right(" + right.File("2.jpg") + ") 2/2  ");
}

TEST(NavigationSingle, AMovieThatFailsKeepsThePictureAndAClosingOneLeavesItsLastFrame) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  for (const char* movie : {"b.mp4", "c.mp4", "d.mp4"}) WriteBytes(dir, movie, 10);
  Rig rig;
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  // The fake player's fail flag makes its next open fail. The three movies follow a.jps in the
  // folder, so each next lands on one of them.
  rig.player.fail = true;
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.view.movie_shown, 0);
  EXPECT_EQ(rig.Shown(0), 0xFF0000u) << "the picture before the movie stays";

  rig.player.fail = false;
  rig.hub.Dispatch(CommandId::kNext);
  ASSERT_EQ(rig.view.movie_shown, 1);
  // The movie's last frame: green on the left, blue on the right.
  rig.player.last_frame =
      test::MakeImage(40, 20, [](int x, int) { return x < 20 ? 0x00FF00u : 0x0000FFu; });
  rig.player.fail = true;
  rig.hub.Dispatch(CommandId::kNext);  // closes the movie; the next one fails
  EXPECT_EQ(rig.view.movie_shown, 0);
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);
  EXPECT_EQ(rig.Shown(1), 0x0000FFu);
}

TEST(NavigationPairs, StillAndMovieMakeAnErrorTitleAndShowNothing) {
  TempDir dir;
  WritePicture(dir, "1.jpg", 0xFF0000);
  WriteBytes(dir, "2.mp4", 10);
  WritePicture(dir, "3.jpg", 0x00FF00);
  WritePicture(dir, "4.jpg", 0x0000FF);
  Rig rig;
  rig.nav.left_file = dir.File("3.jpg");
  rig.nav.right_file = dir.File("4.jpg");
  rig.hub.Dispatch(CommandId::kOpenPair);
  ASSERT_EQ(rig.Shown(0), 0x00FF00u);
  rig.hub.Dispatch(CommandId::kNext);  // wraps onto 1.jpg and 2.mp4
  // A pair that mixes a still and a movie is refused. The title still names both files and the
  // position, with Error! after the two spaces. The current left slot is emptied, and the player
  // is never asked to open the movie.
  EXPECT_EQ(rig.shell.titles.back(),
            "Left(" + dir.File("1.jpg") + ") Right(" + dir.File("2.mp4") + ") 2/4  Error!");
  EXPECT_FALSE(rig.slots.current.left);
  EXPECT_TRUE(rig.player.opened.empty());
}

TEST(NavigationSingle, StepsThroughTheFolderAndEndsWithoutRepeat) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  WritePicture(dir, "b.jps", 0x00FF00);
  WriteBytes(dir, "c.mov", 10);
  Rig rig;
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  // In single mode the title is the full path in parentheses, then the position over the folder
  // count, then two spaces.
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("a.jps") + ") 1/3  ");
  EXPECT_EQ(rig.nav.mode(), NavigationMode::kSingle);
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("b.jps") + ") 2/3  ");
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);
  rig.hub.Dispatch(CommandId::kNext);  // a movie goes to the player
  // The player records each open as the path, a '|' and a second part, empty here.
  EXPECT_EQ(rig.player.opened, std::vector<std::string>{dir.File("c.mov") + "|"});
  EXPECT_EQ(rig.view.movie_shown, 1);
  EXPECT_FALSE(rig.slots.current.left);

  // With repeat 0, next from the last file posts kExit and leaves the index on it (2, counted from
  // 0). With repeat 1 the same step wraps to a.jps.
  rig.nav.repeat = 0;
  rig.shell.posted.clear();
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.shell.posted, std::vector<CommandId>{CommandId::kExit});
  EXPECT_EQ(rig.nav.index(), 2);
  rig.nav.repeat = 1;
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("a.jps") + ") 1/3  ");
}

// A filter that leaves the opened file out of the list must not make a reload show another file.
TEST(NavigationSingle, ReloadShowsTheShownFileEvenWhenTheListLacksIt) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  WriteBytes(dir, "m.mov", 10);
  Rig rig;
  // The dialog answer picks a.jps but with the videos filter, so the list built from it holds only
  // m.mov.
  rig.answers.push_back(ChosenFile{dir.File("a.jps"), OpenFilter::kVideos});
  rig.hub.Dispatch(CommandId::kAskStereoFile);
  ASSERT_EQ(rig.asked.size(), 1u);
  EXPECT_EQ(rig.asked[0].title, "Open Stereo Image...");
  EXPECT_EQ(rig.nav.pictures(), std::vector<std::string>{"m.mov"});
  rig.hub.Dispatch(CommandId::kFloatBack);  // floating window: reloads
  // The offset ends at 1, and the reload shows a.jps (red) rather than the list's only entry,
  // which is a movie the player never opens.
  EXPECT_EQ(rig.view.floating_offset, 1);
  EXPECT_TRUE(rig.player.opened.empty());
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
}

TEST(NavigationLeftFile, FindsThePartnerOrAsksForTheRightFile) {
  TempDir dir, other;
  WritePicture(dir, "a_L.jpg", 0xFF0000);
  WritePicture(dir, "a_R.jpg", 0x00FF00);
  WritePicture(dir, "plain.jpg", 0x0000FF);
  WritePicture(other, "plain.jpg", 0xFFFFFF);

  {  // The partner exists and the user agrees.
    // right_file becoming the partner shows that the shell's answer to the question counts as yes.
    Rig rig;
    rig.answers.push_back(ChosenFile{dir.File("a_L.jpg"), OpenFilter::kStereo});
    rig.hub.Dispatch(CommandId::kAskLeftFile);
    ASSERT_EQ(rig.shell.questions.size(), 1u);
    EXPECT_EQ(rig.shell.questions[0].text,
              "Load '" + dir.File("a_R.jpg") + "' for stereo pair image?");
    EXPECT_EQ(rig.shell.questions[0].caption, "Confirmation");
    EXPECT_EQ(rig.nav.right_file, dir.File("a_R.jpg"));
    EXPECT_EQ(rig.Shown(1), 0x00FF00u);
  }
  {  // No L or R before the dot and no right folder yet: the right file is asked for at once.
    Rig rig;
    rig.answers.push_back(ChosenFile{dir.File("plain.jpg"), OpenFilter::kStereo});
    rig.answers.push_back(ChosenFile{dir.File("a_R.jpg"), OpenFilter::kStereo});
    rig.hub.Dispatch(CommandId::kAskLeftFile);
    EXPECT_TRUE(rig.shell.questions.empty());
    ASSERT_EQ(rig.asked.size(), 2u);
    EXPECT_EQ(rig.asked[1].kind, OpenDialogKind::kRightFile);
    EXPECT_EQ(rig.asked[1].title, "Open Right Image");
    // The right-file dialog starts in the left file's folder, written with a trailing slash.
    EXPECT_EQ(rig.asked[1].start, dir.path() + "/");
    // Before the right file is chosen, the title shows only the left file's name, without its
    // folder.
    EXPECT_NE(std::find(rig.shell.titles.begin(), rig.shell.titles.end(), "Left Image(plain.jpg)"),
              rig.shell.titles.end());
    EXPECT_EQ(rig.Shown(0), 0x0000FFu);

    // That pair remembered the right folder: the same name there is offered next time.
    rig.answers.push_back(ChosenFile{other.File("plain.jpg"), OpenFilter::kStereo});
    rig.shell.titles.clear();
    rig.nav.right_file.clear();
    rig.hub.Dispatch(CommandId::kAskLeftFile);
    ASSERT_EQ(rig.shell.questions.size(), 1u);
    EXPECT_EQ(rig.nav.right_file, dir.File("plain.jpg"));
    EXPECT_TRUE(rig.nav.right_from_folder());
  }
  {  // Cancelled: nothing happens.
    // With no queued answer the dialog counts as cancelled, so only that one dialog is recorded.
    Rig rig;
    rig.hub.Dispatch(CommandId::kAskLeftFile);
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
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  EXPECT_TRUE(rig.store.values().empty());

  rig.nav.current_file = dir.File("c.jps");  // new: to the top, the last one dropped
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  EXPECT_EQ(rig.recent.pairs[0].left, dir.File("c.jps"));
  EXPECT_EQ(rig.recent.pairs[1].left, dir.File("a.jps"));
  EXPECT_EQ(rig.recent.pairs[1].kind, 3);
  // The old fifth entry, /gone.jps, is dropped as the others shift one place down together with
  // their kinds.
  EXPECT_EQ(rig.recent.pairs[4].left, "");
  EXPECT_EQ(SettingsRead(rig.store, "FileHistory0"), dir.File("c.jps"));
  // a.jps, now in slot 1, is stored under FileHistory2.
  EXPECT_EQ(SettingsRead(rig.store, "FileHistory2"), dir.File("a.jps"));
  // Kinds are written in list order, each followed by a comma: c.jps's 0, a.jps's 3 and b.jps's 7
  // carried along, then 0 for the two remaining slots.
  EXPECT_EQ(SettingsRead(rig.store, "FileTypeHistory"), "0,3,7,0,0,");

  rig.nav.current_file = dir.File("b.jps");  // already listed: keeps its place
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  // b.jps is already listed, at slot 2 after the shift, so neither it nor c.jps moves.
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
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  rig.hub.Dispatch(CommandId::kSlideShow);
  ASSERT_EQ(rig.view.slide_show_on, 1);

  // Nth(kRecentFirst, 1) is the command for recent slot 1, b.jps.
  rig.hub.Dispatch(Nth(CommandId::kRecentFirst, 1));
  EXPECT_EQ(rig.view.slide_show_on, 0);
  EXPECT_EQ(rig.shell.timers_killed.back(), kTimerSlideShow);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("b.jps") + ") 2/2  ");
  EXPECT_EQ(rig.recent.pairs[0].left, dir.File("a.jps"));
  EXPECT_EQ(rig.recent.pairs[1].left, dir.File("b.jps"));
  // Opening from the recent list moves no entry, so no setting is written even though b.jps is not
  // first.
  EXPECT_TRUE(rig.store.values().empty());
}

TEST(NavigationFolderWatch, ShowsTheNewMultiPictureFileOnTheNextTick) {
  TempDir dir;
  WriteBytes(dir, "p1.mpo", 10);
  Rig rig;
  // The watch works on the open folder set directly here, written with its trailing slash.
  rig.nav.set_open_folder(dir.path() + "/");
  rig.hub.Dispatch(CommandId::kFolderWatch);
  EXPECT_EQ(rig.shell.titles.back(), "Eye Fi Mode");
  ASSERT_EQ(rig.shell.timers_started.back().id, kTimerEyeFi);
  EXPECT_EQ(rig.shell.timers_started.back().period_ms, 300);

  // The second argument of OnTimer rises by the 300 ms period on each tick.
  rig.hub.OnTimer(kTimerEyeFi, 0);  // the file already there counts as new to an empty list
  ASSERT_EQ(rig.shell.posted, std::vector<CommandId>{CommandId::kOpenStereoFile});
  EXPECT_EQ(rig.nav.current_file, dir.File("p1.mpo"));
  rig.shell.posted.clear();

  rig.hub.OnTimer(kTimerEyeFi, 300);  // nothing new
  EXPECT_TRUE(rig.shell.posted.empty());
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("p1.mpo") + ") 1/1  (Eye-Fi Mode)");

  WriteBytes(dir, "p0.mpo", 10);  // sorts first, but it is the new one that is shown
  rig.hub.OnTimer(kTimerEyeFi, 600);
  EXPECT_EQ(rig.shell.posted, std::vector<CommandId>{CommandId::kOpenStereoFile});
  EXPECT_EQ(rig.nav.current_file, dir.File("p0.mpo"));
  // The position counts the refreshed list, where p0.mpo now sorts first of two.
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("p0.mpo") + ") 1/2  (Eye-Fi Mode)");

  // A second kFolderWatch turns the watch off and kills its timer.
  rig.hub.Dispatch(CommandId::kFolderWatch);
  EXPECT_EQ(rig.shell.timers_killed.back(), kTimerEyeFi);
}

// ---- The next picture prepared in the background ----

TEST(NavigationPrefetch, ShowsWhatPreparingOnTheSpotShows) {
  // Each case runs on two rigs: one prepares the next picture in the background, the other has
  // prefetching off. After opening and after every step, their outcomes must match.
  enum class Open { kSingle, kPairOneFolder, kPairTwoFolders };
  struct Case {
    const char* name;
    Open open;
    int panorama_scroll, comment_on;
  } cases[] = {
      {"single", Open::kSingle, 0, 1},
      {"single, panorama", Open::kSingle, 1, 1},
      {"pair in one folder", Open::kPairOneFolder, 0, 1},
      {"pair in one folder, no comments", Open::kPairOneFolder, 0, 0},
      {"pair from two folders, panorama", Open::kPairTwoFolders, 2, 1},
  };
  TempDir dir, right_dir;
  WriteFourJpegs(dir);
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) WriteJpeg(right_dir, n, 30, 18, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig ahead, on_the_spot;
    on_the_spot.nav.set_prefetch(false);
    // Both rigs get the same view before opening, so the background job is prepared with the
    // settings that on-the-spot preparation will read.
    for (Rig* rig : {&ahead, &on_the_spot}) {
      rig->view.panorama_scroll = c.panorama_scroll;
      rig->view.comment_on = c.comment_on;
      rig->view.comment_size = 25;
      rig->view.floating_offset = 10;
      if (c.open == Open::kSingle) {
        rig->nav.current_file = dir.File("a.jpg");
        rig->hub.Dispatch(CommandId::kOpenStereoFile);
      } else {
        rig->nav.left_file = dir.File("a.jpg");
        // In the two-folder case the right file is right_dir's b.jpg, so each step moves through
        // both folders.
        rig->nav.right_file = (c.open == Open::kPairOneFolder ? dir : right_dir).File("b.jpg");
        rig->hub.Dispatch(CommandId::kOpenPair);
      }
    }
    ExpectSameOutcome(ahead, on_the_spot);
    // forward counts the kNext steps, six in this sequence. Each must take the background job,
    // while previous prepares on the spot.
    int forward = 0;
    for (CommandId command :
         {CommandId::kNext, CommandId::kNext, CommandId::kNext, CommandId::kPrevious,
          CommandId::kNext, CommandId::kNext, CommandId::kNext}) {
      SCOPED_TRACE(testing::Message() << "after " << command << " at " << ahead.nav.left_file);
      // The user looks at the picture until the next one is ready; taken before then, a job
      // still queued behind a dropped one would be prepared again on the spot.
      ahead.nav.prefetcher().WaitUntilIdle();
      for (Rig* rig : {&ahead, &on_the_spot}) {
        // Zooming meanwhile: only a panorama's preparation resets it.
        rig->view.zoom = 37;
        rig->view.fit = 0;
        rig->hub.Dispatch(command);
      }
      forward += command == CommandId::kNext;
      ExpectSameOutcome(ahead, on_the_spot);
      ASSERT_TRUE(ahead.slots.current.left);
    }
    EXPECT_EQ(ahead.nav.prefetcher().taken(), forward);
    // With prefetching off, no job is ever taken, so every picture was prepared on the spot.
    EXPECT_EQ(on_the_spot.nav.prefetcher().taken(), 0);
  }
}

// What changes between the background preparation and "next" makes it prepare again, and the
// change shows.
TEST(NavigationPrefetch, ChangesMadeMeanwhileAreHonoured) {
  // Each case changes one input after the background job for c.jpg has finished and before next
  // asks for it.
  struct Case {
    const char* name;
    std::function<void(Rig&, const TempDir&)> change;
  } cases[] = {
      {"floating offset", [](Rig& r, const TempDir&) { r.view.floating_offset = 20; }},
      {"comment off", [](Rig& r, const TempDir&) { r.view.comment_on = 0; }},
      {"comment size", [](Rig& r, const TempDir&) { r.view.comment_size = 40; }},
      {"panorama", [](Rig& r, const TempDir&) { r.view.panorama_scroll = 1; }},
      {"screen",
       [](Rig& r, const TempDir&) {
         r.screen = ScreenSize{80, 30};
       }},
      // In place with another size; replaced by a file of the same size (only the inode tells).
      {"file rewritten",
       [](Rig&, const TempDir& d) { WriteJpeg(d, "c.jpg", 20, 30, 6, "rewritten"); }},
      {"file replaced",
       [](Rig&, const TempDir& d) {
         // Black, so smaller; padded after its end marker to the old size.
         std::vector<uint8_t> bytes = JpegBytes(48, 12, 0, "third");
         // The black replacement encodes smaller. Zero padding makes its byte size equal the old
         // one, and copying the old modification time leaves only the file's identity changed.
         const size_t old_size = size_t(std::filesystem::file_size(d.File("c.jpg")));
         ASSERT_LT(bytes.size(), old_size);
         bytes.resize(old_size, 0);
         d.Write("c.new", bytes);
         // As a copy that keeps the times would leave it.
         std::filesystem::last_write_time(d.File("c.new"),
                                          std::filesystem::last_write_time(d.File("c.jpg")));
         // Renaming over c.jpg puts a different file under the same name.
         std::filesystem::rename(d.File("c.new"), d.File("c.jpg"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFourJpegs(dir);
    Rig ahead, on_the_spot, unchanged;
    on_the_spot.nav.set_prefetch(false);
    for (Rig* rig : {&ahead, &on_the_spot, &unchanged}) {
      rig->view.comment_size = 25;
      rig->nav.current_file = dir.File("b.jpg");
      rig->hub.Dispatch(CommandId::kOpenStereoFile);
    }
    unchanged.hub.Dispatch(CommandId::kNext);  // c.jpg as it was: the change must make a difference
    // The job for c.jpg has read the file and finished before anything changes.
    ahead.nav.prefetcher().WaitUntilIdle();
    c.change(ahead, dir);
    // A file change is made once on disk and reaches both rigs. A view change has to be made on
    // each rig, since each has its own state.
    if (std::string_view(c.name).substr(0, 4) != "file") c.change(on_the_spot, dir);
    for (Rig* rig : {&ahead, &on_the_spot}) rig->hub.Dispatch(CommandId::kNext);
    // Nothing taken means the finished job was found stale, so next prepared c.jpg again from the
    // changed state.
    EXPECT_EQ(ahead.nav.prefetcher().taken(), 0);
    ExpectSameOutcome(ahead, on_the_spot);
    EXPECT_NE(Bytes(ahead.slots.current.left), Bytes(unchanged.slots.current.left));
  }
}

// Only "next" takes the job; previous and reload prepare on the spot, even for the same file.
TEST(NavigationPrefetch, OnlyNextTakesTheJob) {
  // With two files, the file after a.jpg and the file before it are both b.jpg.
  TempDir dir;
  WritePicture(dir, "a.jpg", 0xFF0000);
  WritePicture(dir, "b.jpg", 0x00FF00);
  Rig rig;
  rig.nav.current_file = dir.File("a.jpg");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  struct Step {
    CommandId command;
    uint32_t shown;
    int taken;
  } steps[] = {
      {CommandId::kReload, 0xFF0000, 0},    // reload
      {CommandId::kPrevious, 0x00FF00, 0},  // previous wraps onto b.jpg, the file the job prepared
      {CommandId::kNext, 0xFF0000, 1},
      {CommandId::kNext, 0x00FF00, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    // Waiting lets the job for the file after the current one finish, so whether it is taken
    // depends only on the command.
    rig.nav.prefetcher().WaitUntilIdle();
    rig.hub.Dispatch(s.command);
    EXPECT_EQ(rig.Shown(0), s.shown);
    EXPECT_EQ(rig.nav.prefetcher().taken(), s.taken);
  }
}

// A list made on Windows: settings for the whole show, then entries with their own intervals,
// comments and kinds.
TEST(NavigationList, ShowsEntriesWithTheirSettingsAndEndsWithoutRepeat) {
  TempDir dir;
  WritePicture(dir, "s.jps", 0xFF0000);
  WritePicture(dir, "l.jpg", 0x00FF00);
  WritePicture(dir, "r.jpg", 0x0000FF);
  WriteBytes(dir, "m.mp4", 10);
  // Setting lines give a name and a value, each ended by ";;". Entry lines follow, with file names
  // taken relative to the list's folder, as tune.ogg shows.
  const std::string list =
      "SlideShowList;;\t//list\r\n"
      "BGMusic;tune.ogg;;\r\n"
      "MovieBGMStop;1;;\r\n"
      "Repeat;0;;\r\n"
      "SlideShow;1;;\r\n"
      "StereoType;9;;\r\n"
      "11;0;0;0;0;s.jps;first one;;\r\n"
      "21;50;0;0;0;l.jpg;r.jpg;;\r\n"
      "1;0;0;m.mp4;;\r\n";
  dir.Write("show.txt", std::vector<uint8_t>(list.begin(), list.end()));
  Rig rig;
  rig.nav.current_file = dir.File("show.txt");
  // Opening the list applies its settings at once. StereoType reaches view.stereo_type, the first
  // entry's comment is set, a 3000 ms slide show timer starts, and the music is opened and
  // resumed.
  ASSERT_TRUE(rig.hub.Dispatch(CommandId::kOpenList));
  EXPECT_TRUE(rig.nav.list_mode());
  EXPECT_EQ(rig.view.stereo_type, 9);
  EXPECT_EQ(rig.picture.comment, "first one");
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("s.jps") + ") 1/3  Slide show interval 3.0 S.");
  EXPECT_EQ(rig.shell.timers_started.back().id, kTimerSlideShow);
  EXPECT_EQ(rig.shell.timers_started.back().period_ms, 3000);
  EXPECT_EQ(rig.music, (std::vector<std::string>{"open " + dir.File("tune.ogg"), "resume"}));

  rig.hub.Dispatch(CommandId::kNext);  // a pair with its own interval
  EXPECT_EQ(rig.shell.titles.back(), "Left(" + dir.File("l.jpg") + ") Right(" + dir.File("r.jpg") +
                                         ") 2/3  Slide show interval 5.0 S.");
  EXPECT_EQ(rig.shell.timers_started.back().period_ms, 5000);
  EXPECT_EQ(rig.Shown(1), 0x0000FFu);
  // An entry without a comment clears the previous one.
  EXPECT_EQ(rig.picture.comment, "");

  rig.hub.Dispatch(CommandId::kReload);  // reload reads the entry again
  EXPECT_EQ(rig.Shown(1), 0x0000FFu);

  rig.hub.Dispatch(CommandId::kNext);  // a movie: the music pauses for it
  EXPECT_EQ(rig.player.opened, std::vector<std::string>{dir.File("m.mp4") + "|"});
  EXPECT_EQ(rig.music.back(), "pause");
  rig.shell.posted.clear();
  rig.hub.Dispatch(CommandId::kNext);  // past the last entry without repeat: the program ends
  EXPECT_EQ(rig.shell.posted, std::vector<CommandId>{CommandId::kExit});
  // Previous from the end goes back to the pair entry, and leaving the movie resumes the paused
  // music.
  rig.hub.Dispatch(CommandId::kPrevious);
  EXPECT_EQ(rig.music.back(), "resume");
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);

  // Another file ends the list, its music and its no-repeat rule.
  rig.nav.current_file = dir.File("s.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  EXPECT_FALSE(rig.nav.list_mode());
  EXPECT_EQ(rig.music.back(), "close");
  // The list's Repeat of 0 does not outlast it: repeat is 1 again.
  EXPECT_EQ(rig.nav.repeat, 1);
}

TEST(NavigationList, AListThatCannotBeReadSaysSoAndShowsNothing) {
  TempDir dir;
  Rig rig;
  rig.nav.current_file = dir.File("missing.txt");
  rig.hub.Dispatch(CommandId::kOpenList);
  // The failure is shown once, as an error box with a fixed text.
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, "Cannot open Image file list !");
  EXPECT_EQ(rig.shell.boxes[0].caption, "Error");
  EXPECT_FALSE(rig.nav.list_mode());
  EXPECT_FALSE(rig.slots.current.left);
}

TEST(NavigationSeams, WithoutAPlayerOrViewerTheUserIsToldAndNothingChanges) {
  TempDir dir;
  WriteBytes(dir, "m.mp4", 10);
  WritePicture(dir, "a.jps", 0xFF0000);
  // The rig is built with no movie player, so movie opens fall back to a message.
  Rig rig(/*with_player=*/false);
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  ASSERT_EQ(rig.Shown(0), 0xFF0000u);

  rig.nav.current_file = dir.File("m.mp4");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, "Movies cannot be played by this build of Tavora.");
  EXPECT_EQ(rig.view.movie_shown, 0);
  rig.hub.Dispatch(CommandId::kMoviePause);  // no movie: the movie keys do nothing
  EXPECT_EQ(rig.shell.boxes.size(), 1u);

  rig.nav.left_file = dir.File("a.jps");
  rig.hub.Dispatch(CommandId::kShow360);
  rig.hub.Dispatch(CommandId::kOpen360);
  ASSERT_EQ(rig.shell.boxes.size(), 3u);
  EXPECT_EQ(rig.shell.boxes[1].text, "This build of Tavora has no 360-degree viewer.");
  EXPECT_EQ(rig.shell.boxes[2].text, "This build of Tavora has no 360-degree viewer.");
  // Each command above is handled, either by a message or by doing nothing, so none is recorded as
  // unhandled.
  EXPECT_TRUE(rig.hub.unhandled().empty());
}

TEST(NavigationSeams, MovieCommandsGoToThePlayer) {
  Rig rig;
  // Each movie command is accepted and passed to the fake player, which records them in the same
  // order.
  for (const CommandId id : MovieCommands()) EXPECT_TRUE(rig.hub.Dispatch(id)) << id;
  EXPECT_EQ(rig.player.controls,
            std::vector<CommandId>(MovieCommands().begin(), MovieCommands().end()));
}

TEST(NavigationList, AFailedListOpenEndsTheListInPlay) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  WritePicture(dir, "b.jps", 0x00FF00);
  // A header line and two single-file entries in the list's folder.
  const std::string list = "SlideShowList;;\r\n1;0;0;a.jps;;\r\n1;0;0;b.jps;;\r\n";
  dir.Write("show.txt", std::vector<uint8_t>(list.begin(), list.end()));
  Rig rig;
  rig.nav.current_file = dir.File("show.txt");
  rig.hub.Dispatch(CommandId::kOpenList);
  ASSERT_EQ(rig.Shown(0), 0xFF0000u);

  rig.nav.current_file = dir.File("other.txt");  // not there
  rig.hub.Dispatch(CommandId::kOpenList);
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_FALSE(rig.nav.list_mode());
  EXPECT_FALSE(rig.slots.current.left);
  // Space steps nothing: neither the error again nor an entry of the old list.
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_FALSE(rig.slots.current.left);
  // The failed open empties the sequence the hub steps through, so next has nothing to step over.
  EXPECT_EQ(rig.hub.sequence().count, 0);
}

TEST(NavigationOpen, AFileThatIsGoneIsReportedAndTheShownPictureStays) {
  TempDir dir;
  WritePicture(dir, "a.jps", 0xFF0000);
  Rig rig;
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  ASSERT_EQ(rig.Shown(0), 0xFF0000u);
  rig.recent.pairs[1] = {dir.File("gone.jps"), "", 0};
  // Opening a recent entry whose file is missing reports it by full path. The shown picture, the
  // title and the position stay as they were.
  rig.hub.Dispatch(Nth(CommandId::kRecentFirst, 1));
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text,
            "Cannot open \"" + dir.File("gone.jps") + "\": there is no such file.");
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("a.jps") + ") 1/1  ");
  rig.nav.left_file = dir.File("a.jps");
  rig.nav.right_file = dir.File("gone_R.jps");
  // A pair whose right file is missing is refused the same way, with a second message, even though
  // its left file exists.
  rig.hub.Dispatch(CommandId::kOpenPair);
  EXPECT_EQ(rig.shell.boxes.size(), 2u);
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
}

}  // namespace
}  // namespace tavora
