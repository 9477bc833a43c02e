// The control panel's arithmetic: frame counter, seek bar steps and the copied frame's names.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>

#include "movie/control_panel_logic.h"

namespace tavora {
namespace {

// 400000 x 100 ns = 40 ms, i.e. 25 fps.
constexpr uint32_t k25Fps = 400000;  // 40 ms in 100-ns units

TEST(ControlPanelLogic, FrameIntervalIsKeptWithinTenToAHundred) {
  // A zero frame time clamps up to 10 ms; 2000000 (200 ms) clamps down to 100.
  EXPECT_EQ(FrameIntervalMs(0), 10);
  EXPECT_EQ(FrameIntervalMs(k25Fps), 40);
  EXPECT_EQ(FrameIntervalMs(2000000), 100);
  EXPECT_EQ(FrameIntervalMs(UINT32_MAX), 100);
}

TEST(ControlPanelLogic, FrameCounter) {
  // 1000 / 40 = 25 frames have passed, and the counter is 1-based, so 26.
  EXPECT_EQ(FrameNumber(1000, k25Fps), 26);
  EXPECT_EQ(FrameNumber(0, k25Fps), 1);
  // 29.97 fps: frame 37 starts at 1201.2 ms, given as 1201; frame 4 at 100.1 ms, given as 100.
  constexpr uint32_t kNtsc = 333667;
  // Plain flooring would give 1201 / 33.3667 = 35.99, frame 36, and 100 / 33.3667 = 2.99, frame 3;
  // the expected 37 and 4 show that a start cut to whole milliseconds still counts.
  EXPECT_EQ(FrameNumber(1201, kNtsc), 37);
  EXPECT_EQ(FrameNumber(100, kNtsc), 4);
  // The total is the frame at 10000 ms, 251; the rate is 1000 / 40 = 25. The trailing text follows
  // a space even when empty.
  EXPECT_EQ(FrameCounterText(1000, 10000, k25Fps, 40, "Copy"), "26/251 - 25fps Copy");
  EXPECT_EQ(FrameCounterText(1000, 10000, k25Fps, 40, ""), "26/251 - 25fps ");
  // A frame time the player cannot tell has no frame numbers.
  EXPECT_EQ(FrameNumber(1000, 0), std::nullopt);
  // The rate comes from the clamped 10 ms interval: 1000 / 10 = 100fps.
  EXPECT_EQ(FrameCounterText(1000, 10000, 0, FrameIntervalMs(0), ""), "-/- - 100fps ");
  // A 100-ns frame time over a long movie, or a position past what int holds: numbers stay ints.
  EXPECT_EQ(FrameNumber(INT_MAX, 1), INT_MAX);
  // 1000.9 ms is cut to 1000, not rounded; 1e12 s saturates to INT_MAX.
  EXPECT_EQ(SecondsToMs(1.0009), 1000);
  EXPECT_EQ(SecondsToMs(1e12), INT_MAX);
}

TEST(SeekBar, StartsWithItsOwnRange) {
  SeekBar bar;
  EXPECT_EQ(bar.bar_min(), 0);
  EXPECT_EQ(bar.bar_max(), 100);
  EXPECT_EQ(bar.bar_position(), 0);
  // With no movie loaded, a line step moves one unit of the default 0..100 range.
  EXPECT_EQ(bar.Scroll(ScrollCode::kLineRight, 0), 1);
}

TEST(SeekBar, MovieLoadedRangesTheBarAndKeepsThePositionInside) {
  SeekBar bar;
  // The position 20000 is clamped to duration - 1 = 9999 and returned; the bar counts 40 ms
  // frames, so both its maximum and position are 9999 / 40 = 249.
  EXPECT_EQ(bar.MovieLoaded(10000, 20000, 40), 9999);
  EXPECT_EQ(bar.scale(), 1);
  EXPECT_EQ(bar.bar_max(), 9999 / 40);
  EXPECT_EQ(bar.bar_position(), 9999 / 40);
  EXPECT_EQ(bar.MovieLoaded(10000, 1000, 40), 1000);
  EXPECT_EQ(bar.bar_position(), 25);
}

struct ScrollCase {
  const char* name;
  ScrollCode code;
  int bar_position;
  std::optional<int> thumb;
};

// Lets gtest print a failing case by its name.
void PrintTo(const ScrollCase& c, std::ostream* out) {
  *out << c.name;
}

class SeekBarScroll : public testing::TestWithParam<ScrollCase> {};

// A 10-second movie of 40 ms frames, at 1000 ms: a page is 999 ms.
TEST_P(SeekBarScroll, MovesTheThumb) {
  const ScrollCase& c = GetParam();
  SeekBar bar;
  bar.MovieLoaded(10000, 0, 40);
  bar.Timer(1000);
  EXPECT_EQ(bar.Scroll(c.code, c.bar_position), c.thumb);
  if (c.thumb) {
    EXPECT_EQ(bar.thumb_ms(), *c.thumb);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeekBarScroll,
    testing::Values(ScrollCase{"LineLeft", ScrollCode::kLineLeft, 0, 960},
                    ScrollCase{"LineRight", ScrollCode::kLineRight, 0, 1040},
                    ScrollCase{"PageLeft", ScrollCode::kPageLeft, 0, 1},
                    ScrollCase{"PageRight", ScrollCode::kPageRight, 0, 1999},
                    ScrollCase{"ThumbTrack", ScrollCode::kThumbTrack, 100, 4000},
                    ScrollCase{"ThumbPosition", ScrollCode::kThumbPosition, 7, 280},
                    ScrollCase{"Top", ScrollCode::kTop, 50, 0},
                    ScrollCase{"Bottom", ScrollCode::kBottom, 50, 9999},
                    ScrollCase{"EndScroll", ScrollCode::kEndScroll, 50, std::nullopt}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

// Each scroll starts from the thumb the previous one left: 20 - 40 clamps to 0, then 0 - 999 =
// -999 is kept. Likewise 9990 + 40 clamps to 9999, then 9999 + 999 = 10998.
TEST(SeekBar, LineStepsStopAtTheEndsPageStepsDoNot) {
  SeekBar bar;
  bar.MovieLoaded(10000, 0, 40);
  bar.Timer(20);
  EXPECT_EQ(bar.Scroll(ScrollCode::kLineLeft, 0), 0);
  EXPECT_EQ(bar.Scroll(ScrollCode::kPageLeft, 0), -999);
  EXPECT_EQ(bar.bar_position(), -999 / 40);
  bar.Timer(9990);
  EXPECT_EQ(bar.Scroll(ScrollCode::kLineRight, 0), 9999);
  EXPECT_EQ(bar.Scroll(ScrollCode::kPageRight, 0), 10998);
}

TEST(SeekBar, LongMoviesCountTenFramesABarUnit) {
  SeekBar bar;
  // (2560042 - 1) / 40 = 64001.0, more than 64000 frames, so a bar unit becomes 400 ms and bar 3
  // is 1200 ms; line steps stay at 40 ms.
  const int duration = 64001 * 40 + 2;  // the last millisecond is past 64000 intervals
  bar.MovieLoaded(duration, 0, 40);
  EXPECT_EQ(bar.scale(), 10);
  EXPECT_EQ(bar.bar_max(), (duration - 1) / 400);
  EXPECT_EQ(bar.Scroll(ScrollCode::kThumbTrack, 3), 1200);
  EXPECT_EQ(bar.Scroll(ScrollCode::kLineRight, 0), 1240);  // still one frame
  EXPECT_EQ(bar.Scroll(ScrollCode::kLineLeft, 0), 1200);

  // (2560001 - 1) / 40 = 64000 exactly, which still fits the one-frame scale.
  bar.MovieLoaded(64000 * 40 + 1, 0, 40);  // exactly 64000 intervals
  EXPECT_EQ(bar.scale(), 1);
}

TEST(SeekBar, HugeStepsDoNotOverflow) {
  SeekBar bar;
  // Page steps near the int limits saturate rather than wrap.
  bar.MovieLoaded(INT_MAX, 0, 10);
  bar.Timer(INT_MAX - 5);
  EXPECT_EQ(bar.Scroll(ScrollCode::kPageRight, 0), INT_MAX);
  bar.Timer(INT_MIN + 5);
  EXPECT_EQ(bar.Scroll(ScrollCode::kPageLeft, 0), INT_MIN);
}

struct NamesCase {
  const char* path;
  int frame;
  const char* clipboard;
  const char* title;
};

class FrameCopy : public testing::TestWithParam<NamesCase> {};

// The clipboard name is the file name without folder or last extension, then _frame.jpg; the title
// wraps the same stem and frame.
TEST_P(FrameCopy, NamesTheFrame) {
  const NamesCase& c = GetParam();
  const FrameCopyNames names = MakeFrameCopyNames(c.path, c.frame);
  EXPECT_EQ(names.clipboard_text, c.clipboard);
  EXPECT_EQ(names.title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCopy,
    testing::Values(
        NamesCase{"/home/u/movies/walk.avi", 26, "walk_26.jpg", "Copy to Clipboard(walk - 26)"},
        NamesCase{"/home/u/movies/walk", 3, "walk_3.jpg", "Copy to Clipboard(walk - 3)"},
        // Only the last dot ends the name; a dotted folder does not count.
        NamesCase{"/a.b/walk.in.park.mp4", 1, "walk.in.park_1.jpg",
                  "Copy to Clipboard(walk.in.park - 1)"},
        NamesCase{"walk.avi", 0, "walk_0.jpg", "Copy to Clipboard(walk - 0)"}));

}  // namespace
}  // namespace tavora
