// The frame a seek shows: the last one starting at or before the target, whatever the frames'
// durations say, and when a seek must be made again from further back.
#include <gtest/gtest.h>

#include <vector>

#include "movie/exact_seek.h"

namespace tavora {
namespace {

using Action = FramePick::Action;
constexpr int64_t kMs = 1'000'000;

// Runs frames starting at the given times through an armed pick; returns the start of the frame
// that went on first (none when nothing did).
std::optional<int64_t> Shown(FramePick& pick, const std::vector<int64_t>& starts, bool ends) {
  std::optional<int64_t> held;
  for (int64_t start : starts) {
    switch (pick.OnFrame(start)) {
      case Action::kHold:
        held = start;
        break;
      case Action::kSendHeldThenPass:
        return held;
      case Action::kPass:
        return start;
    }
  }
  if (ends && pick.OnEnd()) return held;
  return std::nullopt;
}

TEST(FramePick, ShowsTheLastFrameStartingAtOrBeforeTheTarget) {
  struct Case {
    const char* what;
    int64_t target;
    std::vector<int64_t> starts;
    bool ends;
    std::optional<int64_t> shown;
  };
  const Case cases[] = {
      {"inside a frame",
       1000 * kMs,
       {900 * kMs, 940 * kMs, 980 * kMs, 1020 * kMs},
       false,
       980 * kMs},
      {"on a frame's start",
       980 * kMs,
       {900 * kMs, 940 * kMs, 980 * kMs, 1020 * kMs},
       false,
       980 * kMs},
      // A variable rate: a long frame holds the target though the next one is near.
      {"long frame", 1500 * kMs, {1000 * kMs, 1100 * kMs, 1900 * kMs}, false, 1100 * kMs},
      {"before the first frame", 200 * kMs, {500 * kMs, 540 * kMs}, false, 500 * kMs},
      {"past the last frame", 9000 * kMs, {2000 * kMs, 2040 * kMs}, true, 2040 * kMs},
      {"nothing left", 9000 * kMs, {}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramePick pick;
    pick.Arm(c.target, 7);
    pick.Flushed(7);
    EXPECT_EQ(Shown(pick, c.starts, c.ends), c.shown);
    EXPECT_EQ(pick.picked(), c.shown);
    EXPECT_FALSE(pick.picking()) << "frames after the pick go on";
  }
}

TEST(FramePick, EachFlushOfTheArmedSeekPicksAfreshAndOtherFlushesEndPicking) {
  FramePick pick;
  EXPECT_EQ(pick.OnFrame(0), Action::kPass) << "nothing armed";
  pick.Arm(1000 * kMs, 3);
  EXPECT_EQ(pick.OnFrame(40 * kMs), Action::kPass) << "frames before the seek's flush go on";
  pick.Flushed(3);
  EXPECT_EQ(pick.OnFrame(900 * kMs), Action::kHold);
  EXPECT_EQ(pick.first_after_seek(), 900 * kMs);
  // The same seek reached the demuxer again from another sink: its flush comes after frames.
  pick.Flushed(3);
  EXPECT_FALSE(pick.holding()) << "the held frame was let go";
  EXPECT_EQ(Shown(pick, {960 * kMs, 1000 * kMs, 1040 * kMs}, false), 1000 * kMs);
  pick.Flushed(3);
  EXPECT_TRUE(pick.picking()) << "even after its pick was made";
  pick.Flushed(4);
  EXPECT_FALSE(pick.picking());
  EXPECT_EQ(pick.OnFrame(1500 * kMs), Action::kPass);
}

TEST(SeekLanding, StartsALittleBeforeAndGoesFurtherBackUntilTheLandingWillDo) {
  SeekLanding landing;
  landing.target = 10'000 * kMs;
  landing.movie_start = 500 * kMs;
  landing.frame = 40 * kMs;
  EXPECT_EQ(landing.StartOfAttempt(), 9'900 * kMs) << "two frames, at least a tenth";
  landing.frame = 200 * kMs;
  EXPECT_EQ(landing.StartOfAttempt(), 9'600 * kMs);
  landing.frame = 40 * kMs;
  // The first frame after the seek lies past the target: the demuxer landed late.
  EXPECT_TRUE(landing.NeedsAnotherAttempt(10'480 * kMs, 10'480 * kMs));
  // The frame picked starts where the seek started: the decoder may have trimmed it.
  EXPECT_TRUE(landing.NeedsAnotherAttempt(9'900 * kMs, 9'900 * kMs));
  EXPECT_FALSE(landing.NeedsAnotherAttempt(9'920 * kMs, 9'980 * kMs));
  EXPECT_TRUE(landing.NeedsAnotherAttempt(std::nullopt, std::nullopt)) << "landed at the end";
  landing.attempt = 1;
  EXPECT_EQ(landing.StartOfAttempt(), 9'800 * kMs);
  landing.attempt = 7;
  EXPECT_EQ(landing.StartOfAttempt(), 500 * kMs) << "never before the movie's start";
  EXPECT_FALSE(landing.NeedsAnotherAttempt(10'480 * kMs, 10'480 * kMs))
      << "from the start there is nowhere further back";
}

}  // namespace
}  // namespace tavora
