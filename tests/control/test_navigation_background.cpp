// Files that give no picture, and pictures prepared off the window's thread: what the user is
// told, what a slide show steps past, and that a load under way is superseded by a newer one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "image/picture_limits.h"
#include "navigation_rig.h"

namespace tavora {
namespace {

using test::Bytes;
using test::ExpectSameOutcome;
using test::Rig;
using test::TempDir;
using test::WriteFourJpegs;
using test::WritePicture;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

std::string NotAPicture(const std::string& file) {
  return "\"" + file + "\" is not a picture Tavora can show.";
}

void WriteGarbage(const TempDir& dir, const std::string& name) {
  dir.Write(name, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
}

void WriteFifo(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0600), 0);
}

TEST(NavigationUnshown, AFileThatIsNoPictureIsReportedAndTheFolderStillSteps) {
  TempDir dir;
  WritePicture(dir, "a.jps", kRed);
  WriteGarbage(dir, "b.jps");
  WritePicture(dir, "c.jps", kGreen);
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "on the spot");
    Rig rig(true, background);
    rig.nav.current_file = dir.File("a.jps");
    rig.hub.Dispatch(CommandId::kOpenStereoFile);
    rig.Settle();
    rig.hub.Dispatch(CommandId::kNext);
    rig.Settle();
    ASSERT_EQ(rig.shell.boxes.size(), 1u);
    EXPECT_EQ(rig.shell.boxes[0].text, NotAPicture(dir.File("b.jps")));
    EXPECT_EQ(rig.shell.boxes[0].caption, "Tavora");
    EXPECT_EQ(rig.shell.boxes[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(rig.Shown(0), kRed);  // the shown picture stays, not a black one
    EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("a.jps") + ") 1/3  ");
    rig.hub.Dispatch(CommandId::kNext);
    rig.Settle();
    EXPECT_EQ(rig.Shown(0), kGreen);

    // Opened directly, the folder is still there to step through.
    rig.nav.current_file = dir.File("b.jps");
    rig.hub.Dispatch(CommandId::kOpenStereoFile);
    rig.Settle();
    EXPECT_EQ(rig.shell.boxes.size(), 2u);
    rig.hub.Dispatch(CommandId::kNext);
    rig.Settle();
    EXPECT_EQ(rig.Shown(0), kGreen);
    EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("c.jps") + ") 3/3  ");
  }
}

// A running slide show goes past entries it cannot show, a FIFO among them, without a word;
// stepping by hand, the user is told.
TEST(NavigationUnshown, SlideShowListStepsPastWhatItCannotShow) {
  TempDir dir;
  WritePicture(dir, "a.jps", kRed);
  WriteFifo(dir, "pipe.jps");
  WriteFifo(dir, "pipe.mp4");
  WriteGarbage(dir, "bad.jps");
  WritePicture(dir, "c.jps", kGreen);
  const std::string list =
      "SlideShowList;;\r\nSlideShow;1;;\r\n1;0;0;a.jps;;\r\n1;0;0;pipe.jps;;\r\n"
      "1;0;0;pipe.mp4;;\r\n1;0;0;bad.jps;;\r\n1;0;0;c.jps;;\r\n";
  dir.Write("show.txt", std::vector<uint8_t>(list.begin(), list.end()));
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "on the spot");
    Rig rig(true, background);
    rig.nav.current_file = dir.File("show.txt");
    rig.hub.Dispatch(CommandId::kOpenList);
    rig.Settle();
    ASSERT_EQ(rig.Shown(0), kRed);
    rig.hub.Dispatch(CommandId::kNext);
    for (int i = 0; i < 4; ++i) {
      rig.Settle();
      RunPostedCommands(rig);
    }
    EXPECT_EQ(rig.Shown(0), kGreen);
    EXPECT_EQ(rig.nav.index(), 4);
    EXPECT_TRUE(rig.shell.boxes.empty());
    EXPECT_TRUE(rig.player.opened.empty()) << "the FIFO named as a movie is not played";

    rig.hub.Dispatch(CommandId::kSlideShow);  // stopped: the user steps and is told
    ASSERT_EQ(rig.view.slide_show_on, 0);
    rig.hub.Dispatch(CommandId::kPrevious);
    rig.Settle();
    ASSERT_EQ(rig.shell.boxes.size(), 1u);
    EXPECT_EQ(rig.shell.boxes[0].text, NotAPicture(dir.File("bad.jps")));
    EXPECT_EQ(rig.Shown(0), kGreen);
    EXPECT_TRUE(rig.shell.posted.empty());
  }
}

TEST(NavigationUnshown, AShowOfNothingShowableStopsAfterOneRoundAndSaysSo) {
  TempDir dir;
  WriteFifo(dir, "pipe.jps");
  WriteGarbage(dir, "bad.jps");
  const std::string list =
      "SlideShowList;;\r\nSlideShow;1;;\r\n1;0;0;pipe.jps;;\r\n1;0;0;bad.jps;;\r\n";
  dir.Write("show.txt", std::vector<uint8_t>(list.begin(), list.end()));
  Rig rig;
  rig.nav.current_file = dir.File("show.txt");
  rig.hub.Dispatch(CommandId::kOpenList);
  RunPostedCommands(rig);
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, NotAPicture(dir.File("bad.jps")));
  EXPECT_FALSE(rig.slots.current.left);
}

// ---- Prepared off the window's thread ----

TEST(NavigationBackground, ShowsWhatPreparingOnTheSpotShows) {
  TempDir dir;
  WriteFourJpegs(dir);
  Rig background(true, true), on_the_spot;
  for (Rig* rig : {&background, &on_the_spot}) {
    rig->view.comment_size = 25;
    rig->view.floating_offset = 10;
    rig->nav.current_file = dir.File("a.jpg");
    rig->hub.Dispatch(CommandId::kOpenStereoFile);
  }
  EXPECT_TRUE(background.nav.loading());
  EXPECT_FALSE(background.slots.current.left) << "nothing shown before the picture is ready";
  background.Settle();
  ExpectSameOutcome(background, on_the_spot);
  for (CommandId command : {CommandId::kNext, CommandId::kNext, CommandId::kPrevious,
                            CommandId::kReload, CommandId::kNext, CommandId::kNext}) {
    SCOPED_TRACE(testing::Message() << "after " << command);
    for (Rig* rig : {&background, &on_the_spot}) rig->hub.Dispatch(command);
    background.Settle();
    ExpectSameOutcome(background, on_the_spot);
  }
}

// Steps taken while a picture loads: the last one wins, what came before is dropped unseen.
TEST(NavigationBackground, ANewerStepSupersedesALoadUnderWay) {
  TempDir dir;
  WriteFourJpegs(dir);
  Rig background(true, true), on_the_spot;
  for (Rig* rig : {&background, &on_the_spot}) {
    rig->nav.current_file = dir.File("a.jpg");
    rig->hub.Dispatch(CommandId::kOpenStereoFile);
    background.Settle();
    rig->shell.titles.clear();
  }
  const std::vector<uint8_t> first = Bytes(background.slots.current.left);
  background.hub.Dispatch(CommandId::kNext);
  background.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(Bytes(background.slots.current.left), first) << "a.jpg stays while c.jpg loads";
  background.Settle();
  for (int i = 0; i < 2; ++i) on_the_spot.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(Bytes(background.slots.current.left), Bytes(on_the_spot.slots.current.left));
  EXPECT_EQ(background.shell.titles, std::vector<std::string>{on_the_spot.shell.titles.back()});
  EXPECT_EQ(background.nav.left_file, dir.File("c.jpg"));

  // Settings changed while it loads are honoured by the picture that comes.
  background.hub.Dispatch(CommandId::kNext);
  on_the_spot.hub.Dispatch(CommandId::kNext);
  for (Rig* rig : {&background, &on_the_spot}) {
    rig->view.floating_offset = 20;
    rig->hub.Dispatch(CommandId::kReload);
  }
  background.Settle();
  EXPECT_EQ(Bytes(background.slots.current.left), Bytes(on_the_spot.slots.current.left));
  EXPECT_EQ(Bytes(background.slots.current.right), Bytes(on_the_spot.slots.current.right));
  EXPECT_EQ(background.shell.titles.back(), on_the_spot.shell.titles.back());

  // An open while it loads wins as well.
  background.hub.Dispatch(CommandId::kNext);
  background.nav.current_file = dir.File("b.jpg");
  background.hub.Dispatch(CommandId::kOpenStereoFile);
  background.Settle();
  EXPECT_EQ(background.nav.left_file, dir.File("b.jpg"));
  EXPECT_EQ(background.shell.titles.back(), "(" + dir.File("b.jpg") + ") 2/4  ");
}

// The picture after the one shown is prepared from the window's next turn, once it has drawn, so
// that the drawing has both cores; a step taken before that turn is not undone by it.
TEST(NavigationBackground, PreparesAheadFromTheWindowsNextTurn) {
  TempDir dir;
  WriteFourJpegs(dir);
  Rig rig(true, true);
  rig.nav.current_file = dir.File("a.jpg");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  rig.Settle();
  rig.nav.prefetcher().WaitUntilIdle();
  const int shown = rig.nav.prefetcher().prepared();
  EXPECT_EQ(shown, 1) << "b.jpg waits for the window's turn";
  ASSERT_TRUE(rig.RunPosted());
  rig.nav.prefetcher().WaitUntilIdle();
  EXPECT_EQ(rig.nav.prefetcher().prepared(), 2);

  // b.jpg is taken as prepared; c.jpg is asked for before the turn that would prepare it.
  rig.hub.Dispatch(CommandId::kNext);
  rig.Settle();
  rig.hub.Dispatch(CommandId::kNext);
  rig.Settle();
  EXPECT_EQ(rig.nav.left_file, dir.File("c.jpg"));
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("c.jpg") + ") 3/4  ");
}

// The picture named at start-up is prepared while the window comes up; the open takes that job
// over, unless something it was prepared from has changed.
TEST(NavigationBackground, TheOpenTakesOverThePictureBegunAhead) {
  TempDir dir;
  WriteFourJpegs(dir);
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "comment size changed meanwhile" : "nothing changed");
    Rig background(true, true), on_the_spot;
    background.nav.set_prefetch(false);  // only the open's preparations are counted
    background.nav.PrepareAhead(dir.File("a.jpg"), {});
    background.nav.prefetcher().WaitUntilIdle();
    for (Rig* rig : {&background, &on_the_spot}) {
      if (changed) rig->view.comment_size = 30;
      rig->nav.current_file = dir.File("a.jpg");
      rig->hub.Dispatch(CommandId::kOpenStereoFile);
    }
    background.Settle();
    ExpectSameOutcome(background, on_the_spot);
    EXPECT_EQ(background.nav.prefetcher().prepared(), changed ? 2 : 1);
  }
}

// What preparing tells the user is shown on the window's turn, in the window's thread.
TEST(NavigationBackground, MessagesArriveWithTheResult) {
  TempDir dir;
  WritePicture(dir, "a.jps", kRed);
  const ScopedPixelLimitForTests limit(40);  // the 8 x 6 picture claims 48 pixels
  Rig rig(true, true);
  rig.nav.current_file = dir.File("a.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  rig.nav.prefetcher().WaitUntilIdle();
  EXPECT_TRUE(rig.shell.boxes.empty());
  rig.Settle();
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text.rfind(dir.File("a.jps") + " claims a picture of 8 x 6", 0), 0u);
  EXPECT_FALSE(rig.slots.current.left);
}

// Gone with a load under way: the worker's report finds no navigator (the sanitizer builds
// watch this one).
TEST(NavigationBackground, ANavigatorGoneWhileItLoadsLeavesNothingBehind) {
  TempDir dir;
  WriteFourJpegs(dir);
  test::PostedTasks window;
  {
    Rig rig(true, true, &window);
    rig.nav.current_file = dir.File("a.jpg");
    rig.hub.Dispatch(CommandId::kOpenStereoFile);
    rig.nav.prefetcher().WaitUntilIdle();
  }
  EXPECT_TRUE(window.RunPosted());  // the report of the finished load, which does nothing now
}

}  // namespace
}  // namespace tavora
