/*
 * Checks the anaglyph renderer at three levels: single pixels through AnaglyphRow via Merge, the
 * fixed-point and clamp tables from GetAnaglyphTables, and whole pictures drawn by DrawAnaglyph
 * through Scene. Reference and the helpers above it restate every rule in floating point,
 * independently of the renderer's tables, so random and full-picture outputs can be compared pixel
 * by pixel. Pair sources take two images. Frame sources take one side-by-side image, and the
 * renderer keeps a half-width picture of it in the shared CompositionCache between calls. Remaking
 * and freeing that picture depends on width_mode, geometry_changed and any pair call in between.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/draw.h"
#include "platform/parallel.h"
#include "render_stage.h"
#include "stereo/anaglyph.h"
#include "stereo/presentation.h"
#include "stereo/renderers.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;
using test::PixelAt;

constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF;

// Packs channels as 0xRRGGBB. For example, Rgb24(200, 100, 50) gives 0xC86432, which is kA.
uint32_t Rgb24(int r, int g, int b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// The renderer called directly, with its own state, as the composition entry points call it.
struct Scene : test::RenderStage {
  using RenderStage::RenderStage;
  void Pair(const Image& l, const Image& r) {
    // Zero is DrawAnaglyph's success result, so every composition here must also report success.
    EXPECT_EQ(RenderStage::Pair(&DrawAnaglyph, l, r), 0);
  }
  void Frame(const Image& f) { EXPECT_EQ(RenderStage::Frame(&DrawAnaglyph, f), 0); }
  // Shown 1:1 at the window's top-left corner.
  void OneToOne() {
    // Turns fitting off so the zoom is taken as given. At 100 each source pixel lands on one
    // window pixel, which is what lets the tests read expected colours at fixed coordinates.
    view.fit = 0;
    view.zoom = 100;
  }
  uint32_t At(int x, int y) const { return target.At(x, y); }
  // Counts non-black pixels, which is how the tests measure the shown width, because borders and
  // unreached areas stay black.
  int ColouredInRow(int y) const {
    int n = 0;
    for (int x = 0; x < target.width(); ++x) n += At(x, y) != kBlack;
    return n;
  }
};

Image Solid(int w, int h, uint32_t c) {
  return MakeImage(w, h, [c](int, int) { return c; });
}

// One pixel through one method: a is the first eye, b the second, as 0xRRGGBB.
uint32_t Merge(int method, uint32_t a, uint32_t b) {
  // The rows hold pixels in blue, green, red byte order, so 0xC86432 becomes {50, 100, 200}. Rgb24
  // below reverses this order when reading the result back.
  const uint8_t pa[3] = {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16)};
  const uint8_t pb[3] = {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16)};
  // Seeded with non-zero bytes, so a method that leaves a channel unwritten shows up as a wrong
  // value instead of passing by chance.
  uint8_t out[3] = {1, 2, 3};
  AnaglyphRow(method, out, pa, pb, 1);
  return Rgb24(out[2], out[1], out[0]);
}

// --- An independent statement of the rules, for whole-picture comparisons ---

constexpr double kFactors[21] = {
    306.176,    601.088,    116.736,    467.0464,   512.495616, 180.614144, 44.5138944,
    90.0493312, 1.59261696, 41.0441728, 38.7323904, 16.1371136, 387.559424, 751.24736,
    18.8931072, 15.5812864, 21.0914304, 5.59980544, 73.8843648, 115.672064, 1255.8336};

// Truncates toward zero like the integer tables. For example, Fx(3, 255) = trunc(255 × 467.0464) =
// 119096, the entry checked below.
int Fx(int table, int v) {
  return int(std::trunc(v * kFactors[table]));
}
// Uses floor, not truncation, so negative Dubois sums fall below zero and are clamped to 0. For
// example, a sum of -5000 gives floor(-4.88) = -5, which becomes 0.
int Clamp10(int s) {
  return std::clamp(int(std::floor(s / 1024.0)), 0, 255);
}
// Each channel term is rounded half up, then 16 is added and the result capped at 255. For (200,
// 100, 50): 60 + 59 + 6 + 16 = 141. For black: 16. For white: 76 + 150 + 29 + 16 = 271, capped to
// 255.
int RefY8(int r, int g, int b) {
  return std::min(255, 16 + int(std::floor(0.299 * r + 0.5)) + int(std::floor(0.587 * g + 0.5)) +
                           int(std::floor(0.114 * b + 0.5)));
}
int RefY10(int r, int g, int b) {
  return Clamp10(Fx(0, r) + Fx(1, g) + Fx(2, b));
}

// a is the first eye and b the second. Swapping eyes is the caller's job, so swapped cases call
// this with b and a exchanged.
uint32_t Reference(int method, uint32_t a, uint32_t b) {
  const int ar = a >> 16 & 255, ag = a >> 8 & 255, ab = a & 255;
  const int br = b >> 16 & 255, bg = b >> 8 & 255, bb = b & 255;
  const int ya = RefY8(ar, ag, ab), yb = RefY8(br, bg, bb);
  switch (method) {
    case 9:
      return Rgb24(ya, yb, yb);
    case 10:
      return Rgb24(ya, yb, 0);
    case 11:
      return Rgb24(ya, 0, yb);
    case 12:
      // The two eyes trade places here: the second eye's gray fills red and green, and the first
      // eye's gray fills blue. It also uses the unlifted 10-bit gray, not RefY8.
      return Rgb24(RefY10(br, bg, bb), RefY10(br, bg, bb), RefY10(ar, ag, ab));
    case 13:
      return Rgb24(ar, bg, bb);
    case 14:
      return Rgb24(ya, bg, bb);
    case 15:
      // Each Dubois channel mixes all six inputs, and the subtractions can push a channel below
      // zero. Clamp10 clamps that case.
      return Rgb24(
          Clamp10(Fx(3, ar) + Fx(4, ag) + Fx(5, ab) - Fx(6, br) - Fx(7, bg) - Fx(8, bb)),
          Clamp10(Fx(12, br) + Fx(13, bg) - Fx(14, bb) - Fx(9, ar) - Fx(10, ag) - Fx(11, ab)),
          Clamp10(Fx(20, bb) - Fx(15, ar) - Fx(16, ag) - Fx(17, ab) - Fx(18, br) - Fx(19, bg)));
    case 16:
      return Rgb24(br, bg, ab);
    case 17:
      return Rgb24(br, bg, RefY10(ar, ag, ab));
  }
  // Unreachable for 9..17. Out-of-range methods are tested against Merge, not against this
  // function.
  return 0;
}

// --- Tables ---

TEST(AnaglyphTables, FixedPointEntriesAreTruncatedProducts) {
  // Compares every entry of every coefficient table with Fx, so a change in rounding or table
  // order fails at the first bad entry.
  const AnaglyphTables& t = GetAnaglyphTables();
  for (int c = 0; c < AnaglyphTables::kCoefficientCount; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.fixed[c][i], Fx(c, i)) << c << " " << i;
  EXPECT_EQ(t.fixed[AnaglyphTables::kDuboisRedAr][255], 119096);
  EXPECT_EQ(t.fixed[AnaglyphTables::kDuboisBlueBb][255], 320237);
  EXPECT_EQ(t.fixed[AnaglyphTables::kLumaR][255], 78074);
}

TEST(AnaglyphTables, ClampTables) {
  const AnaglyphTables& t = GetAnaglyphTables();
  // The asserted entries fit the index minus 100, clamped to 0..255: 228 gives 128, and 355
  // already gives 255.
  for (int k : {0, 50, 99, 100}) EXPECT_EQ(t.clamp10[k], 0) << k;
  EXPECT_EQ(t.clamp10[101], 1);
  EXPECT_EQ(t.clamp10[228], 128);
  for (int k : {355, 356, 455}) EXPECT_EQ(t.clamp10[k], 255) << k;
  // clamp8 follows the same pattern with an offset of 30: 46 gives 16, and 285 gives 255.
  EXPECT_EQ(t.clamp8[0], 0);
  EXPECT_EQ(t.clamp8[30], 0);
  EXPECT_EQ(t.clamp8[46], 16);
  EXPECT_EQ(t.clamp8[285], 255);
  EXPECT_EQ(t.clamp8[315], 255);
  // These match RefY8's rounded per-channel terms at 255. For the blue weight at 250, 28.5 rounds
  // half up to 29.
  EXPECT_EQ(t.rw[255], 76);
  EXPECT_EQ(t.gw[255], 150);
  EXPECT_EQ(t.bw[255], 29);
  EXPECT_EQ(t.bw[250], 29);  // 28.5 rounds up
}

TEST(AnaglyphTables, GrayValues) {
  // The 8-bit gray carries the +16 lift, so black becomes 16. The 10-bit gray has no lift.
  EXPECT_EQ(AnaglyphY8(0, 0, 0), 16);  // lifted
  EXPECT_EQ(AnaglyphY8(255, 255, 255), 255);
  EXPECT_EQ(AnaglyphY8(200, 100, 50), 141);
  EXPECT_EQ(AnaglyphY10(0, 0, 0), 0);          // not lifted
  EXPECT_EQ(AnaglyphY10(255, 255, 255), 254);  // 261 118 / 1024: the truncated weights lose a step
  EXPECT_EQ(AnaglyphY10(200, 100, 50), 124);
  // Sweeps one channel across its range with the others tied to it, covering every table index of
  // each weight.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(AnaglyphY8(v, 255 - v, v / 3), RefY8(v, 255 - v, v / 3)) << v;
    EXPECT_EQ(AnaglyphY10(v, 255 - v, v / 3), RefY10(v, 255 - v, v / 3)) << v;
  }
}

// --- Pixel rules ---

TEST(AnaglyphPixels, GrayRedCyanOfBlackAndWhite) {
  // The lift carries through method 9, so a black pair shows as dark gray, not black.
  EXPECT_EQ(Merge(9, kBlack, kBlack), Rgb24(16, 16, 16));
  EXPECT_EQ(Merge(9, kWhite, kWhite), kWhite);
}

TEST(AnaglyphPixels, GrayYellowBlueOfBlackIsBlack) {
  EXPECT_EQ(Merge(12, kBlack, kBlack), kBlack);
  EXPECT_EQ(Merge(12, kWhite, kWhite), Rgb24(254, 254, 254));
}

TEST(AnaglyphPixels, DuboisCases) {
  // Only the first eye's red contributes: 119096 / 1024 floors to 116.
  EXPECT_EQ(Merge(15, Rgb24(255, 0, 0), kBlack), Rgb24(116, 0, 0));
  // The right eye's green and blue sums pass 255 × 1024 and clamp to 255. Red is purely negative
  // and clamps to 0.
  EXPECT_EQ(Merge(15, kBlack, kWhite), Rgb24(0, 255, 255));
  EXPECT_EQ(Merge(15, kWhite, kWhite), Rgb24(254, 255, 255));
  EXPECT_EQ(Merge(15, Rgb24(128, 128, 128), Rgb24(128, 128, 128)), Rgb24(128, 128, 128));
}

// A = (200, 100, 50), B = (30, 60, 90): Y8(A) 141, Y8(B) 70, Y10(A) 124, Y10(B) 54; Dubois red
// 146 808 / 1024, green 42 113 / 1024, blue 98 365 / 1024.
constexpr uint32_t kA = 0xC86432, kB = 0x1E3C5A;
// Method 13, for example, takes the first eye's red and the second eye's green and blue: (200, 60,
// 90) = 0xC83C5A. Method 16 takes both of those from the second eye and blue from the first: (30,
// 60, 50).
constexpr std::array<std::pair<int, uint32_t>, 9> kHandChecked = {{
    {9, 0x8D4646},   // 141, 70, 70
    {10, 0x8D4600},  // 141, 70, 0
    {11, 0x8D0046},  // 141, 0, 70
    {12, 0x36367C},  // 54, 54, 124
    {13, 0xC83C5A},  // 200, 60, 90
    {14, 0x8D3C5A},  // 141, 60, 90
    {15, 0x8F2960},  // 143, 41, 96
    {16, 0x1E3C32},  // 30, 60, 50
    {17, 0x1E3C7C},  // 30, 60, 124
}};

TEST(AnaglyphPixels, EachMethodOnAHandCheckedPixel) {
  // Checks the renderer and the reference against the same hand-worked values, so both sides of
  // the random comparison below are tied to known numbers.
  for (auto [method, expected] : kHandChecked) {
    EXPECT_EQ(Merge(method, kA, kB), expected) << method;
    EXPECT_EQ(Reference(method, kA, kB), expected) << method;
  }
}

TEST(AnaglyphPixels, EveryMethodMatchesTheRulesOnManyPixels) {
  // The fixed seed makes the 20000 pixel pairs the same on every run, so a failure can be
  // reproduced from its printed values.
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    const uint32_t a = random() & 0xFFFFFF, b = random() & 0xFFFFFF;
    for (int method = 9; method <= 17; ++method)
      ASSERT_EQ(Merge(method, a, b), Reference(method, a, b)) << method << " " << a << " " << b;
  }
}

// --- The renderer, pair source ---

TEST(AnaglyphPair, EachMethodComposesTheSmallPair) {
  // Solid pictures make every window pixel equal to one hand-checked result, so position errors
  // cannot hide.
  Image l = Solid(3, 2, kA), r = Solid(3, 2, kB);
  for (auto [method, expected] : kHandChecked) {
    Scene s(3, 2);
    s.OneToOne();
    s.view.stereo_type = method;
    s.Pair(l, r);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(s.At(x, y), expected) << method << " " << x << y;
    // Pair compositions leave the cache empty. The frame tests rely on this when a pair follows a
    // frame.
    EXPECT_FALSE(s.cache.image) << "a pair composition frees its picture";
  }
}

TEST(AnaglyphPair, PixelsKeepTheirPlaces) {
  // Position-dependent values in both views catch rows or columns that are shifted, flipped or
  // mismatched between the eyes.
  Image l = MakeImage(5, 4, [](int x, int y) { return Rgb24(40 * x + 10, 50 * y, 7); });
  Image r = MakeImage(5, 4, [](int x, int y) { return Rgb24(3, 30 * x, 60 * y + 5); });
  for (int method = 9; method <= 17; ++method) {
    Scene s(5, 4);
    s.OneToOne();
    s.view.stereo_type = method;
    s.Pair(l, r);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        ASSERT_EQ(s.At(x, y), Reference(method, PixelAt(l, x, y), PixelAt(r, x, y)))
            << method << " " << x << "," << y;
  }
}

TEST(AnaglyphPair, SwapExchangesTheEyes) {
  Image l = Solid(2, 2, kA), r = Solid(2, 2, kB);
  for (int method = 9; method <= 17; ++method) {
    Scene s(2, 2);
    s.OneToOne();
    s.view.stereo_type = method;
    // With swap set, the right view is passed as the first eye. Each method should therefore equal
    // Merge with its arguments exchanged.
    s.view.swap = 1;
    s.Pair(l, r);
    EXPECT_EQ(s.At(1, 1), Merge(method, kB, kA)) << method;
  }
  // Colour anaglyph swapped: red from the right view, green and blue from the left.
  Scene s(2, 2);
  s.OneToOne();
  s.view.stereo_type = 13;
  s.view.swap = 1;
  s.Pair(l, r);
  // Red 30 comes from kB and green and blue from kA, the mirror image of 0xC83C5A.
  EXPECT_EQ(s.At(0, 0), Rgb24(30, 100, 50));
}

TEST(AnaglyphPair, FitUsesThePictureWidthAndBordersAreBlack) {
  Image l = Solid(100, 100, kA), r = Solid(100, 100, kB);
  Scene s(200, 100);
  // The target is painted white first, so the black columns found below prove the renderer painted
  // the borders itself.
  FillRect(s.target, 0, 0, 200, 100, MakeRgb(255, 255, 255));
  s.view.stereo_type = 13;
  s.Pair(l, r);
  // Fitting a 100 × 100 picture into a 100-high window gives zoom 100, centred on columns 50 to
  // 149. The geometry flag is cleared once the layout is applied.
  EXPECT_EQ(s.view.zoom, 100);
  EXPECT_EQ(s.view.geometry_changed, 0);
  EXPECT_EQ(s.At(49, 50), kBlack);
  EXPECT_EQ(s.At(50, 50), 0xC83C5Au);
  EXPECT_EQ(s.At(149, 50), 0xC83C5Au);
  EXPECT_EQ(s.At(150, 50), kBlack);

  // Double width: the fit still compares the picture's own width, the shown width doubles and
  // runs past the window.
  Scene d(150, 100);
  // Width mode 5 doubles the shown width, but the fit still measures 100 columns. The 200 shown
  // columns then overrun the 150-wide window, and all 150 are coloured.
  d.view.stereo_type = 13;
  d.view.width_mode = 5;
  d.Pair(l, r);
  EXPECT_EQ(d.view.zoom, 100);
  EXPECT_EQ(d.ColouredInRow(50), 150);

  Scene h(200, 100);
  h.view.stereo_type = 13;
  // Mode 6 halves the shown width to 50 columns, centred at 75 to 124 in the 200-wide window.
  h.view.width_mode = 6;
  h.Pair(l, r);
  EXPECT_EQ(h.ColouredInRow(50), 50);
  EXPECT_EQ(h.At(75, 50), 0xC83C5Au);
}

TEST(AnaglyphPair, ScaledByTheZoom) {
  Image l = Solid(10, 10, kA), r = Solid(10, 10, kB);
  Scene s(100, 100);
  s.view.fit = 0;
  s.view.zoom = 250;
  s.view.stereo_type = 16;
  s.Pair(l, r);
  // At 250 %, 10 columns become 25, centred from (100 - 25) / 2 = 37 to 61. Column 36 is therefore
  // border.
  EXPECT_EQ(s.ColouredInRow(50), 25);
  EXPECT_EQ(s.At(37, 37), 0x1E3C32u);
  EXPECT_EQ(s.At(36, 50), kBlack);
}

TEST(AnaglyphPair, PanoramaScrollsTheComposedPictureOverTheWholeWidth) {
  // The left view's red is its column, the right view's blue is 7: colour anaglyph keeps both.
  Image l = MakeImage(300, 50, [](int x, int) { return Rgb24(x & 255, 0, 0); });
  // The left view carries the column number in red and the right view a constant blue of 7, so
  // colour anaglyph output shows which source column reached each window column.
  Image r = Solid(300, 50, Rgb24(0, 0, 7));
  Scene s(200, 100);
  s.OneToOne();
  s.view.stereo_type = 13;
  s.view.panorama_scroll = 1;
  // At this picture and window size, 10000 ms puts column 150 at the window's left edge. Columns
  // 150 to 299 fill window columns 0 to 149.
  s.view.panorama_elapsed_ms = 10000;  // half a turn: column 150
  s.Pair(l, r);
  EXPECT_EQ(s.At(0, 0), Rgb24(150, 0, 7));
  EXPECT_EQ(s.At(149, 49), Rgb24(299 & 255, 0, 7));
  EXPECT_EQ(s.At(150, 0), Rgb24(0, 0, 7));  // continues from the picture's start
  EXPECT_EQ(s.At(199, 0), Rgb24(49, 0, 7));
  EXPECT_EQ(s.At(0, 50), kBlack);
  EXPECT_FALSE(s.cache.image);

  // Back and forth: 0.36 pixel a millisecond over 300 - 200 columns of room.
  s.view.panorama_scroll = 2;
  // 0.36 × 100 ms = 36. The 200 visible columns then cover source 36 to 235, as the next checks
  // show.
  s.view.panorama_elapsed_ms = 100;  // column 36
  s.Pair(l, r);
  EXPECT_EQ(s.At(0, 10), Rgb24(36, 0, 7));
  EXPECT_EQ(s.At(199, 10), Rgb24(235, 0, 7));
}

// --- The renderer, frame source ---

// A frame of width w: the left view kA, the right view kB.
Image HalvesFrame(int w, int h) {
  // Integer division puts the extra column of an odd width, such as 5, into the right half.
  return MakeImage(w, h, [w](int x, int) { return x < w / 2 ? kA : kB; });
}

TEST(AnaglyphFrame, HalvesOfEachRowAreTheEyes) {
  Image frame = HalvesFrame(8, 3);
  for (auto [method, expected] : kHandChecked) {
    Scene s(4, 3);
    s.OneToOne();
    s.view.stereo_type = method;
    // The frame is 8 wide, so each eye is 4 columns, matching the 4-wide window at zoom 100.
    s.Frame(frame);
    EXPECT_EQ(s.At(0, 0), expected) << method;
    EXPECT_EQ(s.At(3, 2), expected) << method;
    ASSERT_TRUE(s.cache.image);
    // The kept picture holds one eye's width, not the whole frame's.
    EXPECT_EQ(ImageWidth(s.cache.image), 4);

    // Swapping reuses the same cache, so the second call also checks that a kept picture honours
    // the new swap.
    s.view.swap = 1;
    s.Frame(frame);
    EXPECT_EQ(s.At(2, 1), Merge(method, kB, kA)) << method;
  }
}

TEST(AnaglyphFrame, RightViewStartsHalfWayThroughTheRowBytes) {
  // Width 6: the right view starts at byte 9, pixel 3. Columns are coded in the red byte.
  Image frame = MakeImage(6, 2, [](int x, int y) { return Rgb24(10 * x + y, 0, 20 * x + 1); });
  // 6 pixels at 3 bytes each make 18 bytes a row, so the right half begins at byte 9, which is
  // pixel 3. The red byte then identifies the left column and the blue byte the right column.
  Scene s(3, 2);
  s.OneToOne();
  s.view.stereo_type = 13;  // red from the left view, green and blue from the right
  s.Frame(frame);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(s.At(x, y), Rgb24(10 * x + y, 0, 20 * (x + 3) + 1)) << x << "," << y;
}

TEST(AnaglyphFrame, DoubleWidthKeepsTheHalfWidthPicture) {
  Image frame = HalvesFrame(8, 4);
  struct Case {
    int mode, shown;
  } cases[] = {{0, 4}, {5, 8}, {6, 2}};
  for (const Case& c : cases) {
    Scene s(100, 50);
    s.OneToOne();
    s.view.stereo_type = 13;
    s.view.width_mode = c.mode;
    s.Frame(frame);
    ASSERT_TRUE(s.cache.image);
    // The cached picture stays 4 × 4 in every mode. Only the drawn width changes: 4, 8 or 2
    // columns.
    EXPECT_EQ(ImageWidth(s.cache.image), 4) << c.mode;
    EXPECT_EQ(ImageHeight(s.cache.image), 4) << c.mode;
    EXPECT_EQ(s.cache.width_mode, c.mode);
    EXPECT_EQ(s.ColouredInRow(24), c.shown) << c.mode;
  }
  // The fit compares the shown width: 8 x 4 at double width in 100 x 50 fits at 1250 %.
  Scene f(100, 50);
  f.view.stereo_type = 13;
  f.view.width_mode = 5;
  f.Frame(frame);
  // 100 / 8 and 50 / 4 both give 12.5, so 1250 % fills the window exactly. Measuring the unshown
  // width of 4 would have given a larger zoom.
  EXPECT_EQ(f.view.zoom, 1250);
  EXPECT_EQ(f.ColouredInRow(24), 100);
}

TEST(AnaglyphFrame, PictureIsKeptBetweenFramesAndRemadeWhenTheWidthModeChanges) {
  Scene s(4, 3);
  s.OneToOne();
  s.view.stereo_type = 13;
  // Set beforehand to show that a frame composition clears the help flag as well as the geometry
  // flag.
  s.view.help_changed = 1;
  Image first = HalvesFrame(8, 3);
  s.Frame(first);
  EXPECT_EQ(s.view.geometry_changed, 0);
  EXPECT_EQ(s.view.help_changed, 0);
  ASSERT_TRUE(s.cache.image);
  // The header pointer identifies the kept picture. An unchanged address below means it was
  // reused, not reallocated.
  const uint8_t* kept = s.cache.image.header();

  // The next frame reuses the picture and shows the new pixels.
  Image second = MakeImage(8, 3, [](int x, int) { return x < 4 ? kB : kA; });
  s.Frame(second);
  // Same buffer, new content: pixel (1, 1) now comes from kB on the left and kA on the right.
  EXPECT_EQ(s.cache.image.header(), kept);
  EXPECT_EQ(s.At(1, 1), Merge(13, kB, kA));

  // Help toggled alone: borders painted, picture kept.
  s.view.help_changed = 1;
  s.Frame(second);
  EXPECT_EQ(s.cache.image.header(), kept);
  EXPECT_EQ(s.view.help_changed, 0);

  // A new width mode remakes the picture and records the mode in the cache. The next check
  // compares against this new address.
  s.view.width_mode = 5;
  s.Frame(second);
  EXPECT_NE(s.cache.image.header(), kept);
  EXPECT_EQ(s.cache.width_mode, 5);
  kept = s.cache.image.header();

  // A geometry change also remakes the picture, even with the mode unchanged.
  s.view.geometry_changed = 1;
  s.Frame(second);
  EXPECT_NE(s.cache.image.header(), kept);
  EXPECT_EQ(s.view.geometry_changed, 0);

  // A pair composition replaces the kept picture and frees it.
  Image l = Solid(4, 3, kA), r = Solid(4, 3, kB);
  s.Pair(l, r);
  EXPECT_FALSE(s.cache.image);
  // A width_mode of -1 in the cache marks that no frame picture is kept.
  EXPECT_EQ(s.cache.width_mode, -1);
}

// --- Threads and hostile input ---

TEST(AnaglyphParallel, SplitWorkGivesTheSamePixels) {
  std::mt19937 random(11);
  auto noise = [&random](int, int) { return uint32_t(random() & 0xFFFFFF); };
  // Both lambdas share one generator, so the left, right and frame images all differ from one
  // another.
  Image l = MakeImage(640, 480, noise), r = MakeImage(640, 480, noise);
  Image frame = MakeImage(1280, 480, noise);
  for (int method = 9; method <= 17; ++method) {
    for (int frame_source = 0; frame_source < 2; ++frame_source) {
      Surface results[2];
      for (int parallel = 0; parallel < 2; ++parallel) {
        // The same scene is rendered once with parallel work turned off and once with it on. The
        // two surfaces are then compared byte for byte over 640 pixels of 4 bytes a row.
        SetParallelEnabled(parallel == 1);
        Scene s(640, 480);
        s.OneToOne();
        s.view.stereo_type = method;
        if (frame_source)
          s.Frame(frame);
        else
          s.Pair(l, r);
        results[parallel] = std::move(s.target);
      }
      // Turned back on after each pair of runs, so tests after this one see parallel work enabled.
      SetParallelEnabled(true);
      for (int y = 0; y < 480; ++y)
        ASSERT_EQ(std::memcmp(results[0].Row(y), results[1].Row(y), 640 * 4), 0)
            << method << " frame " << frame_source << " row " << y;
    }
  }
}

TEST(AnaglyphHostile, ASmallerRightViewReadsAsBlackBeyondItsEdge) {
  // Colour anaglyph takes red from the 4 × 4 left view and green and blue from the 2 × 2 right
  // view. This makes it visible where the smaller view's pixels land.
  Image l = Solid(4, 4, Rgb24(200, 0, 0)), r = Solid(2, 2, Rgb24(0, 60, 90));
  Scene s(4, 4);
  s.OneToOne();
  s.view.stereo_type = 13;
  s.Pair(l, r);
  // Window rows 2 and 3, columns 0 and 1, take the right view's colour. Everywhere else the right
  // view reads as black, leaving only the left view's red.
  EXPECT_EQ(s.At(0, 3), Rgb24(200, 60, 90));  // the right view's rows are at the bottom
  EXPECT_EQ(s.At(1, 2), Rgb24(200, 60, 90));
  EXPECT_EQ(s.At(2, 3), Rgb24(200, 0, 0));
  EXPECT_EQ(s.At(0, 0), Rgb24(200, 0, 0));
}

TEST(AnaglyphHostile, OddSizesZoomsAndModesStayInsideBuffers) {
  Image tiny = Solid(1, 1, kA);
  Image wide = Solid(7, 3, kB);
  Image odd = HalvesFrame(5, 2);
  Image paletted = ImageCreate(4, 4, 8);
  for (int method = 9; method <= 17; ++method) {
    // These checks have no expectations. The test passes when every combination of method, zoom,
    // width mode, scroll, swap, window size and source shape returns without crashing.
    for (int zoom : {-50, 0, 1, 2000}) {
      for (int mode : {0, 5, 6, 3}) {
        for (int scroll : {0, 1, 2}) {
          for (int swap : {0, 1}) {
            for (auto [aw, ah] : {std::pair{1, 1}, std::pair{33, 17}}) {
              Scene s(aw, ah);
              s.view.stereo_type = method;
              // A zoom of 0 is paired with fitting, so the fit is tried on the same odd sizes.
              // Negative and extreme zooms are drawn unfitted.
              s.view.fit = zoom == 0 ? 1 : 0;
              s.view.zoom = zoom;
              s.view.width_mode = mode;
              s.view.panorama_scroll = scroll;
              s.view.panorama_elapsed_ms = 12345;
              s.view.swap = swap;
              s.view.help_on = 1;
              // Mismatched sizes and an 8-bit picture are fed as either eye, and the frame calls
              // run against whatever picture the pair calls left in the cache.
              s.Pair(tiny, wide);
              s.Pair(wide, tiny);
              s.Pair(paletted, wide);
              s.Pair(wide, paletted);
              s.Frame(wide);
              s.Frame(tiny);
              s.Frame(odd);
              s.Frame(paletted);
            }
          }
        }
      }
    }
  }
}

TEST(AnaglyphHostile, MethodsOutsideTheRangeComposeAsGrayRedCyan) {
  // Both a value below the range and one above it merge exactly like method 9.
  EXPECT_EQ(Merge(3, kA, kB), Merge(9, kA, kB));
  EXPECT_EQ(Merge(99, kA, kB), Merge(9, kA, kB));
}

}  // namespace
}  // namespace tavora
