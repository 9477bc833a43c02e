#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/parallel.h"
#include "render_stage.h"
#include "stereo/iz3d.h"
#include "stereo/renderers.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// Codes of one table cell, channel order blue, green, red.
using Bgr = std::array<int, 3>;

Bgr Rear(int p, int q) {
  Bgr c;
  for (int k = 0; k < 3; ++k) c[k] = kIz3dTable[Iz3dRearOffset(p, q, k)];
  return c;
}

Bgr Front(int p, int q) {
  Bgr c;
  for (int k = 0; k < 3; ++k) c[k] = kIz3dTable[Iz3dRearOffset(p, q, k) + kIz3dFrontDistance];
  return c;
}

struct Scene : test::RenderStage {
  using RenderStage::RenderStage;
  void Pair(const Image& l, const Image& r) { ASSERT_EQ(RenderStage::Pair(&DrawIz3d, l, r), 0); }
  void Frame(const Image& f) { ASSERT_EQ(RenderStage::Frame(&DrawIz3d, f), 0); }
};

Image Solid(int w, int h, uint32_t c) {
  return MakeImage(w, h, [c](int, int) { return c; });
}

// A row of pixels, one per listed colour.
Image Strip(std::vector<uint32_t> colours) {
  return MakeImage(int(colours.size()), 1, [colours](int x, int) { return colours[x]; });
}

uint32_t Gray(int v) {
  return MakeRgb(v, v, v);
}

TEST(Iz3dTable, FixedEntriesComeOutExactly) {
  for (int v = 1; v < 256; ++v) {
    EXPECT_EQ(Rear(v, v), (Bgr{v, v, v})) << v;
    EXPECT_EQ(Front(v, v), (Bgr{170, 170, 170})) << v;
  }
  struct Case {
    int p, q;
    Bgr rear, front;
  };
  for (const Case& c :
       {Case{255, 0, {151, 168, 167}, {1, 1, 1}}, Case{0, 255, {163, 170, 171}, {254, 254, 254}},
        Case{0, 0, {1, 1, 1}, {163, 170, 171}}}) {
    EXPECT_EQ(Rear(c.p, c.q), c.rear) << c.p << "," << c.q;
    EXPECT_EQ(Front(c.p, c.q), c.front) << c.p << "," << c.q;
  }
  // The layout itself: row 255 - q, rear column p, front column 256 + p.
  EXPECT_EQ(kIz3dTable[(255 * 512 + 0) * 3], 1);
  EXPECT_EQ(kIz3dTable[(255 * 512 + 256) * 3], 163);
  EXPECT_EQ(kIz3dTable[(255 * 512 + 255) * 3 + 0], 151);  // q = 0, p = 255, blue
  EXPECT_EQ(kIz3dTable[(0 * 512 + 0) * 3 + 2], 171);      // q = 255, p = 0, red
}

// More light for either eye never darkens the rear; more for the column eye never moves the
// front towards the row eye, more for the row eye never away from it.
TEST(Iz3dTable, RespondsMonotonicallyToEachEye) {
  int faults = 0;
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 256; ++a)
      for (int b = 1; b < 256; ++b) {
        const auto rear = [k](int p, int q) { return kIz3dTable[Iz3dRearOffset(p, q, k)]; };
        const auto front = [k](int p, int q) {
          return kIz3dTable[Iz3dRearOffset(p, q, k) + kIz3dFrontDistance];
        };
        faults += rear(b, a) < rear(b - 1, a);
        faults += rear(a, b) < rear(a, b - 1);
        if (a != 0 || b != 1) {  // the unlit cell holds the front's rest codes
          faults += front(b, a) > front(b - 1, a);
          faults += front(a, b) < front(a, b - 1);
        }
      }
  EXPECT_EQ(faults, 0);
}

TEST(Iz3dLight, LinearScaleAndItsInverse) {
  EXPECT_EQ(Iz3dLinear(0), 0);
  EXPECT_EQ(Iz3dLinear(255), 32640);
  EXPECT_EQ(Iz3dLinear(1), 0);
  EXPECT_EQ(Iz3dLinear(163) + Iz3dLinear(170) + Iz3dLinear(171), 39122);
  EXPECT_EQ(Iz3dCode(0), 0);
  EXPECT_EQ(Iz3dCode(32640), 255);
  EXPECT_EQ(Iz3dCode(13040), 168);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(Iz3dCode(Iz3dLinear(v)), v == 1 ? 0 : v) << v;
}

// Equal views: the rear is the picture, the front an even split (170); a black pixel carries no
// light and takes the front of the unlit cell (168), its rear the raw table byte 1 (so does each
// zero channel of a pure colour).
TEST(Iz3dRender, EqualViewsShowThePictureAndAnEvenSplit) {
  const Image view = Strip({kWhite, 0x3080C0, kBlack, 0x00FF00});
  Scene s(80, 40);
  s.Pair(view, view);
  // View 4 x 1 in a 40 x 40 half: zoom 1000, 40 x 10 at (0, 15); each pixel 10 wide.
  EXPECT_EQ(s.view.zoom, 1000);
  const std::array<uint32_t, 4> rear{kWhite, 0x3080C0, 0x010101, 0x01FF01};
  const std::array<uint32_t, 4> front{Gray(170), Gray(170), Gray(168), Gray(170)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.At(10 * i + 5, 20), rear[i]) << i;
    EXPECT_EQ(s.At(40 + 10 * i + 5, 20), front[i]) << i;
  }
  EXPECT_EQ(s.At(5, 14), kBlack);
  EXPECT_EQ(s.At(45, 24), Gray(170));
  EXPECT_EQ(s.At(45, 25), kBlack);
}

// Views (left, right) per pixel: (white, black), (black, black), (white, white). The column eye
// is the left view, or the right one when swapped; only an unswapped pair shows the table's own
// rear byte, the rest go through linear light (byte 1 becoming 0); a frame rounds the unlit
// front to nearest.
TEST(Iz3dRender, PairAndFrameSourcesWithAndWithoutSwap) {
  const Image left = Strip({kWhite, kBlack, kWhite}), right = Strip({kBlack, kBlack, kWhite});
  const Image frame = Strip({kWhite, kBlack, kWhite, kBlack, kBlack, kWhite});
  const uint32_t column_lit = 0xA7A897, row_lit = 0xABAAA3;  // 167,168,151 and 171,170,163
  struct Case {
    bool frame;
    int swap;
    std::array<uint32_t, 3> rear, front;
  };
  const Case cases[] = {
      {false, 0, {column_lit, 0x010101, kWhite}, {kBlack, Gray(168), Gray(170)}},
      {false, 1, {row_lit, kBlack, kWhite}, {Gray(254), Gray(168), Gray(170)}},
      {true, 0, {column_lit, kBlack, kWhite}, {kBlack, Gray(168), Gray(170)}},
      {true, 1, {row_lit, kBlack, kWhite}, {Gray(254), Gray(168), Gray(170)}},
  };
  for (const Case& c : cases) {
    Scene s(60, 30);  // 3 x 1 views in a 30 x 30 half: 30 x 10 at (0, 10)
    s.view.swap = c.swap;
    if (c.frame)
      s.Frame(frame);
    else
      s.Pair(left, right);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.At(10 * i + 5, 15), c.rear[i]) << c.frame << c.swap << i;
      EXPECT_EQ(s.At(30 + 10 * i + 5, 15), c.front[i]) << c.frame << c.swap << i;
    }
  }
  EXPECT_EQ(Iz3dCode((2 * 39122 + 3) / 6), 168);  // the frame's rounded unlit front
}

// Pair 800 x 600 or frame 1600 x 600 in 1000 x 500: each half 500 wide.
TEST(Iz3dRender, FitsEachHalfAndLowersTheZoom) {
  struct Case {
    bool frame;
    int width_mode, fit, zoom;
    int want_zoom, x, y, w, h;
  };
  const Case cases[] = {
      {false, 0, 1, 0, 62, 2, 64, 496, 372},  {false, 0, 0, 2000, 62, 2, 64, 496, 372},
      {false, 0, 0, 0, 62, 2, 64, 496, 372},  {false, 0, 0, 30, 30, 130, 160, 240, 180},
      {false, 5, 1, 0, 31, 2, 157, 496, 186}, {false, 6, 1, 0, 83, 84, 1, 332, 498},
      {true, 0, 1, 0, 62, 2, 64, 496, 372},   {true, 5, 1, 0, 31, 2, 157, 496, 186},
      {true, 6, 1, 0, 83, 84, 1, 332, 498},   {true, 0, 0, 2000, 62, 2, 64, 496, 372},
  };
  const Image view = Solid(800, 600, 0x808080), frame = Solid(1600, 600, 0x808080);
  for (const Case& c : cases) {
    Scene s(1000, 500);
    s.view.width_mode = c.width_mode;
    s.view.fit = c.fit;
    s.view.zoom = c.zoom;
    if (c.frame)
      s.Frame(frame);
    else
      s.Pair(view, view);
    const std::string at =
        std::to_string(c.frame) + "/" + std::to_string(c.width_mode) + "/" + std::to_string(c.zoom);
    EXPECT_EQ(s.view.zoom, c.want_zoom) << at;
    EXPECT_EQ(s.view.geometry_changed, 0) << at;
    for (int half : {0, 500}) {
      const uint32_t inside = half == 0 ? 0x808080 : Gray(170);
      EXPECT_EQ(s.At(half + c.x, c.y), inside) << at;
      EXPECT_EQ(s.At(half + c.x + c.w - 1, c.y + c.h - 1), inside) << at;
      EXPECT_EQ(s.At(half + c.x - 1, c.y), kBlack) << at;
      EXPECT_EQ(s.At(half + c.x, c.y - 1), kBlack) << at;
      EXPECT_EQ(s.At(half + c.x + c.w, c.y + c.h - 1), kBlack) << at;
    }
  }
}

TEST(Iz3dRender, BordersOnlyWhenAFlagAsksAndTheOddColumnWithThem) {
  const Image view = Solid(100, 100, 0x808080);
  Scene s(201, 100);
  FillRect(s.target, 0, 0, 201, 100, MakeRgb(1, 2, 3));
  s.view.geometry_changed = 0;
  s.Pair(view, view);
  EXPECT_EQ(s.At(200, 50), MakeRgb(1, 2, 3));
  s.view.help_changed = 1;
  s.Pair(view, view);
  EXPECT_EQ(s.At(200, 50), kBlack);
  EXPECT_EQ(s.view.help_changed, 0);
}

TEST(Iz3dRender, SplittingRowsOverCoresChangesNothing) {
  const auto colour = [](int x, int y) {
    return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF;
  };
  const Image l = MakeImage(640, 480, colour);
  const Image r = MakeImage(640, 480, [&](int x, int y) { return colour(x + 3, y); });
  const Image frame = MakeImage(1280, 480, colour);
  for (bool use_frame : {false, true}) {
    for (int swap : {0, 1}) {
      Scene single(1280, 480), split(1280, 480);
      single.view.swap = split.view.swap = swap;
      SetParallelEnabled(false);
      use_frame ? single.Frame(frame) : single.Pair(l, r);
      SetParallelEnabled(true);
      use_frame ? split.Frame(frame) : split.Pair(l, r);
      EXPECT_TRUE(single.Same(split)) << use_frame << swap;
    }
  }
}

// Sizes that must neither crash nor read or write outside a buffer.
TEST(Iz3dRender, HostileSizes) {
  const Image big = Solid(100, 100, kWhite), one = Solid(1, 1, kWhite);
  {
    Scene s(1, 1);
    s.Pair(big, big);
    s.Frame(big);
  }
  {
    Scene s(300, 200);
    s.Pair(one, one);
    EXPECT_EQ(s.At(75, 100), kWhite);
    EXPECT_EQ(s.At(225, 100), Gray(170));
  }
  for (int zoom : {1, 2000}) {
    Scene s(300, 200);
    s.view.fit = 0;
    s.view.zoom = zoom;
    s.Pair(big, big);
    EXPECT_EQ(s.view.zoom, zoom == 1 ? 1 : 150);
  }
  {
    // Frame width 7: views of 3 pixels, the right one from pixel 3; the last column is left out.
    const Image frame = Strip({kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, 0x123456});
    Scene s(60, 30);
    s.Frame(frame);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.At(10 * i + 5, 15), 0xA7A897u) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.At(30 + 10 * i + 5, 15), kBlack) << i;
  }
  {
    Scene s(60, 30);
    s.Frame(one);  // views of no width: nothing composed
  }
  {
    // A right picture smaller than the left: what it lacks is black.
    const Image small = Solid(1, 1, kWhite), wide = Solid(2, 2, kWhite);
    Scene s(40, 20);  // 2 x 2 views in a 20 x 20 half: 20 x 20, each pixel 10 x 10
    s.Pair(wide, small);
    EXPECT_EQ(s.At(5, 15), kWhite);      // bottom-left: both eyes white
    EXPECT_EQ(s.At(15, 15), 0xA7A897u);  // bottom-right: the right eye has no such pixel
    EXPECT_EQ(s.At(5, 5), 0xA7A897u);
  }
}

}  // namespace
}  // namespace tavora
