/*
 * Drives the full presentation entry points, PresentPair and PresentFrame, for the non-anaglyph
 * layouts: side by side, above and below with their mirrored variants, single view, two-source
 * output, and fallbacks. Each Scene owns the view state, picture state, Presentation and target
 * that these entry points read and update, so results such as the fitted zoom or a reset
 * stereo_type can be checked on the view afterwards. Solid or marked pictures let each test
 * identify the view, orientation and placement by reading the colour at chosen window coordinates.
 * The panorama offset function and the border painter are also tested directly.
 */
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "stereo/panorama.h"
#include "stereo/presentation.h"
#include "stereo/renderers.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                   kBlack = 0;

// Starts with geometry_changed set, so the first composition computes the layout, as it would
// after opening a window.
struct Scene {
  ViewState view;
  PictureState picture;
  Presentation presentation;
  Surface target;

  Scene(int w, int h) : target(Surface::Create(w, h)) { view.geometry_changed = 1; }
  int Pair(const Image& l, const Image& r) {
    // Passes the images by address. The missing-image test calls PresentPair directly with null
    // and empty images.
    return PresentPair(presentation, target, view, picture, &l, &r);
  }
  int Frame(const Image& f) { return PresentFrame(presentation, target, view, picture, &f); }
  uint32_t At(int x, int y) const { return target.At(x, y); }
};

Image Solid(int w, int h, uint32_t c) {
  return MakeImage(w, h, [c](int, int) { return c; });
}

// Marks the leftmost column so mirroring shows.
Image Marked(int w, int h, uint32_t body, uint32_t edge) {
  // Only column 0 has the edge colour. A mirrored view shows that colour in its last column
  // instead.
  return MakeImage(w, h, [=](int x, int) { return x == 0 ? edge : body; });
}

TEST(Composition, SideBySideFitsPairIntoHalves) {
  Scene s(1000, 500);
  Image l = Solid(800, 600, kRed), r = Solid(800, 600, kGreen);
  ASSERT_EQ(s.Pair(l, r), 0);
  // Each half is 500 × 500. The fit is min(500 / 800, 500 / 600) = 0.625, shown as 62, giving 496
  // × 372 placed at x0 = (500 - 496) / 2 = 2 and y = (500 - 372) / 2 = 64.
  EXPECT_EQ(s.view.zoom, 62);  // destW 496, destH 372, x0 2, y 64
  EXPECT_EQ(s.At(2, 64), kRed);
  EXPECT_EQ(s.At(497, 435), kRed);
  EXPECT_EQ(s.At(1, 64), kBlack);
  EXPECT_EQ(s.At(498, 64), kBlack);
  EXPECT_EQ(s.At(2, 63), kBlack);
  EXPECT_EQ(s.At(2, 436), kBlack);
  // The right half starts at 500, so the right view begins at 500 + 2 = 502.
  EXPECT_EQ(s.At(502, 64), kGreen);
  EXPECT_EQ(s.At(997, 435), kGreen);
  EXPECT_EQ(s.At(998, 435), kBlack);
}

TEST(Composition, UnknownMethodsFallBackToSideBySide) {
  for (int code : {8, 25, 26, 99, -1}) {
    Scene s(200, 100);
    s.view.stereo_type = code;
    Image l = Solid(100, 100, kRed), r = Solid(100, 100, kGreen);
    s.Pair(l, r);
    // Besides drawing side by side, the fallback writes 0 back into the view's stereo_type.
    EXPECT_EQ(s.view.stereo_type, 0) << code;
    EXPECT_EQ(s.At(50, 50), kRed) << code;
    EXPECT_EQ(s.At(150, 50), kGreen) << code;
  }
}

TEST(Composition, ThreeDOutputWithoutItsWindowShowsOneEyeLikeSingleView) {
  Image l = Solid(100, 100, kRed), r = Solid(100, 100, kGreen);
  Scene a(300, 100), b(300, 100);
  a.view.stereo_type = 22;
  b.view.stereo_type = 24;
  a.Pair(l, r);
  b.Pair(l, r);
  // Codes 22 and 24 draw the same pixels: the left view alone, 100 wide, centred on columns 100 to
  // 199.
  for (int x : {0, 99, 100, 150, 199, 200, 299}) EXPECT_EQ(a.At(x, 50), b.At(x, 50)) << x;
  EXPECT_EQ(a.At(150, 50), kRed);
  EXPECT_EQ(a.At(99, 50), kBlack);
}

TEST(Composition, MissingImageOrBusyDrawsNothing) {
  Scene s(100, 100);
  Image l = Solid(10, 10, kRed);
  // A missing second image returns 1 before the busy flag is touched, so no composition is left
  // marked as running.
  EXPECT_EQ(PresentPair(s.presentation, s.target, s.view, s.picture, &l, nullptr), 1);
  EXPECT_FALSE(s.presentation.busy.test());  // untouched
  Image empty;
  EXPECT_EQ(PresentPair(s.presentation, s.target, s.view, s.picture, &l, &empty), 1);

  // With the busy flag already set, both entry points return 1 and leave the target black. Once it
  // is cleared, the frame draws and clears the flag on its way out.
  s.presentation.busy.test_and_set();  // a composition is running
  Image frame = Solid(20, 10, kRed);
  EXPECT_EQ(s.Frame(frame), 1);
  EXPECT_EQ(s.Pair(l, l), 1);
  EXPECT_EQ(s.At(50, 50), kBlack);
  s.presentation.busy.clear();
  EXPECT_EQ(s.Frame(frame), 0);
  EXPECT_FALSE(s.presentation.busy.test());
}

TEST(Composition, FillBordersReachesOnePixelIntoTheDestination) {
  Surface t = Surface::Create(800, 600);
  FillRect(t, 0, 0, 800, 600, kWhite);
  // The destination spans x 100 to 699 and y 50 to 549. Each border strip also covers the
  // destination's outermost column or row, so only 101 to 698 by 51 to 548 keeps its white.
  FillBorders(t, 0, 0, 800, 600, 100, 50, 600, 500);
  // Strips (0,0)-(800,51), (0,549)-(800,600), (0,0)-(101,600), (699,0)-(800,600).
  EXPECT_EQ(t.At(101, 51), kWhite);
  EXPECT_EQ(t.At(698, 548), kWhite);
  EXPECT_EQ(t.At(100, 51), kBlack);
  EXPECT_EQ(t.At(101, 50), kBlack);
  EXPECT_EQ(t.At(699, 548), kBlack);
  EXPECT_EQ(t.At(698, 549), kBlack);
}

// One row of the table: the method, whether eyes are swapped, and the expected outer columns of
// each half.
struct MirrorCase {
  int method;
  bool swap;
  // Colour of the leftmost and rightmost column of each position (first = left/top).
  uint32_t first_left, first_right, second_left, second_right;
};

TEST(Composition, SideBySideMirrorsBelongToPositions) {
  // Left view: red edge on blue; right view: green edge on white. 100x100 in a 200x100 window:
  // zoom 100, each view fills its half exactly.
  const MirrorCase cases[] = {
      {0, false, kRed, kBlue, kGreen, kWhite}, {1, false, kBlue, kRed, kGreen, kWhite},
      {2, false, kRed, kBlue, kWhite, kGreen}, {3, false, kBlue, kRed, kWhite, kGreen},
      {3, true, kWhite, kGreen, kBlue, kRed},  {0, true, kGreen, kWhite, kRed, kBlue},
  };
  // Mirroring is read from which end of each half shows the view's edge colour.
  Image l = Marked(100, 100, kBlue, kRed), r = Marked(100, 100, kWhite, kGreen);
  for (const MirrorCase& c : cases) {
    Scene s(200, 100);
    s.view.stereo_type = c.method;
    s.view.swap = c.swap;
    s.Pair(l, r);
    // Methods 1, 2 and 3 mirror the first position, the second, or both. With swap, the right view
    // moves into the first position, but the mirroring stays with the position, not with the view.
    EXPECT_EQ(s.At(0, 50), c.first_left) << c.method << " swap " << c.swap;
    EXPECT_EQ(s.At(99, 50), c.first_right) << c.method << " swap " << c.swap;
    EXPECT_EQ(s.At(100, 50), c.second_left) << c.method << " swap " << c.swap;
    EXPECT_EQ(s.At(199, 50), c.second_right) << c.method << " swap " << c.swap;
  }
}

TEST(Composition, AboveBelowMirrorsVerticallyAndSnapsToHalfHeight) {
  // Top row marked red (left) and green (right).
  Image l = MakeImage(100, 100, [](int, int y) { return y == 0 ? kRed : kBlue; });
  // The top row is marked, so a vertically mirrored view shows its marker in the last row of its
  // half.
  Image r = MakeImage(100, 100, [](int, int y) { return y == 0 ? kGreen : kWhite; });
  struct Case {
    int method;
    uint32_t top_first, top_last, bottom_first, bottom_last;
  } cases[] = {
      {4, kRed, kBlue, kGreen, kWhite},
      {5, kBlue, kRed, kGreen, kWhite},
      {6, kRed, kBlue, kWhite, kGreen},
      {7, kBlue, kRed, kWhite, kGreen},
  };
  for (const Case& c : cases) {
    Scene s(100, 200);
    s.view.stereo_type = c.method;
    s.Pair(l, r);
    EXPECT_EQ(s.At(50, 0), c.top_first) << c.method;
    EXPECT_EQ(s.At(50, 99), c.top_last) << c.method;
    EXPECT_EQ(s.At(50, 100), c.bottom_first) << c.method;
    EXPECT_EQ(s.At(50, 199), c.bottom_last) << c.method;
  }
  // Zoom 97 gives 97 rows, three short of the half height: stretched to exactly 100.
  Scene s(100, 200);
  s.view.stereo_type = 4;
  s.view.fit = 0;
  // 97 % of 100 rows leaves the half 3 rows short, and the composition stretches the view to the
  // full 100. The width stays 97, centred, so column 0 is border.
  s.view.zoom = 97;
  s.Pair(l, r);
  EXPECT_EQ(s.At(50, 0), kRed);
  EXPECT_EQ(s.At(50, 99), kBlue);
  EXPECT_EQ(s.At(50, 100), kGreen);
  EXPECT_EQ(s.At(50, 199), kWhite);
  EXPECT_EQ(s.At(0, 50), kBlack);  // width 97 centred: column 0 is surround
}

TEST(Composition, SingleViewAboveTheFitIsDrawnLargerAndCentred) {
  // Each pixel tells its own position.
  Image l = MakeImage(100, 100, [](int x, int y) { return uint32_t(x << 8 | y); });
  Image r = Solid(100, 100, kGreen);
  Scene s(100, 100);
  s.view.stereo_type = 24;
  s.view.fit = 0;
  // A zoom above the fit is kept, not lowered. 200 % of 100 × 100 in a 100 × 100 window shows
  // source pixels 25 to 74, each value recording its own x and y.
  s.view.zoom = 200;
  s.Pair(l, r);
  EXPECT_EQ(s.view.zoom, 200);  // no lowering
  EXPECT_EQ(s.At(0, 0), uint32_t(25 << 8 | 25));
  EXPECT_EQ(s.At(99, 99), uint32_t(74 << 8 | 74));
  s.view.swap = 1;
  s.Pair(l, r);
  EXPECT_EQ(s.At(50, 50), kGreen);
}

TEST(Composition, SourceImageIgnoresSwap) {
  // Method 27 draws each picture in its own half at its own width, so the 50-wide right picture is
  // stretched to fill the same half as the 100-wide left one.
  Image l = Solid(100, 100, kRed), r = Solid(50, 100, kGreen);
  Scene s(200, 100);
  s.view.stereo_type = 27;
  s.view.swap = 1;
  s.Pair(l, r);
  EXPECT_EQ(s.view.zoom, 100);
  EXPECT_EQ(s.At(50, 50), kRed);
  EXPECT_EQ(s.At(150, 50), kGreen);  // the right picture stretched over its own width
}

TEST(Composition, FrameSourceTakesHalvesOfOneFrame) {
  // The 200-wide frame splits into a red left eye and a green right eye, each 100 wide. Method 24
  // then centres one eye on columns 50 to 149, leaving column 0 black.
  Image frame = MakeImage(200, 100, [](int x, int) { return x < 100 ? kRed : kGreen; });
  struct Case {
    int method;
    bool swap;
    int x1, y1;
    uint32_t c1;
    int x2, y2;
    uint32_t c2;
  } cases[] = {
      {0, false, 50, 50, kRed, 150, 50, kGreen},  {0, true, 50, 50, kGreen, 150, 50, kRed},
      {4, false, 100, 25, kRed, 100, 75, kGreen}, {24, false, 100, 50, kRed, 0, 50, kBlack},
      {24, true, 100, 50, kGreen, 0, 50, kBlack}, {27, true, 60, 50, kRed, 140, 50, kGreen},
  };
  for (const Case& c : cases) {
    Scene s(200, 100);
    s.view.stereo_type = c.method;
    s.view.swap = c.swap;
    ASSERT_EQ(s.Frame(frame), 0);
    EXPECT_EQ(s.At(c.x1, c.y1), c.c1) << c.method << " swap " << c.swap;
    EXPECT_EQ(s.At(c.x2, c.y2), c.c2) << c.method << " swap " << c.swap;
  }
}

TEST(Composition, WidthModesScaleTheViewWidth) {
  Image l = Solid(100, 100, kRed), r = Solid(100, 100, kGreen);
  struct Case {
    int mode, zoom, expected_width;
  } cases[] = {{0, 100, 100}, {5, 100, 200}, {6, 100, 50}, {6, 50, 25}};
  for (const Case& c : cases) {
    Scene s(1000, 100);
    s.view.fit = 0;
    s.view.zoom = c.zoom;
    s.view.width_mode = c.mode;
    s.view.stereo_type = 24;
    s.Pair(l, r);
    int width = 0;
    // The count of red pixels in one row gives the drawn width: doubled in mode 5 and halved in
    // mode 6, after the zoom.
    for (int x = 0; x < 1000; ++x) width += s.At(x, 50) == kRed;
    EXPECT_EQ(width, c.expected_width) << "mode " << c.mode;
  }
}

TEST(Panorama, OffsetsFollowTime) {
  EXPECT_EQ(PanoramaOffset(1, 25000, 3600, 960), 900);
  EXPECT_EQ(PanoramaOffset(1, 0, 3600, 960), 0);
  // Back and forth: 0.36 pixel a millisecond over a room of 3600 - 1000 = 2600 columns.
  EXPECT_EQ(PanoramaOffset(2, 1000, 3600, 1000), 360);
  // 0.36 × 10000 = 3600 passes the 2600-column room, so the offset turns back: 2 × 2600 - 3600 =
  // 1600.
  EXPECT_EQ(PanoramaOffset(2, 10000, 3600, 1000), 2 * 2600 - 3600);
  // A picture narrower than the strip has no room to travel, so the offset stays at 0. Mode 0 does
  // not scroll at all.
  EXPECT_EQ(PanoramaOffset(2, 5000, 800, 1000), 0);  // narrower than the strip: held at 0
  EXPECT_EQ(PanoramaOffset(0, 5000, 3600, 1000), 0);
}

TEST(Panorama, SideBySideStripWrapsAroundThePicture) {
  // 300 columns whose blue value is the column; window halves of 200.
  Image l = MakeImage(300, 50, [](int x, int) { return uint32_t(x & 255); });
  // The right view adds red 1 to tell its columns from the left view's, whose blue also records
  // the column.
  Image r = MakeImage(300, 50, [](int x, int) { return uint32_t(0x010000 | (x & 255)); });
  Scene s(400, 100);
  s.view.panorama_scroll = 1;
  s.view.zoom = 100;
  s.view.fit = 0;
  // Both halves start at source column 150. The right half's first pixel therefore carries the
  // right view's marker with 150.
  s.view.panorama_elapsed_ms = 10000;  // half a turn: column 150
  s.Pair(l, r);
  EXPECT_EQ(s.At(0, 0), 150u);
  EXPECT_EQ(s.At(149, 49), 299u & 255);
  EXPECT_EQ(s.At(150, 0), 0u);  // continues from the picture's start
  EXPECT_EQ(s.At(200, 0), 0x010000u | 150);
  EXPECT_EQ(s.At(0, 50), kBlack);
}

// No expectations: these combinations of tiny windows, extreme zooms and width modes must simply
// complete.
TEST(Composition, HostileSizesStayInsideBuffers) {
  Image tiny = Solid(1, 1, kRed);
  Image wide = Solid(7, 3, kGreen);
  for (int method : {0, 1, 2, 3, 4, 5, 6, 7, 24, 27}) {
    for (int zoom : {1, 2000}) {
      for (int mode : {0, 5, 6}) {
        Scene s(1, 1);
        s.view.stereo_type = method;
        s.view.fit = 0;
        s.view.zoom = zoom;
        s.view.width_mode = mode;
        s.Pair(tiny, wide);
        s.Frame(wide);
        s.Frame(tiny);
        Scene big(33, 17);
        // Copies the view as the 1 × 1 runs left it, so the larger window starts from that state
        // and not from a fresh geometry.
        big.view = s.view;
        big.Pair(tiny, wide);
        big.Frame(wide);
      }
    }
  }
}

}  // namespace
}  // namespace tavora
