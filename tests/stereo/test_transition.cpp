#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "image/image.h"
#include "platform/parallel.h"
#include "stereo/transition.h"
#include "stereo/transition_random.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;
using test::PixelAt;

constexpr uint32_t kKey = 0x020100;  // red 2, green 1, blue 0

// A colour that names its place and is never the key colour.
uint32_t Id(int x, int y) {
  return 0x800000u | (uint32_t(x) << 10) | uint32_t(y);
}
uint32_t Other(int x, int y) {
  return 0x400000u | (uint32_t(x) << 10) | uint32_t(y);
}

// Pixel at column x of DIB row r (rows counted from the bottom, as the frame operations count).
uint32_t Dib(const Image& image, int x, int r) {
  return PixelAt(image, x, ImageHeight(image) - 1 - r);
}
// The source pixel at column x of DIB row r of a picture made from Id.
uint32_t IdDib(int h, int x, int r) {
  return Id(x, h - 1 - r);
}

bool SameBytes(const Image& a, const Image& b) {
  if (!a || !b) return !a && !b;
  return a.block_size() == b.block_size() &&
         std::memcmp(a.header(), b.header(), a.block_size()) == 0;
}

Image Picture(int w, int h) {
  return MakeImage(w, h, Id);
}

// ---- Frame operations ----------------------------------------------------------------------

TEST(TransitionDissolve, ChannelsAreMixedWithEachTermTruncated) {
  // Channel values 1 and 1 at step 50 give 0 + 0: the terms are truncated before adding.
  Image current = MakeImage(2, 1, [](int x, int) { return x == 0 ? 0x0101FFu : 0x7F3300u; });
  Image next = MakeImage(2, 1, [](int x, int) { return x == 0 ? 0x010164u : 0x00CCFFu; });
  Image step0 = DissolveFrame(current, next, 0);
  EXPECT_TRUE(SameBytes(step0, current));
  Image step50 = DissolveFrame(current, next, 50);
  EXPECT_EQ(PixelAt(step50, 0, 0), 0x0000B1u);  // 255/2 + 100/2 = 127 + 50
  EXPECT_EQ(PixelAt(step50, 1, 0), 0x3F7F7Fu);  // 63 + 0, 25 + 102, 0 + 127
}

TEST(TransitionDissolve, EveryChannelPairAtEveryStepKind) {
  // Current channel x against next channel y, all three channels alike.
  const Image current = MakeImage(256, 256, [](int x, int) { return uint32_t(x) * 0x010101u; });
  const Image next = MakeImage(256, 256, [](int, int y) { return uint32_t(y) * 0x010101u; });
  for (int step : {1, 33, 50, 67, 99, 100}) {
    Image frame = DissolveFrame(current, next, step);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const uint32_t v = uint32_t(x * (100 - step) / 100 + y * step / 100);
        ASSERT_EQ(PixelAt(frame, x, y), v * 0x010101u) << "step " << step << " " << x << "," << y;
      }
    }
  }
}

TEST(TransitionSlide, MovesByStepFractionWithRowsFromTheBottom) {
  struct Case {
    int step, dx, dy;
    int sx, sy;  // expected shift: columns right, DIB rows up
  };
  const Case cases[] = {
      {50, 1, 0, 4, 0},                        // right by half the width of 8
      {50, -1, 0, -4, 0}, {25, 0, 1, 0, 1},    // a positive dy moves the picture up
      {75, 0, -1, 0, -3}, {99, -1, 1, -7, 3},  // 99 x 8 / 100 truncates to 7
      {0, 1, 1, 0, 0},
  };
  const Image picture = Picture(8, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " dx " << c.dx << " dy " << c.dy);
    Image frame = SlideFrame(picture, c.step, c.dx, c.dy);
    ASSERT_TRUE(frame);
    for (int r = 0; r < 4; ++r) {
      for (int x = 0; x < 8; ++x) {
        const int sx = x - c.sx, sr = r - c.sy;
        const bool inside = sx >= 0 && sx < 8 && sr >= 0 && sr < 4;
        EXPECT_EQ(Dib(frame, x, r), inside ? IdDib(4, sx, sr) : kKey) << x << "," << r;
      }
    }
  }
  // Upward, as the screen shows it: the top row comes from the second row from the top.
  Image up = SlideFrame(picture, 25, 0, 1);
  EXPECT_EQ(PixelAt(up, 3, 0), Id(3, 1));
  EXPECT_EQ(PixelAt(up, 3, 3), kKey);
}

TEST(TransitionRoller, RollsOntoACylinderAtTheWrittenColumns) {
  // W = 1000, step 50: a = 400, roll from h = 500 over d = 51 columns, flat from l = 550, with a
  // radius of 25.5 and L = 201.
  const int h = 3;
  const Image picture = Picture(1000, h);
  Image frame = RollerFrame(picture, 50);
  ASSERT_TRUE(frame);
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < 500; ++x) ASSERT_EQ(Dib(frame, x, r), kKey) << x << "," << r;
    for (int x = 550; x < 1000; ++x) ASSERT_EQ(Dib(frame, x, r), IdDib(h, x, r)) << x;
  }
  // Roll column -> source column: 400 + 201 x angle / pi, angle from the arc at that column.
  const int roll[][2] = {{500, 400}, {501, 417}, {525, 499}, {549, 575}};
  for (const auto& [column, source] : roll) {
    for (int r = 0; r < h - 1; ++r) EXPECT_EQ(Dib(frame, column, r), IdDib(h, source, r)) << column;
    EXPECT_EQ(Dib(frame, column, h - 1), kKey) << "the top row is not rolled";
  }
}

// GlobeMap written out as the rule reads, one pixel at a time, with the roots as written.
Image GlobeMapByTheRule(const Image& picture) {
  const int n_side = ImageWidth(picture), h0 = ImageHeight(picture);
  Image out = ImageCreate(n_side, n_side, 24);
  const double n = n_side - 1, r = n / 2, a = (h0 - 1) / 2.0;
  for (int i = 0; i < n_side; ++i) {
    for (int j = 0; j < n_side; ++j) {
      uint8_t* p = ImageRow24(out, i) + 3 * j;
      p[0] = 0, p[1] = 1, p[2] = 2;
      const double x = j - r, y = i - r;
      if (!(std::sqrt(x * x + y * y) <= r)) continue;
      const double t = x == 0 ? 0 : x / std::sqrt(r * r - y * y);
      const double u = y == 0 ? 0 : y / std::sqrt(r * r - x * x);
      const int v = int(r + r * t), b = int(a + a * u);
      if (0 <= v && v < n && 0 <= b && b < h0 - 1)
        std::memcpy(p, ImageRow24(picture, b) + 3 * v, 3);
    }
  }
  return out;
}

TEST(TransitionGlobe, MapTakesHandWorkedPixels) {
  // 8 x 4: r = 3.5, a = 1.5.
  const Image picture = Picture(8, 4);
  Image map = GlobeMap(picture);
  ASSERT_TRUE(map);
  EXPECT_EQ(ImageWidth(map), 8);
  EXPECT_EQ(ImageHeight(map), 8);
  EXPECT_EQ(Dib(map, 3, 3), IdDib(4, 2, 1));  // x = y = -0.5: t = u = -0.144
  EXPECT_EQ(Dib(map, 6, 4), IdDib(4, 6, 1));  // x = 2.5, y = 0.5
  EXPECT_EQ(Dib(map, 3, 6), IdDib(4, 2, 2));  // x = -0.5, y = 2.5
  EXPECT_EQ(Dib(map, 4, 1), IdDib(4, 4, 0));  // x = 0.5, y = -2.5
  EXPECT_EQ(Dib(map, 0, 3), kKey);            // just outside the disc
  EXPECT_EQ(Dib(map, 3, 7), kKey);
  EXPECT_EQ(Dib(map, 0, 0), kKey);
}

TEST(TransitionGlobe, MapMatchesTheRuleAtOddAndEvenSizes) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {2, 5}, {7, 5}, {8, 4}, {33, 20}, {40, 60}};
  for (const auto& [w, h] : sizes) {
    const Image picture = Picture(w, h);
    EXPECT_TRUE(SameBytes(GlobeMap(picture), GlobeMapByTheRule(picture))) << w << "x" << h;
  }
}

TEST(TransitionGlobe, FrameShrinksTheMapAndCentresIt) {
  // Picture 8 x 4, map 8 x 8 at step 50: two map pixels per frame pixel, k = 2048, i0 = 0,
  // c0 = 2; map columns and rows 0, 2, 4, 6 are shown.
  const Image picture = Picture(8, 4);
  const Image map = MakeImage(8, 8, Other);
  Image frame = GlobeFrame(picture, map, 50);
  ASSERT_TRUE(frame);
  for (int r = 0; r < 4; ++r) {
    for (int x = 0; x < 8; ++x) {
      const bool shown = x >= 2 && x < 6;
      EXPECT_EQ(Dib(frame, x, r), shown ? Dib(map, 2 * (x - 2), 2 * r) : kKey) << x << "," << r;
    }
  }
}

TEST(TransitionGlobe, MapLargerThanThePictureIsClipped) {
  // Step 0 of a picture 4 x 2 with an 8 x 8 map: i0 = -3, c0 = -2, so frame (x, r) shows map
  // (x + 2, r + 3). The walk covers the picture's 4 columns starting 2 left of the frame, so
  // only x < 2 is reached; nothing lands outside the frame.
  const Image picture = Picture(4, 2);
  const Image map = MakeImage(8, 8, Other);
  Image frame = GlobeFrame(picture, map, 0);
  ASSERT_TRUE(frame);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Dib(frame, x, r), x < 2 ? Dib(map, x + 2, r + 3) : kKey) << x << "," << r;
  // At step 100 the globe is gone, instead of an advance divided by zero.
  Image gone = GlobeFrame(picture, map, 100);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Dib(gone, x, r), kKey);
}

// PerspectiveFrame written out as the rule reads, one destination pixel at a time.
Image PerspectiveByTheRule(const Image& picture, int angle, int variant) {
  const int w = ImageWidth(picture), h = ImageHeight(picture);
  Image out = ImageCreate(w, h, 24);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) std::memcpy(ImageRow24(out, r) + 3 * x, "\x00\x01\x02", 3);
  const bool rows = variant >= 2;
  const int64_t H = rows ? h : w, W = rows ? w : h;  // lines, and pixels along a line
  angle = std::max(-899, std::min(899, angle));
  const double pi = std::acos(-1.0);
  const double a = angle * pi / 1800, f = 272 * pi / 1800;
  const int64_t C = int64_t(1024 * std::cos(a)), S = int64_t(1024 * std::sin(a));
  const int64_t T = int64_t(1024 * std::tan(f)), hw = W / 2;
  const int64_t D = H * 1048576 / T;
  const int64_t P1 = (D - H * S) * T / 1024, P2 = (D + H * S) * T / 1024;
  const double Q = double(H * C * H * 1024), R = double(H * hw * 1048576);
  const int64_t a1 = int64_t(Q / P1), a2 = int64_t(Q / P2);
  const int64_t b1 = int64_t(R / P1), b2 = int64_t(R / P2);
  const int64_t K = (b1 - b2) * 1024 / (a1 + a2);
  const int64_t E0 = b1 - (a1 - 1024 * H) * K / 1024;
  const double Z = double(hw * hw) * 16777216.0;
  for (int64_t i = 0; i < H; ++i) {
    const double sf =
        H + (i - H) * double(H) / ((H - i) * std::tan(f) * std::sin(a) + H * std::cos(a));
    if (!(sf > -1 && sf < H)) continue;  // far outside: no pixel would be drawn
    const int64_t s = int64_t(sf);
    if (s < 0 || s >= H - 1) continue;
    const int64_t E = E0 - i * K;
    if (E == 0) continue;
    const int64_t p = int64_t(Z / double(E));
    const int64_t x0 = hw * 16384 - p, xstep = 2 * p / W;
    for (int64_t j = 0; j < W; ++j) {
      const int64_t u = (x0 + j * xstep) >> 14;
      if (!(0 <= u && u < W - 1 && 0 <= s && s < H - 1)) continue;
      const bool mirror = variant == 1 || variant == 3;
      const int64_t di = mirror ? H - 1 - i : i, si = mirror ? H - 1 - s : s;
      // Row form: row di, column j from row si, column u. Column form: column di, row j from
      // column si, row u.
      const int dx = int(rows ? j : di), dr = int(rows ? di : j);
      const int sx = int(rows ? u : si), sr = int(rows ? si : u);
      std::memcpy(ImageRow24(out, dr) + 3 * dx, ImageRow24(picture, sr) + 3 * sx, 3);
    }
  }
  return out;
}

TEST(TransitionPerspective, FlatAngleMapsHandWorkedColumns) {
  // 8 x 4, angle 0, by rows: p = 65520, x0 = 16, xstep = 16380, so the columns read source
  // columns 0 1 2 3 4 4 5 6; source row s = i, and the top row (s = 3) is not drawn.
  const Image picture = Picture(8, 4);
  const int columns[8] = {0, 1, 2, 3, 4, 4, 5, 6};
  Image bottom_edge = PerspectiveFrame(picture, 0, 2);
  Image top_edge = PerspectiveFrame(picture, 0, 3);
  for (int x = 0; x < 8; ++x) {
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Dib(bottom_edge, x, r), IdDib(4, columns[x], r));
    EXPECT_EQ(Dib(bottom_edge, x, 3), kKey);
    for (int r = 1; r < 4; ++r) EXPECT_EQ(Dib(top_edge, x, r), IdDib(4, columns[x], r));
    EXPECT_EQ(Dib(top_edge, x, 0), kKey);
  }
  // By columns the span is exact (x0 = 0, xstep = 16384): column c, row j from (c, j) for
  // c < 7 and j < 3.
  Image left_edge = PerspectiveFrame(picture, 0, 0);
  for (int x = 0; x < 8; ++x)
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(Dib(left_edge, x, r), x < 7 && r < 3 ? IdDib(4, x, r) : kKey) << x << "," << r;
}

TEST(TransitionPerspective, MatchesTheRuleForEveryVariant) {
  const int sizes[][2] = {{8, 4}, {5, 7}, {64, 36}, {2, 2}, {1, 1}, {1, 3}};
  const int angles[] = {-5000, -899, -891, -450, -9, 0, 9, 333, 891, 899, 1200};
  for (const auto& [w, h] : sizes) {
    const Image picture = Picture(w, h);
    for (int angle : angles) {
      for (int variant = 0; variant < 4; ++variant) {
        EXPECT_TRUE(SameBytes(PerspectiveFrame(picture, angle, variant),
                              PerspectiveByTheRule(picture, angle, variant)))
            << w << "x" << h << " angle " << angle << " variant " << variant;
      }
    }
  }
}

TEST(TransitionKeyComposite, OnlyTheExactKeyShowsTheNextPicture) {
  const uint32_t near_keys[] = {0x020101, 0x030100, 0x020000};
  Image frame = MakeImage(4, 2, [&](int x, int y) {
    if (y == 0) return x < 3 ? near_keys[x] : kKey;
    return x == 0 ? kKey : Id(x, y);
  });
  Image next = MakeImage(4, 2, Other);
  Image out = KeyComposite(frame, next);
  ASSERT_TRUE(out);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(out, x, 0), near_keys[x]);
  EXPECT_EQ(PixelAt(out, 3, 0), Other(3, 0));
  EXPECT_EQ(PixelAt(out, 0, 1), Other(0, 1));
  EXPECT_EQ(PixelAt(out, 1, 1), Id(1, 1));
  // A smaller next picture leaves the key colour where it has no pixel.
  Image small = MakeImage(2, 1, Other);  // covers DIB row 0, the lower row on screen
  Image partial = KeyComposite(frame, small);
  EXPECT_EQ(PixelAt(partial, 0, 1), Other(0, 0));
  EXPECT_EQ(PixelAt(partial, 3, 0), kKey);
}

TEST(TransitionLetterbox, OtherAspectRatiosGetKeyColouredBars) {
  test::RecordingShell shell;
  const Image wide = Picture(4, 2), tall = Picture(2, 4);
  Image boxed_wide, boxed_tall;
  ASSERT_EQ(PrepareTransitionPair(&shell, wide, tall, boxed_wide, boxed_tall), 1);
  ASSERT_EQ(ImageWidth(boxed_wide), 4);
  ASSERT_EQ(ImageHeight(boxed_wide), 4);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(PixelAt(boxed_wide, x, 0), kKey);
    EXPECT_EQ(PixelAt(boxed_wide, x, 1), Id(x, 0));
    EXPECT_EQ(PixelAt(boxed_wide, x, 2), Id(x, 1));
    EXPECT_EQ(PixelAt(boxed_wide, x, 3), kKey);
  }
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(PixelAt(boxed_tall, 0, y), kKey);
    EXPECT_EQ(PixelAt(boxed_tall, 1, y), Id(0, y));
    EXPECT_EQ(PixelAt(boxed_tall, 2, y), Id(1, y));
    EXPECT_EQ(PixelAt(boxed_tall, 3, y), kKey);
  }
  // Enlarging repeats pixels, never blends them: 2 x 1 into 4 x 4 becomes 4 x 2 at row 1.
  Image enlarged = LetterboxImage(&shell, MakeImage(2, 1, Id), 4, 4);
  for (int y = 1; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(enlarged, x, y), Id(x / 2, 0));
  EXPECT_TRUE(shell.boxes.empty());
}

TEST(TransitionFrames, TinyPicturesStayInsideTheirPixels) {
  // Sizes where W / 20, W / 2 or H - 1 are 0 or where the map overhangs; run under the
  // sanitizers these show any stray access.
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 2}, {19, 1}, {20, 3}};
  const int steps[] = {-5, 0, 1, 50, 99, 100, 130};
  for (const auto& [w, h] : sizes) {
    const Image picture = Picture(w, h), next = MakeImage(w, h, Other);
    const Image map = GlobeMap(picture);
    ASSERT_TRUE(map);
    for (int step : steps) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " step " << step);
      const Image frames[] = {SlideFrame(picture, step, 1, -1),
                              DissolveFrame(picture, next, step),
                              GlobeFrame(picture, map, step),
                              RollerFrame(picture, step),
                              PerspectiveFrame(picture, step * 9, step & 3),
                              KeyComposite(RollerFrame(picture, step), next)};
      for (const Image& frame : frames) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(ImageWidth(frame), w);
        EXPECT_EQ(ImageHeight(frame), h);
      }
    }
  }
}

TEST(TransitionFrames, TwoCoresGiveTheSameBytesAsOne) {
  // Big enough for the work to be split over the cores.
  const Image current = Picture(400, 300), next = MakeImage(400, 300, Other);
  const Image map = GlobeMap(current);
  auto all = [&] {
    std::vector<Image> out;
    out.push_back(GlobeMap(current));
    out.push_back(SlideFrame(current, 37, -1, 1));
    out.push_back(DissolveFrame(current, next, 37));
    out.push_back(GlobeFrame(current, map, 37));
    out.push_back(RollerFrame(current, 37));
    for (int variant = 0; variant < 4; ++variant)
      out.push_back(PerspectiveFrame(current, 333, variant));
    out.push_back(KeyComposite(out.back(), next));
    return out;
  };
  SetParallelEnabled(false);
  const std::vector<Image> single = all();
  SetParallelEnabled(true);
  const std::vector<Image> split = all();
  for (size_t i = 0; i < single.size(); ++i) EXPECT_TRUE(SameBytes(single[i], split[i])) << i;
}

// ---- The step protocol ---------------------------------------------------------------------

// A clock the test moves and a random source that plays back a list (then zeros).
struct Protocol {
  int64_t now = 1000;
  std::deque<int> numbers;
  std::function<void()> on_clock;  // runs inside the transition when it reads the clock
  Transition transition{[this] {
                          if (on_clock) on_clock();
                          return now;
                        },
                        [this] {
                          if (numbers.empty()) return 0;
                          const int n = numbers.front();
                          numbers.pop_front();
                          return n;
                        }};
  ImagePair current, next;
  test::RecordingShell shell;

  Protocol(int w = 8, int h = 4) {
    current.left = Picture(w, h);
    current.right = Picture(w, h);
    next.left = MakeImage(w, h, Other);
    next.right = MakeImage(w, h, Other);
  }
  TransitionTick TickAt(int64_t ms) {
    now = ms;
    return transition.Tick(current, next, &shell);
  }
};

TEST(TransitionProtocol, RandomNeverRepeatsThePreviousPick) {
  Protocol p;
  p.numbers = {8, 11, 22, 3, 13, 6, 11, 22};  // picks 3, then 3 and 3 again refused, then 1
  p.transition.Start(1);
  EXPECT_EQ(p.transition.pick(), 3);
  EXPECT_EQ(p.transition.effect(), 4);  // Globe
  p.transition.Abandon();
  p.transition.Start(1);
  EXPECT_EQ(p.transition.pick(), 1);
  EXPECT_EQ(p.transition.effect(), 2);  // Perspective
  EXPECT_TRUE(p.numbers.empty());
}

// The random picks of a transition made without a source of its own, for a seed.
std::vector<int> DefaultPicks(uint32_t seed) {
  SeedTransitionRandom(seed);
  Transition transition;
  std::vector<int> picks;
  for (int i = 0; i < 12; ++i) {
    transition.Start(1);
    picks.push_back(transition.pick());
    transition.Abandon();
  }
  return picks;
}

TEST(TransitionProtocol, RandomPicksFollowTheProgramsSeed) {
  // The seed given at start-up decides the sequence: the same seed repeats it, and a run seeded
  // otherwise (each run gets a fresh seed) goes another way.
  EXPECT_EQ(DefaultPicks(7), DefaultPicks(7));
  EXPECT_NE(DefaultPicks(7), DefaultPicks(8));
  EXPECT_NE(FreshTransitionSeed(), FreshTransitionSeed());
}

TEST(TransitionProtocol, StepsFollowTheClockAndStepHundredHandsOver) {
  Protocol p;
  const uint8_t* next_left = p.next.left.header();
  const uint8_t* next_right = p.next.right.header();
  p.numbers = {2};  // Dissolve
  p.transition.Start(1);
  EXPECT_TRUE(p.transition.running());
  EXPECT_EQ(p.TickAt(1257), TransitionTick::kFrame);
  EXPECT_EQ(p.transition.last_step(), 25);
  EXPECT_EQ(p.transition.images_held(), 6u);  // four letterboxed copies and two frames
  EXPECT_TRUE(SameBytes(p.transition.frame_left(), DissolveFrame(p.current.left, p.next.left, 25)));
  EXPECT_EQ(p.TickAt(1999), TransitionTick::kFrame);
  EXPECT_EQ(p.transition.last_step(), 99);
  EXPECT_EQ(p.TickAt(2003), TransitionTick::kFinished);
  EXPECT_FALSE(p.transition.running());
  EXPECT_EQ(p.current.left.header(), next_left);
  EXPECT_EQ(p.current.right.header(), next_right);
  EXPECT_FALSE(p.next.left);
  EXPECT_FALSE(p.next.right);
  EXPECT_EQ(p.transition.images_held(), 0u);
  EXPECT_FALSE(p.transition.frame_left());
  EXPECT_EQ(p.TickAt(2013), TransitionTick::kIdle);
}

TEST(TransitionProtocol, SlideDirectionComesFromTheTypeOrTheRandomNumbers) {
  struct Case {
    int type, r1, r2;
    int dx, dy;
  };
  const Case cases[] = {
      {2, 1, 4, 1, 0},  // both 1 mod 3: right, never still
      {2, 0, 2, -1, 1},  {2, 5, 3, 1, -1}, {12, 0, 0, 1, 0},
      {13, 0, 0, -1, 0}, {14, 0, 0, 0, 1}, {15, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " r1 " << c.r1 << " r2 " << c.r2);
    Protocol p;
    p.numbers = {0, c.r1, c.r2};
    p.transition.Start(c.type);
    ASSERT_EQ(p.TickAt(1500), TransitionTick::kFrame);
    const Image expected = KeyComposite(SlideFrame(p.current.right, 50, c.dx, c.dy), p.next.right);
    EXPECT_TRUE(SameBytes(p.transition.frame_right(), expected));
  }
}

TEST(TransitionProtocol, PerspectiveSignAndVariantComeFromTheRandomNumbers) {
  for (const auto& [r1, r2, angle, variant] :
       {std::tuple{7, 6, 270, 2}, std::tuple{4, 9, -270, 1}}) {
    Protocol p(16, 12);
    p.numbers = {0, r1, r2};
    p.transition.Start(3);
    ASSERT_EQ(p.TickAt(1300), TransitionTick::kFrame);
    const Image expected =
        KeyComposite(PerspectiveFrame(p.current.left, angle, variant), p.next.left);
    EXPECT_TRUE(SameBytes(p.transition.frame_left(), expected)) << r1 << " " << r2;
  }
}

TEST(TransitionProtocol, BarsOfADifferentAspectShowTheNextPicture) {
  // The current picture is wide, the next tall: at step 0 of a slide the current picture's
  // bars (top and bottom rows of the 8 x 8 box) show the next picture.
  Protocol p;
  p.next.left = MakeImage(4, 8, Other);
  p.next.right = MakeImage(4, 8, Other);
  p.numbers = {0, 0, 0};
  p.transition.Start(12);
  ASSERT_EQ(p.TickAt(1000), TransitionTick::kFrame);
  const Image& frame = p.transition.frame_left();
  ASSERT_EQ(ImageWidth(frame), 8);
  ASSERT_EQ(ImageHeight(frame), 8);
  EXPECT_EQ(PixelAt(frame, 3, 0), Other(1, 0));  // next letterboxed at columns 2..5
  EXPECT_EQ(PixelAt(frame, 3, 7), Other(1, 7));
  EXPECT_EQ(PixelAt(frame, 3, 2), Id(3, 0));
  // Where neither picture has pixels, the key colour remains.
  EXPECT_EQ(PixelAt(frame, 0, 0), kKey);
}

TEST(TransitionProtocol, GlobeMapIsBuiltOnceAndRestartsTheClock) {
  Protocol p;
  p.numbers = {3};  // Globe
  p.transition.Start(1);
  TransitionTick inner = TransitionTick::kIdle;
  // The map is built inside the first step; a tick arriving meanwhile is dropped.
  p.on_clock = [&] {
    if (p.transition.busy()) {
      p.on_clock = nullptr;
      p.now = 1400;  // the map took 350 ms
      inner = p.transition.Tick(p.current, p.next, &p.shell);
    }
  };
  EXPECT_EQ(p.TickAt(1050), TransitionTick::kFrame);
  EXPECT_EQ(inner, TransitionTick::kDropped);
  EXPECT_EQ(p.transition.start_ms(), 1400);
  EXPECT_EQ(p.transition.images_held(), 8u);  // letterboxed copies, maps and frames
  EXPECT_EQ(p.TickAt(1410), TransitionTick::kFrame);
  EXPECT_EQ(p.transition.last_step(), 1);
  EXPECT_EQ(p.transition.images_held(), 8u);
}

TEST(TransitionProtocol, FinishHandsOverAndAbandonDoesNot) {
  {
    Protocol p;
    p.transition.Start(6);
    p.TickAt(1200);
    EXPECT_TRUE(p.transition.Finish(p.current, p.next, &p.shell));
    EXPECT_FALSE(p.transition.running());
    EXPECT_EQ(PixelAt(p.current.left, 0, 0), Other(0, 0));
    EXPECT_FALSE(p.next.left);
    EXPECT_EQ(p.transition.images_held(), 0u);
    EXPECT_FALSE(p.transition.Finish(p.current, p.next, &p.shell));
  }
  {
    Protocol p;
    p.transition.Start(6);
    p.TickAt(1200);
    p.transition.Abandon();
    EXPECT_FALSE(p.transition.running());
    EXPECT_EQ(p.transition.images_held(), 0u);
    EXPECT_EQ(PixelAt(p.current.left, 0, 0), Id(0, 0));
    EXPECT_TRUE(p.next.left);
    EXPECT_EQ(p.TickAt(1300), TransitionTick::kIdle);
  }
}

TEST(TransitionProtocol, UnknownTypesDrawNothingButStillHandOver) {
  for (int type : {7, 11, 16}) {
    Protocol p;
    p.transition.Start(type);
    EXPECT_EQ(p.TickAt(1500), TransitionTick::kFrame);
    EXPECT_FALSE(p.transition.frame_left());
    EXPECT_FALSE(p.transition.frame_right());
    EXPECT_EQ(p.TickAt(2500), TransitionTick::kFinished);
    EXPECT_EQ(PixelAt(p.current.right, 1, 1), Other(1, 1));
  }
}

TEST(TransitionProtocol, OnlyAPairWithATypeAndNoPanoramaGetsATransition) {
  ImagePair pair{Picture(2, 2), Picture(2, 2)};
  ImagePair half{Picture(2, 2), Image()};
  EXPECT_TRUE(TransitionWanted(1, 0, pair));
  EXPECT_TRUE(TransitionWanted(15, 0, pair));
  EXPECT_FALSE(TransitionWanted(0, 0, pair));
  EXPECT_FALSE(TransitionWanted(1, 1, pair));
  EXPECT_FALSE(TransitionWanted(1, 0, half));
}

TEST(TransitionProtocol, FramesAreTheEffectOverTheNextPictureOnOneCoreOrTwo) {
  // Every effect's frame pair at step 42, the views side by side on two cores and on one, against
  // the effect's frame laid over the next picture. Some current pixels are the key colour
  // themselves and must show the next picture too.
  const auto current = [](int x, int y) { return (x + y) % 7 == 0 ? kKey : Id(x, y); };
  for (int type : {2, 3, 4, 5, 6}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    for (bool parallel : {false, true}) {
      SetParallelEnabled(parallel);
      Protocol p(400, 300);
      p.current.left = MakeImage(400, 300, current);
      p.numbers = {0, 5, 7};  // r1 5, r2 7: slide right, perspective tilted forward, variant 3
      p.transition.Start(type);
      p.TickAt(1000);
      p.TickAt(1420);
      ASSERT_EQ(p.transition.last_step(), 42);
      const Image& cur = p.current.left;
      const Image& next = p.next.left;
      Image expected;
      switch (type) {
        case 2:
          expected = KeyComposite(SlideFrame(cur, 42, 1, 0), next);
          break;
        case 3:
          expected = KeyComposite(PerspectiveFrame(cur, 378, 3), next);
          break;
        case 4:
          expected = DissolveFrame(cur, next, 42);
          break;
        case 5:
          expected = KeyComposite(GlobeFrame(cur, GlobeMap(cur), 42), next);
          break;
        case 6:
          expected = KeyComposite(RollerFrame(cur, 42), next);
          break;
      }
      EXPECT_TRUE(SameBytes(p.transition.frame_left(), expected)) << parallel;
    }
    SetParallelEnabled(true);
  }
}

}  // namespace
}  // namespace tavora
