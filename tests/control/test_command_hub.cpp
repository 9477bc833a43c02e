// The command hub without a window: what each command does to the view state, and what it asks
// of the window (titles, boxes, timers, queued commands, repaints).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "control/command_hub.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::RecordingShell;

// One hub with everything it works on, fresh for each case.
struct Rig {
  // Builds the hub over the rig's own state. The settings callback records each (name, value) it
  // is handed into `stored`, so a case can check exactly what would be persisted. The hub is the
  // last member, so every member it takes is constructed before it.
  explicit Rig(int display_preset = 0)
      : hub(
            view, picture, slots, presentation, shell,
            [this](std::string_view name, int value) { stored.emplace_back(name, value); },
            display_preset) {}

  // Solid red left and solid green right, so a painted pixel tells which eye landed where,
  // including after a swap.
  void GivePair(int w = 40, int h = 30) {
    slots.current.left = test::MakeImage(w, h, [](int, int) { return 0xFF0000u; });
    slots.current.right = test::MakeImage(w, h, [](int, int) { return 0x00FF00u; });
  }
  // The ASSERT inside this helper only returns from the helper on failure, not from the calling
  // test, so callers go on with whatever state the show reached.
  void StartSlideShow() {
    hub.Dispatch(CommandId::kSlideShow);
    ASSERT_EQ(view.slide_show_on, 1);
  }

  ViewState view;
  PictureState picture;
  ImageSlots slots;
  Presentation presentation;
  RecordingShell shell;
  std::vector<std::pair<std::string, int>> stored;
  CommandHub hub;
};

using Stored = std::vector<std::pair<std::string, int>>;

// Traced from the cases: below 10, zoom in adds one point (9 gives 10, 10 gives 11); from 100 it
// adds a tenth (110) and stops at kMaxZoomPercent. Zoom out from 0 jumps to 10, never goes below
// 10 and takes a tenth off 110. Fit keeps zoom 0; normal size sets 100. Each command marks the
// geometry and asks for exactly one repaint.
TEST(CommandHubZoom, StepsInAndOutWithTheirSmallZoomRules) {
  struct Case {
    int zoom;
    CommandId command;
    int expected;
  } cases[] = {
      {0, CommandId::kZoomIn, 1},     {1, CommandId::kZoomIn, 2},
      {9, CommandId::kZoomIn, 10},    {10, CommandId::kZoomIn, 11},
      {100, CommandId::kZoomIn, 110}, {kMaxZoomPercent, CommandId::kZoomIn, kMaxZoomPercent},
      {0, CommandId::kZoomOut, 10},   {11, CommandId::kZoomOut, 10},
      {10, CommandId::kZoomOut, 10},  {110, CommandId::kZoomOut, 100},
      {0, CommandId::kFit, 0},        {250, CommandId::kNormalSize, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " by " << c.command);
    Rig rig;
    rig.view.zoom = c.zoom;
    // fit is preset to the opposite of what the command should leave, so the check proves the
    // command writes fit rather than leaving it alone.
    rig.view.fit = c.command == CommandId::kFit ? 0 : 1;
    EXPECT_TRUE(rig.hub.Dispatch(c.command));
    EXPECT_EQ(rig.view.zoom, c.expected);
    EXPECT_EQ(rig.view.fit, c.command == CommandId::kFit ? 1 : 0);
    EXPECT_EQ(rig.view.geometry_changed, 1);
    EXPECT_EQ(rig.shell.repaints, 1);
  }
}

// Eleven presses from 0 show the one-point steps run through 10 and give 11 next, not 20.
TEST(CommandHubZoom, ZoomingInFromZeroCountsUpToTen) {
  Rig rig;
  std::vector<int> seen;
  for (int i = 0; i < 11; ++i) {
    rig.hub.Dispatch(CommandId::kZoomIn);
    seen.push_back(rig.view.zoom);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Only the sign of the turn counts: 120 and 2400 both give 110 from 100, any negative distance
// gives 90, and a zero turn leaves zoom at 100 with fit at 1.
TEST(CommandHubZoom, WheelZoomsByTheDirectionOfTheTurn) {
  struct Case {
    int distance, expected;
  } cases[] = {{120, 110}, {1000, 110}, {2400, 110}, {-120, 90}, {-1000, 90}, {0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Rig rig;
    rig.view.zoom = 100;
    rig.hub.Wheel(c.distance);
    EXPECT_EQ(rig.view.zoom, c.expected);
    EXPECT_EQ(rig.view.fit, c.distance == 0 ? 1 : 0);
  }
}

// One stereo method command sets the method, marks the geometry, stores "StereoType" once and
// repaints once.
TEST(CommandHubStereo, SelectsStoresAndRedrawsTheMethod) {
  Rig rig;
  EXPECT_TRUE(rig.hub.Dispatch(StereoMethodCommand(15)));
  EXPECT_EQ(rig.view.stereo_type, 15);
  EXPECT_EQ(rig.view.geometry_changed, 1);
  EXPECT_EQ(rig.stored, (Stored{{"StereoType", 15}}));
  EXPECT_EQ(rig.shell.repaints, 1);
}

// Codes 8, 25 and 26 have no renderer and become 0 from a start of 4, storing 0. The second loop
// goes through SetStereoMethod with out-of-range codes (99, -1, 28), which also end at 0.
TEST(CommandHubStereo, CodesWithoutARendererFallBackToSideBySide) {
  for (int code : {8, 25, 26}) {
    SCOPED_TRACE(code);
    Rig rig;
    rig.view.stereo_type = 4;
    EXPECT_TRUE(rig.hub.Dispatch(StereoMethodCommand(code)));
    EXPECT_EQ(rig.view.stereo_type, 0);
    EXPECT_EQ(rig.stored, (Stored{{"StereoType", 0}}));
  }
  for (int code : {99, -1, 28}) {
    SCOPED_TRACE(code);
    Rig rig;
    rig.hub.SetStereoMethod(code);
    EXPECT_EQ(rig.view.stereo_type, 0);
  }
}

// An output that starts when told to and records what it was asked.
struct FakeOutput : StereoOutput {
  bool Show() override {
    ++shows;
    open = can_open;
    return can_open;
  }
  void Redraw() override { ++redraws; }
  void Close() override {
    if (open) ++closes;
    open = false;
  }
  bool is_open() const override { return open; }
  bool can_open = true, open = false;
  int shows = 0, redraws = 0, closes = 0;
};

// The output needs a picture shown and both slots filled. Starting it stops a running slide show
// and kills that timer, switches to method 22 and shows the output once.
TEST(CommandHubStereo, ThreeDVisionStopsTheShowAndHandsThePictureToTheOutput) {
  Rig rig;
  rig.view.picture_shown = 1;
  rig.slots.current.left = BlankPicture();
  rig.slots.current.right = BlankPicture();
  rig.StartSlideShow();
  FakeOutput output;
  rig.hub.UseStereoOutput(&output);
  rig.hub.Dispatch(CommandId::kStereo3DVision);
  EXPECT_EQ(rig.view.slide_show_on, 0);
  EXPECT_EQ(rig.shell.timers_killed, std::vector<int>{kTimerSlideShow});
  EXPECT_EQ(rig.view.stereo_type, 22);
  EXPECT_EQ(output.shows, 1);
  // While it runs, whatever makes the window draw again makes the output draw again.
  rig.hub.Dispatch(CommandId::kZoomIn);
  EXPECT_GE(output.redraws, 1);
  // Another method is the window's alone: the output closes.
  rig.hub.Dispatch(StereoMethodCommand(15));
  EXPECT_EQ(output.closes, 1);
  EXPECT_EQ(output.shows, 1);
}

// With picture_shown left at its fresh value, method 22 starts no output at all.
TEST(CommandHubStereo, NothingShownYetStartsNoOutput) {
  Rig rig;
  FakeOutput output;
  rig.hub.UseStereoOutput(&output);
  rig.hub.Dispatch(CommandId::kStereo3DVision);
  EXPECT_EQ(output.shows, 0);
}

// With no output handed in, the hub's own output fails; method 22 still stays, one error box says
// why and the window repaints with one view.
TEST(CommandHubStereo, WithoutAStereoDisplayTheWindowShowsOneEyeAndSaysWhy) {
  Rig rig;  // the hub's own output: a display without stereo
  rig.view.picture_shown = 1;
  rig.hub.Dispatch(CommandId::kStereo3DVision);
  EXPECT_EQ(rig.view.stereo_type, 22);
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, "Unable to initialize the stereo driver");
  EXPECT_EQ(rig.shell.boxes[0].caption, "Error!");
  EXPECT_EQ(rig.shell.repaints, 1);  // one view in the window meanwhile
  EXPECT_TRUE(rig.hub.unhandled().empty());
}

// Method 27 refuses the swap: the flag stays 0, one warning box appears and nothing is repainted.
TEST(CommandHubSwap, RefusedInSourceImageModeWithAWarning) {
  Rig rig;
  rig.view.stereo_type = 27;
  rig.hub.Dispatch(CommandId::kSwap);
  EXPECT_EQ(rig.view.swap, 0);
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, "Can not swap Left/Righ images in 'Source Image' mode.");
  EXPECT_EQ(rig.shell.boxes[0].caption, "Error");
  EXPECT_EQ(rig.shell.boxes[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(rig.shell.repaints, 0);
}

// In method 24 each swap flips the flag and asks for one repaint, so two swaps give two repaints.
TEST(CommandHubSwap, TogglesInOtherModes) {
  Rig rig;
  rig.view.stereo_type = 24;
  rig.hub.Dispatch(CommandId::kSwap);
  EXPECT_EQ(rig.view.swap, 1);
  rig.hub.Dispatch(CommandId::kSwap);
  EXPECT_EQ(rig.view.swap, 0);
  EXPECT_TRUE(rig.shell.boxes.empty());
  EXPECT_EQ(rig.shell.repaints, 2);
}

// Double width toggles 0 and 5 and sends 6 to 0; half width toggles 0 and 6 and sends 5 to 0; the
// cycle goes 0, 6, 5, 0. Each change is stored as "nDisp".
TEST(CommandHubWidth, ModesFollowTheirCommands) {
  struct Case {
    CommandId command;
    int from, to;
  } cases[] = {
      {CommandId::kDoubleWidth, 0, 5}, {CommandId::kDoubleWidth, 5, 0},
      {CommandId::kDoubleWidth, 6, 0}, {CommandId::kHalfWidth, 0, 6},
      {CommandId::kHalfWidth, 6, 0},   {CommandId::kHalfWidth, 5, 0},
      {CommandId::kCycleWidth, 0, 6},  {CommandId::kCycleWidth, 6, 5},
      {CommandId::kCycleWidth, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " from " << c.from);
    Rig rig;
    rig.view.width_mode = c.from;
    rig.hub.Dispatch(c.command);
    EXPECT_EQ(rig.view.width_mode, c.to);
    EXPECT_EQ(rig.view.geometry_changed, 1);
    EXPECT_EQ(rig.stored, (Stored{{"nDisp", c.to}}));
  }
}

// With display preset 3 the cycle still changes the mode to 6, but nothing is stored.
TEST(CommandHubWidth, NotStoredWhileADisplayPresetIsInForce) {
  Rig rig(/*display_preset=*/3);
  rig.hub.Dispatch(CommandId::kCycleWidth);
  EXPECT_EQ(rig.view.width_mode, 6);
  EXPECT_TRUE(rig.stored.empty());
}

// Front takes one off, back adds one, both resets set 0, and -50 becomes -51. For a still the hub
// leaves kReload unhandled so something else reloads the picture with the new offset.
TEST(CommandHubFloating, ArrowsShiftTheViewsAndReloadAStill) {
  struct Case {
    CommandId command;
    int from, to;
  } cases[] = {{CommandId::kFloatFront, 2, 1},
               {CommandId::kFloatBack, 2, 3},
               {CommandId::kFloatReset, 2, 0},
               {CommandId::kFloatResetDown, -4, 0},
               {CommandId::kFloatFront, -50, -51}};  // no bound here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Rig rig;
    rig.view.floating_offset = c.from;
    rig.hub.Dispatch(c.command);
    EXPECT_EQ(rig.view.floating_offset, c.to);
    EXPECT_EQ(rig.view.geometry_changed, 1);
    EXPECT_EQ(rig.hub.unhandled(), std::vector<CommandId>{CommandId::kReload});
  }
}

// With a movie shown the offset still moves, but the hub repaints instead of leaving a reload.
TEST(CommandHubFloating, AMovieIsRedrawnNotReloaded) {
  Rig rig;
  rig.view.movie_shown = 1;
  rig.hub.Dispatch(CommandId::kFloatBack);
  EXPECT_EQ(rig.view.floating_offset, 1);
  EXPECT_TRUE(rig.hub.unhandled().empty());
  EXPECT_EQ(rig.shell.repaints, 1);
}

// While the show runs an arrow only stops it: the offset and geometry stay, the show timer is
// killed and the title loses its interval suffix.
TEST(CommandHubFloating, AnArrowKeyOnlyStopsARunningSlideShow) {
  Rig rig;
  rig.hub.SetTitle("(a.jpg) 1/3  ");
  rig.StartSlideShow();
  rig.view.floating_offset = 2;
  rig.hub.Dispatch(CommandId::kFloatBack);
  EXPECT_EQ(rig.view.slide_show_on, 0);
  EXPECT_EQ(rig.view.floating_offset, 2);
  EXPECT_EQ(rig.view.geometry_changed, 0);
  EXPECT_EQ(rig.shell.timers_killed, std::vector<int>{kTimerSlideShow});
  EXPECT_EQ(rig.shell.titles.back(), "(a.jpg) 1/3  ");
  EXPECT_TRUE(rig.hub.unhandled().empty());
}

// The comment command stops the show, flips comment_on (to 0, then back to 1) and leaves kReload
// so the band is redrawn into the views.
TEST(CommandHubComment, StopsTheShowTogglesAndReloads) {
  Rig rig;
  rig.StartSlideShow();
  rig.hub.Dispatch(CommandId::kComment);
  EXPECT_EQ(rig.view.slide_show_on, 0);
  EXPECT_EQ(rig.view.comment_on, 0);
  EXPECT_EQ(rig.view.geometry_changed, 1);
  EXPECT_EQ(rig.hub.unhandled(), std::vector<CommandId>{CommandId::kReload});
  rig.hub.Dispatch(CommandId::kComment);
  EXPECT_EQ(rig.view.comment_on, 1);
}

// Both help commands flip help_on and set help_changed. A filled left slot stays as it was (8
// wide) while the empty right slot gets a 600 by 600 picture. help_changed is cleared by hand so
// the second toggle is seen setting it again.
TEST(CommandHubHelp, TogglesAndGivesAnEmptyWindowBlankPictures) {
  for (CommandId id : {CommandId::kHelpKey, CommandId::kHelpToggle}) {
    SCOPED_TRACE(id);
    Rig rig;
    rig.slots.current.left = test::MakeImage(8, 8, [](int, int) { return 0x123456u; });
    rig.hub.Dispatch(id);
    EXPECT_EQ(rig.view.help_on, 1);
    EXPECT_EQ(rig.view.help_changed, 1);
    // The width is read straight from the image header at dib::kWidth.
    EXPECT_EQ(LoadLE32(rig.slots.current.left.header() + dib::kWidth), 8u);  // kept
    ASSERT_TRUE(rig.slots.current.right);
    EXPECT_EQ(LoadLE32(rig.slots.current.right.header() + dib::kWidth), 600u);
    EXPECT_EQ(LoadLE32(rig.slots.current.right.header() + dib::kHeight), 600u);
    rig.view.help_changed = 0;
    rig.hub.Dispatch(id);
    EXPECT_EQ(rig.view.help_on, 0);
    EXPECT_EQ(rig.view.help_changed, 1);
  }
}

// With a movie shown help flips but both slots stay empty; one repaint shows it.
TEST(CommandHubHelp, LeavesTheSlotsAloneWhileAMovieIsShown) {
  Rig rig;
  rig.view.movie_shown = 1;
  rig.hub.Dispatch(CommandId::kHelpKey);
  EXPECT_EQ(rig.view.help_on, 1);
  EXPECT_FALSE(rig.slots.current.left);
  EXPECT_EQ(rig.shell.repaints, 1);
}

// The index is zero based, so 0 of 7 shows as "1/7" and 2 as "3/7"; titles end in two spaces. A
// false last argument appends "Error!". The ask title keeps only the file name, with either slash.
// 35 tenths read "3.5 S.".
TEST(CommandHubTitles, FormatsOfTheShownPicture) {
  EXPECT_EQ(CommandHub::SingleTitle("/p/a 100%.jpg", 0, 7), "(/p/a 100%.jpg) 1/7  ");
  EXPECT_EQ(CommandHub::PairTitle("/p/l.jpg", "/p/r.jpg", 2, 7, true),
            "Left(/p/l.jpg) Right(/p/r.jpg) 3/7  ");
  EXPECT_EQ(CommandHub::PairTitle("/p/l.jpg", "/p/r.avi", 2, 7, false),
            "Left(/p/l.jpg) Right(/p/r.avi) 3/7  Error!");
  EXPECT_EQ(CommandHub::AskRightTitle("/p/q/left.jpg"), "Left Image(left.jpg)");
  EXPECT_EQ(CommandHub::AskRightTitle("C:\\p\\left.jpg"), "Left Image(left.jpg)");
  EXPECT_EQ(CommandHub::SlideShowSuffix(35), "Slide show interval 3.5 S.");
}

// While high quality is on, each SetTitle records "High Quality Mode" again instead of the real
// title, yet the hub keeps the latest real title, so switching off shows "(b.jpg) 2/3  ".
TEST(CommandHubTitles, HighQualityReplacesTheTitleUntilSwitchedOff) {
  Rig rig;
  rig.hub.SetTitle("(a.jpg) 1/3  ");
  rig.hub.Dispatch(CommandId::kHighQuality);
  EXPECT_EQ(rig.view.high_quality, 1);
  rig.hub.SetTitle("(b.jpg) 2/3  ");  // a step while it is on
  rig.hub.Dispatch(CommandId::kHighQuality);
  EXPECT_EQ(rig.view.high_quality, 0);
  EXPECT_EQ(rig.shell.titles, (std::vector<std::string>{"(a.jpg) 1/3  ", "High Quality Mode",
                                                        "High Quality Mode", "(b.jpg) 2/3  "}));
  EXPECT_EQ(rig.hub.current_title(), "(b.jpg) 2/3  ");
}

// The interval is in tenths of a second: 25 starts a 2500 ms timer. Starting posts one kNext and
// appends the suffix to the title. A SetTitle while it runs keeps the suffix; stopping kills the
// timer and drops it.
TEST(CommandHubSlideShow, TogglesTimerTitleAndFirstStep) {
  Rig rig;
  rig.view.slide_show_interval = 25;
  rig.hub.SetTitle("(a.jpg) 1/3  ");
  rig.hub.Dispatch(CommandId::kSlideShow);
  EXPECT_EQ(rig.view.slide_show_on, 1);
  EXPECT_EQ(rig.shell.posted, std::vector<CommandId>{CommandId::kNext});
  ASSERT_EQ(rig.shell.timers_started.size(), 1u);
  EXPECT_EQ(rig.shell.timers_started[0].id, kTimerSlideShow);
  EXPECT_EQ(rig.shell.timers_started[0].period_ms, 2500);
  EXPECT_EQ(rig.shell.titles.back(), "(a.jpg) 1/3  Slide show interval 2.5 S.");
  rig.hub.SetTitle("(b.jpg) 2/3  ");
  EXPECT_EQ(rig.shell.titles.back(), "(b.jpg) 2/3  Slide show interval 2.5 S.");

  rig.hub.Dispatch(CommandId::kSlideShow);
  EXPECT_EQ(rig.view.slide_show_on, 0);
  EXPECT_EQ(rig.shell.timers_killed, std::vector<int>{kTimerSlideShow});
  EXPECT_EQ(rig.shell.titles.back(), "(b.jpg) 2/3  ");
}

// Both 0 and -5 give the 100 ms floor. Both huge intervals give 86400000 ms, one day, so even
// 2147483647 tenths starts a bounded timer.
TEST(CommandHubSlideShow, TheTimerWaitsBetweenATenthOfASecondAndADay) {
  // 21474837 tenths would overflow the period in milliseconds.
  for (const auto& [interval, period] :
       {std::pair{0, 100}, {-5, 100}, {21474837, 86400000}, {2147483647, 86400000}}) {
    SCOPED_TRACE(interval);
    Rig rig;
    rig.view.slide_show_interval = interval;
    rig.hub.Dispatch(CommandId::kSlideShow);
    ASSERT_EQ(rig.shell.timers_started.size(), 1u);
    EXPECT_EQ(rig.shell.timers_started[0].period_ms, period);
  }
}

// A show tick posts kNext only when neither a movie nor a transition is holding the picture.
TEST(CommandHubSlideShow, TickStepsUnlessAMovieOrTransitionHoldsThePicture) {
  struct Case {
    int movie_shown, transition_running;
    std::vector<CommandId> posted;
  } cases[] = {{0, 0, {CommandId::kNext}}, {1, 0, {}}, {0, 1, {}}};
  for (const Case& c : cases) {
    Rig rig;
    rig.view.movie_shown = c.movie_shown;
    rig.view.transition_running = c.transition_running;
    rig.hub.OnTimer(kTimerSlideShow, 0);
    EXPECT_EQ(rig.shell.posted, c.posted);
  }
}

// While shell.modal is set, ticks post nothing and the show stays on; the first tick after it
// clears posts kNext.
TEST(CommandHubSlideShow, TicksHoldStillWhileAMessageWaitsForTheUser) {
  Rig rig;
  rig.StartSlideShow();
  rig.shell.posted.clear();
  rig.shell.modal = true;
  rig.hub.OnTimer(kTimerSlideShow, 0);
  rig.hub.OnTimer(kTimerSlideShow, 500);
  EXPECT_TRUE(rig.shell.posted.empty());
  EXPECT_EQ(rig.view.slide_show_on, 1);
  rig.shell.modal = false;  // the box is closed: the show goes on
  rig.hub.OnTimer(kTimerSlideShow, 1000);
  EXPECT_EQ(rig.shell.posted, std::vector<CommandId>{CommandId::kNext});
}

// Without a show the end of a movie does nothing. With one, it posts a second kNext after the one
// from starting and restarts the timer, so two timer starts are recorded.
TEST(CommandHubSlideShow, AnEndedMovieMovesTheShowOn) {
  Rig rig;
  rig.hub.Dispatch(CommandId::kMovieEndedInSlideShow);  // no show: nothing
  EXPECT_TRUE(rig.shell.posted.empty());
  rig.StartSlideShow();
  rig.hub.Dispatch(CommandId::kMovieEndedInSlideShow);
  EXPECT_EQ(rig.shell.posted, (std::vector<CommandId>{CommandId::kNext, CommandId::kNext}));
  EXPECT_EQ(rig.shell.timers_started.size(), 2u);
}

// Traced: digits 1 and 2 make picture 12, stored as index 10; with three digits only "23" counts,
// giving 21. Picture 0 and anything above the count become picture 1 (index -1); 20 of 20 gives
// 18. Both goto fields are reset to -1 and kNext is left for the navigator.
TEST(CommandHubGoTo, DigitsAndEnterPickAPictureNumber) {
  // The index is set one before the picture, as "next" then adds one.
  struct Case {
    std::vector<int> digits;
    int count, index;
  } cases[] = {
      {{1, 2}, 20, 10},     // picture 12
      {{0}, 20, -1},        // picture 1
      {{1}, 20, -1},        // picture 1
      {{5}, 20, 3},         // picture 5
      {{1, 2, 3}, 30, 21},  // the last two digits count
      {{2, 2}, 20, -1},     // above the count: picture 1
      {{2, 1}, 20, -1},     // one above: picture 1 too, not a step past the end
      {{2, 0}, 20, 18},     // the last picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " index " << c.index);
    Rig rig;
    rig.hub.sequence() = {c.count, 7};
    for (int d : c.digits) EXPECT_TRUE(rig.hub.Dispatch(Nth(CommandId::kDigitFirst, d)));
    rig.hub.Dispatch(CommandId::kFullScreenBySelection);
    EXPECT_EQ(rig.hub.sequence().index, c.index);
    EXPECT_EQ(rig.view.goto_last, -1);
    EXPECT_EQ(rig.view.goto_previous, -1);
    EXPECT_EQ(rig.hub.unhandled(), std::vector<CommandId>{CommandId::kNext});
  }
}

// An empty sequence ignores digits, so Enter has no number: it returns false and is recorded as
// unhandled until a handler is connected, which Dispatch then runs and returns true.
TEST(CommandHubGoTo, EnterWithoutDigitsAsksForFullScreen) {
  Rig rig;  // an empty sequence takes no digits
  rig.hub.Dispatch(Nth(CommandId::kDigitFirst, 3));
  EXPECT_EQ(rig.view.goto_last, -1);
  EXPECT_FALSE(rig.hub.Dispatch(CommandId::kFullScreenBySelection));
  EXPECT_EQ(rig.hub.unhandled(), std::vector<CommandId>{CommandId::kFullScreenBySelection});

  int full_screen = 0;
  ASSERT_TRUE(rig.hub.Connect(CommandId::kFullScreenBySelection, [&] { ++full_screen; }));
  EXPECT_TRUE(rig.hub.Dispatch(CommandId::kFullScreenBySelection));
  EXPECT_EQ(full_screen, 1);
}

// Panorama on sets scroll 1, zoom 100 and fit 0; off, from 1 or from 2, sets zoom 0 and fit 1.
// With a movie shown nothing changes and the geometry stays clean.
TEST(CommandHubPanorama, TogglesScrollZoomAndFit) {
  Rig rig;
  rig.hub.Dispatch(CommandId::kPanorama);
  EXPECT_EQ(rig.view.panorama_scroll, 1);
  EXPECT_EQ(rig.view.zoom, 100);
  EXPECT_EQ(rig.view.fit, 0);
  EXPECT_EQ(rig.view.geometry_changed, 1);
  rig.view.panorama_scroll = 2;  // a list's back-and-forth also switches off
  rig.hub.Dispatch(CommandId::kPanorama);
  EXPECT_EQ(rig.view.panorama_scroll, 0);
  EXPECT_EQ(rig.view.zoom, 0);
  EXPECT_EQ(rig.view.fit, 1);

  Rig movie;
  movie.view.movie_shown = 1;
  movie.hub.Dispatch(CommandId::kPanorama);
  EXPECT_EQ(movie.view.panorama_scroll, 0);
  EXPECT_EQ(movie.view.geometry_changed, 0);
}

// The first timer tick only records the start (5000), so Tick(5250) gives 250 ms elapsed. A key
// press kills the timer and freezes the elapsed time with no more repaints; a later redraw, here a
// swap, starts scrolling again from 0.
TEST(CommandHubPanorama, ScrollsOnTicksUntilAKeyGoesDown) {
  Rig rig;
  rig.GivePair();
  rig.hub.Dispatch(CommandId::kPanorama);
  ASSERT_TRUE(rig.hub.panorama_running());
  ASSERT_EQ(rig.shell.timers_started.size(), 1u);
  EXPECT_EQ(rig.shell.timers_started[0].id, kTimerPanorama);

  rig.hub.OnTimer(kTimerPanorama, 5000);  // the first tick is the start
  EXPECT_EQ(rig.view.panorama_elapsed_ms, 0);
  rig.hub.Tick(5250);
  EXPECT_EQ(rig.view.panorama_elapsed_ms, 250);
  const int repaints = rig.shell.repaints;

  rig.hub.KeyPressed();
  EXPECT_FALSE(rig.hub.panorama_running());
  EXPECT_EQ(rig.shell.timers_killed, std::vector<int>{kTimerPanorama});
  rig.hub.Tick(9000);
  EXPECT_EQ(rig.view.panorama_elapsed_ms, 250);  // stays where it stopped
  EXPECT_EQ(rig.shell.repaints, repaints);

  rig.hub.Dispatch(CommandId::kSwap);  // a redraw scrolls again from the start
  EXPECT_TRUE(rig.hub.panorama_running());
  EXPECT_EQ(rig.view.panorama_elapsed_ms, 0);
  rig.hub.Dispatch(CommandId::kPanorama);
  EXPECT_FALSE(rig.hub.panorama_running());
}

// Methods 4, 24 and 27, and empty slots, never start the scrolling.
TEST(CommandHubPanorama, DoesNotRunWhereNothingScrolls) {
  for (int method : {4, 24, 27}) {
    SCOPED_TRACE(method);
    Rig rig;
    rig.GivePair();
    rig.view.stereo_type = method;
    rig.hub.Dispatch(CommandId::kPanorama);
    EXPECT_FALSE(rig.hub.panorama_running());
  }
  Rig empty;
  empty.hub.Dispatch(CommandId::kPanorama);
  EXPECT_FALSE(empty.hub.panorama_running());
}

// Traced from the cases: 800 and 600 are kept, while 5, 9 and 0 are each raised to 100, on either
// side. Every resize marks the geometry.
TEST(CommandHubWindow, ResizeKeepsAUsableClientArea) {
  struct Case {
    int w, h, right, bottom;
  } cases[] = {{800, 600, 800, 600}, {5, 600, 100, 600}, {800, 9, 800, 100}, {10, 0, 10, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Rig rig;
    rig.hub.Resize(c.w, c.h);
    EXPECT_EQ(rig.view.client.right, c.right);
    EXPECT_EQ(rig.view.client.bottom, c.bottom);
    EXPECT_EQ(rig.view.geometry_changed, 1);
  }
}

// PointerOverClient hides the pointer only in full screen, recording one hide; otherwise it
// returns false and hides nothing.
TEST(CommandHubWindow, HidesThePointerOnlyInFullScreen) {
  Rig rig;
  EXPECT_FALSE(rig.hub.PointerOverClient());
  rig.view.full_screen = 1;
  EXPECT_TRUE(rig.hub.PointerOverClient());
  EXPECT_EQ(rig.shell.cursor_hidden, std::vector<bool>{true});
}

// Each listed id has a named delegate; unconnected, Dispatch returns false, records it in order as
// unhandled and repaints nothing. Once connected, each dispatch runs its own handler, in the same
// order.
TEST(CommandHubDelegated, CommandsOfOtherPartsAreRecordedUntilConnected) {
  std::vector<CommandId> ids;
  for (int id : {4002, 4003, 4004, 4005, 4006, 4007, 4008, 4029, 4012, 4013, 4014, 4015,
                 4020, 4021, 4038, 1052, 4043, 4051, 4059, 4037, 4000, 4048, 2158, 4011,
                 2159, 2149, 2151, 2155, 2160, 4039, 4046, 3304, 2125, 2040, 1051})
    ids.push_back(static_cast<CommandId>(id));
  Rig rig;
  for (CommandId id : ids) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(CommandHub::DelegateOf(id).empty());
    EXPECT_FALSE(rig.hub.Dispatch(id));
  }
  EXPECT_EQ(rig.hub.unhandled(), ids);
  EXPECT_EQ(rig.shell.repaints, 0);

  std::vector<CommandId> ran;
  for (CommandId id : ids) ASSERT_TRUE(rig.hub.Connect(id, [&ran, id] { ran.push_back(id); }));
  for (CommandId id : ids) EXPECT_TRUE(rig.hub.Dispatch(id));
  EXPECT_EQ(ran, ids);
}

// Connect refuses a command the hub handles itself (kFit) and an unknown id. The kUnused ids are
// accepted and do nothing. Unknown ids return false but are not recorded as unhandled.
TEST(CommandHubDelegated, OwnIgnoredAndUnknownIdsAreNotDelegated) {
  Rig rig;
  EXPECT_FALSE(rig.hub.Connect(CommandId::kFit, [] {}));
  EXPECT_FALSE(rig.hub.Connect(static_cast<CommandId>(12345), [] {}));
  for (CommandId id : {CommandId::kUnusedB, CommandId::kUnusedD, CommandId::kUnusedCtrlLeft,
                       CommandId::kUnusedCtrlDown})
    EXPECT_TRUE(rig.hub.Dispatch(id)) << id;
  EXPECT_FALSE(rig.hub.Dispatch(static_cast<CommandId>(12345)));
  EXPECT_FALSE(rig.hub.Dispatch(static_cast<CommandId>(4999)));
  EXPECT_TRUE(rig.hub.unhandled().empty());
  EXPECT_EQ(rig.shell.repaints, 0);
}

// With no pair the painted surface is black over the white fill. With the pair and swap on, the
// left half shows the green right view and the right half the red left view.
TEST(CommandHubPaint, ComposesTheCurrentPairOrLeavesBlack) {
  Surface surface = Surface::Create(80, 30);
  ASSERT_TRUE(surface.valid());
  FillRect(surface, 0, 0, 80, 30, MakeRgb(255, 255, 255));
  Rig rig;
  rig.hub.Paint(surface);
  EXPECT_EQ(surface.At(20, 15), 0u);
  EXPECT_EQ(surface.At(60, 15), 0u);

  rig.GivePair();  // side by side fits each 40 x 30 view into its half
  rig.view.swap = 1;
  rig.hub.Paint(surface);
  EXPECT_EQ(surface.At(20, 15), 0x00FF00u);
  EXPECT_EQ(surface.At(60, 15), 0xFF0000u);
}

// With a movie shown Paint leaves the surface untouched, so the fill colour survives.
TEST(CommandHubPaint, LeavesAMovieToItsFrames) {
  Surface surface = Surface::Create(16, 16);
  FillRect(surface, 0, 0, 16, 16, MakeRgb(1, 2, 3));
  Rig rig;
  rig.view.movie_shown = 1;
  rig.hub.Paint(surface);
  EXPECT_EQ(surface.At(8, 8), MakeRgb(1, 2, 3));
}

// "Next" leads into the prepared pair through a transition that follows the clock; other ways
// of showing it do not.
TEST(CommandHubTransition, NextRunsOneSecondThenHandsThePairOver) {
  // The clock is the first source, advanced by hand through `now`. Only "next" with a nonzero
  // transition type and no panorama scrolling runs a transition; the other cases show the next
  // pair at once.
  struct Case {
    const char* name;
    int type, panorama;
    bool forward, transition;
  } cases[] = {
      {"next, dissolve", 4, 0, true, true},
      {"previous", 4, 0, false, false},
      {"no effect", 0, 0, true, false},
      {"panorama scrolling", 4, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    int64_t now = 1000;
    rig.hub.UseTransitionSources([&now] { return now; }, [] { return 7; });
    rig.view.transition_type = c.type;
    rig.view.panorama_scroll = c.panorama;
    rig.GivePair();
    rig.slots.next.left = test::MakeImage(40, 30, [](int, int) { return 0x0000FFu; });
    rig.slots.next.right = test::MakeImage(40, 30, [](int, int) { return 0x0000FFu; });
    rig.hub.ShowNextPictures(c.forward);
    if (!c.transition) {
      EXPECT_EQ(rig.view.transition_running, 0);
      EXPECT_EQ(test::PixelAt(rig.slots.current.left, 0, 0), 0x0000FFu);
      continue;
    }
    // The transition steps on a 10 ms timer and keeps the old pair current until it ends.
    ASSERT_EQ(rig.view.transition_running, 1);
    EXPECT_EQ(rig.shell.timers_started.back().id, kTimerTransition);
    EXPECT_EQ(rig.shell.timers_started.back().period_ms, 10);
    EXPECT_EQ(test::PixelAt(rig.slots.current.left, 0, 0), 0xFF0000u);  // still the old pair

    now += 500;
    rig.hub.OnTimer(kTimerTransition, now);
    // 500 of the 1000 ms gives step 50.
    EXPECT_EQ(rig.hub.transition().last_step(), 50);
    Surface surface = Surface::Create(64, 48);
    rig.hub.Paint(surface);  // the dissolve's frame pair, half way
    // Half way each channel is midway between red 0xFF0000 and blue 0x0000FF, giving 0x7F007F;
    // point (16, 24) lies in the left view's half.
    EXPECT_EQ(surface.At(16, 24), 0x7F007Fu);
    rig.slots.next.left.Reset();  // the slide show timer does not step meanwhile
    rig.shell.posted.clear();
    // A show tick during the transition posts nothing.
    rig.hub.OnTimer(kTimerSlideShow, now);
    EXPECT_TRUE(rig.shell.posted.empty());

    now += 600;
    rig.slots.next.left = test::MakeImage(40, 30, [](int, int) { return 0x0000FFu; });
    // At 1100 ms, past the second, the transition ends: its timer is killed, the next pair becomes
    // current, the next slot is emptied and no images are held.
    rig.hub.OnTimer(kTimerTransition, now);
    EXPECT_EQ(rig.view.transition_running, 0);
    EXPECT_EQ(rig.shell.timers_killed.back(), kTimerTransition);
    EXPECT_EQ(test::PixelAt(rig.slots.current.left, 0, 0), 0x0000FFu);
    EXPECT_FALSE(rig.slots.next.left);
    EXPECT_EQ(rig.hub.transition().images_held(), 0u);
  }
}

// EndTransition hands over the blue next pair while AbandonTransition keeps the red old one;
// either way the transition stops, its timer is killed and every held image is released.
TEST(CommandHubTransition, EndingHandsOverAndAbandoningKeepsTheOldPair) {
  for (bool end : {true, false}) {
    SCOPED_TRACE(end ? "end" : "abandon");
    Rig rig;
    int64_t now = 0;
    rig.hub.UseTransitionSources([&now] { return now; }, [] { return 3; });
    rig.view.transition_type = 6;
    rig.GivePair();
    rig.slots.next.left = test::MakeImage(40, 30, [](int, int) { return 0x0000FFu; });
    rig.slots.next.right = test::MakeImage(40, 30, [](int, int) { return 0x0000FFu; });
    rig.hub.ShowNextPictures(true);
    now = 200;
    rig.hub.OnTimer(kTimerTransition, now);
    ASSERT_EQ(rig.view.transition_running, 1);
    if (end) {
      rig.hub.EndTransition();
      EXPECT_EQ(test::PixelAt(rig.slots.current.left, 0, 0), 0x0000FFu);
    } else {
      rig.hub.AbandonTransition();
      EXPECT_EQ(test::PixelAt(rig.slots.current.left, 0, 0), 0xFF0000u);
    }
    EXPECT_EQ(rig.view.transition_running, 0);
    EXPECT_EQ(rig.shell.timers_killed.back(), kTimerTransition);
    EXPECT_EQ(rig.hub.transition().images_held(), 0u);
  }
}

}  // namespace
}  // namespace tavora
