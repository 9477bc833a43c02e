// The short cuts a 1:1 or evenly scaled picture takes (wide gray rows, merged rows written straight
// into the window, interlaced rows without the composition picture, one blit for both halves of a
// side-by-side frame, the blit's column paths) against the pixel-by-pixel rules they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/draw.h"
#include "render_stage.h"
#include "stereo/anaglyph.h"
#include "stereo/renderers.h"
#include "stereo/stereo_method.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;
using test::RenderStage;

// 0xRRGGBB of one pixel merged through the tables alone (a one-pixel row takes no wide path).
uint32_t MergeOne(int method, const uint8_t* a, const uint8_t* b) {
  uint8_t out[3];
  AnaglyphRow(method, out, a, b, 1);
  return uint32_t(out[2]) << 16 | uint32_t(out[1]) << 8 | out[0];
}

Image Noise(int w, int h, uint32_t seed) {
  std::mt19937 random(seed);
  return MakeImage(w, h, [&random](int, int) { return uint32_t(random()) & 0xFFFFFF; });
}

constexpr int kGrayMethods[] = {
    CodeOf(StereoMethod::kGrayRedCyan),       CodeOf(StereoMethod::kGrayRedGreen),
    CodeOf(StereoMethod::kGrayRedBlue),       CodeOf(StereoMethod::kGrayYellowBlue),
    CodeOf(StereoMethod::kHalfColorAnaglyph), CodeOf(StereoMethod::kHalfColorYellowBlue)};

// Lengths around the sixteen-pixel steps and the two pixels the wide loads keep in reserve, from
// an odd address so nothing relies on alignment.
TEST(StraightPaths, GrayRowsMatchTheTablesAndStayInsideTheRow) {
  std::mt19937 random(11);
  for (const int method : kGrayMethods) {
    for (const int n : {16, 17, 18, 19, 34, 35, 50, 257}) {
      std::vector<uint8_t> a(3 * n + 1), b(3 * n + 1), out(3 * n + 8, 0xA5);
      for (auto* v : {&a, &b})
        for (uint8_t& byte : *v) byte = uint8_t(random());
      AnaglyphRow(method, out.data() + 1, a.data() + 1, b.data() + 1, n);
      EXPECT_EQ(out[0], 0xA5) << method << " " << n;
      for (int i = 3 * n + 1; i < int(out.size()); ++i)
        EXPECT_EQ(out[i], 0xA5) << method << " " << n;
      for (int x = 0; x < n; ++x) {
        const uint8_t* o = out.data() + 1 + 3 * x;
        ASSERT_EQ(uint32_t(o[2]) << 16 | uint32_t(o[1]) << 8 | o[0],
                  MergeOne(method, a.data() + 1 + 3 * x, b.data() + 1 + 3 * x))
            << method << " n " << n << " x " << x;
      }
    }
  }
}

// A frame shown 1:1 is merged straight into the window rows; every pixel, swapped or not, is the
// tables' merge of its two views, with view widths that leave tails of every length.
TEST(StraightPaths, FrameAnaglyphsWrittenIntoTheWindowMatchTheTables) {
  const int methods[] = {CodeOf(StereoMethod::kGrayRedCyan),
                         CodeOf(StereoMethod::kGrayRedGreen),
                         CodeOf(StereoMethod::kGrayRedBlue),
                         CodeOf(StereoMethod::kGrayYellowBlue),
                         CodeOf(StereoMethod::kHalfColorAnaglyph),
                         CodeOf(StereoMethod::kHalfColorYellowBlue),
                         CodeOf(StereoMethod::kDubois),
                         CodeOf(StereoMethod::kColorAnaglyph)};
  for (const int view_w : {18, 37, 64, 83}) {
    const int h = 5;
    const Image frame = Noise(2 * view_w, h, uint32_t(view_w));
    for (const int method : methods) {
      for (const int swap : {0, 1}) {
        RenderStage s(view_w + 6, h + 2);
        s.view.fit = 0;
        s.view.zoom = 100;
        s.view.stereo_type = method;
        s.view.swap = swap;
        ASSERT_EQ(s.Frame(&DrawAnaglyph, frame), 0);
        // Centred: x = 3, y = 1.
        for (int y = 0; y < h; ++y) {
          const uint8_t* row = ImageRow24(frame, h - 1 - y);
          const uint8_t* left = row;
          const uint8_t* right = row + 3 * view_w;
          for (int x = 0; x < view_w; ++x)
            ASSERT_EQ(s.At(3 + x, 1 + y), MergeOne(method, (swap ? right : left) + 3 * x,
                                                   (swap ? left : right) + 3 * x))
                << method << " width " << view_w << " swap " << swap << " at " << x << "," << y;
        }
      }
    }
  }
}

// The row interlace at 1:1 takes each window row from an eye's row: composed row r (from the
// bottom) is the first eye's row r / 2 x 2H / rows when odd, the second's when even, and lands on
// window row y + rows - 1 - r, clipped to the window. A view width that is no multiple of four is
// narrowed by the blit instead, through the same rule with the nearest column.
TEST(StraightPaths, RowInterlaceWrittenIntoTheWindowMatchesItsRule) {
  struct Case {
    int view_w, h, area_w, area_h, swap;
  };
  // A window exactly the frame's size puts the rows at y = 1 and loses the last one; wider and
  // taller windows centre them; a narrower one clips the sides.
  const Case cases[] = {
      {40, 12, 40, 12, 0}, {40, 12, 40, 12, 1}, {33, 10, 45, 17, 0}, {50, 8, 30, 9, 1}};
  for (const Case& c : cases) {
    const Image frame = Noise(2 * c.view_w, c.h, uint32_t(c.view_w + c.h));
    RenderStage s(c.area_w, c.area_h);
    s.view.fit = 0;
    s.view.zoom = 100;
    s.view.swap = c.swap;
    s.view.stereo_type = CodeOf(StereoMethod::kRowInterlaced);
    ASSERT_EQ(s.Frame(&DrawRowInterlaced, frame), 0);
    const int rows = c.h & ~1, width = 4 * (c.view_w / 4);
    int y = (c.area_h - rows) / 2;
    if (y % 2 == 0) ++y;
    const int x = (c.area_w - width) / 2;
    for (int wy = std::max(y, 0); wy < std::min(y + rows, c.area_h); ++wy) {
      const int r = y + rows - 1 - wy;
      const int source_row = (r / 2) * 2 * c.h / rows;
      const bool first = r % 2 == 1;
      const bool left_view = first != (c.swap == 1);
      const uint8_t* eye = ImageRow24(frame, source_row) + (left_view ? 0 : 3 * c.view_w);
      for (int wx = std::max(x, 0); wx < std::min(x + width, c.area_w); ++wx) {
        const uint8_t* p = eye + 3 * ((wx - x) * c.view_w / width);
        ASSERT_EQ(s.At(wx, wy), uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
            << c.view_w << "x" << c.h << " in " << c.area_w << "x" << c.area_h << " at " << wx
            << "," << wy;
      }
    }
  }
}

// A frame whose views fill their halves edge to edge is drawn by one blit over both halves:
// every pixel is still its own view's nearest pixel, swapped or not, with a spare column of an odd
// window left black. A 100 x 30 frame in an 80 x 60 window: each view 40 x 24 at y = 18.
TEST(StraightPaths, SideBySideFrameFillingItsHalvesMatchesTheNearestPixelRule) {
  const Image frame = Noise(100, 30, 5);
  for (const int area_w : {80, 81}) {
    for (const int swap : {0, 1}) {
      RenderStage s(area_w, 60);
      s.view.swap = swap;
      s.view.stereo_type = CodeOf(StereoMethod::kSideBySide);
      ASSERT_EQ(s.Frame(&DrawSideBySide, frame), 0);
      for (int wy = 0; wy < 60; ++wy) {
        for (int wx = 0; wx < area_w; ++wx) {
          uint32_t expected = 0;
          if (wx < 80 && wy >= 18 && wy < 42) {
            const int view = (wx / 40) ^ swap;
            const uint8_t* p =
                ImageRow24(frame, 29 - (wy - 18) * 30 / 24) + 3 * (view * 50 + (wx % 40) * 50 / 40);
            expected = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          }
          ASSERT_EQ(s.At(wx, wy), expected)
              << "width " << area_w << " swap " << swap << " at " << wx << "," << wy;
        }
      }
    }
  }
}

// The plain blit through each of its column paths (1:1 in order, every other pixel, any map,
// mirrored, sampling clamped at the picture's edge) against the nearest-pixel rule itself.
TEST(StraightPaths, PlainBlitColumnPathsMatchTheNearestPixelRule) {
  struct Case {
    int w, h;            // the picture; widths that are multiples of four leave no row padding
    int dx, dy, dw, dh;  // destination, in a 64 x 24 window
    int sx, sy, sw, sh;  // source rectangle, rows from the bottom
  };
  const Case cases[] = {
      {40, 10, 3, 2, 40, 10, 0, 0, 40, 10},    // 1:1
      {40, 10, -5, 2, 40, 10, 0, 0, 40, 10},   // 1:1, clipped on the left
      {40, 10, 50, 2, 40, 10, 0, 0, 40, 10},   // 1:1, clipped on the right
      {40, 10, 0, 0, 40, 10, 10, 0, 40, 10},   // reaching past the picture's right edge
      {64, 20, 0, 0, 32, 10, 0, 0, 64, 20},    // every other pixel, whole rows
      {48, 20, 1, 3, 20, 10, 8, 0, 40, 20},    // every other pixel, from column 8
      {33, 9, 2, 1, 11, 9, 0, 0, 33, 9},       // every third pixel
      {20, 6, 0, 0, 50, 15, 0, 0, 20, 6},      // enlarged
      {40, 10, 45, 2, -40, 10, 0, 0, 40, 10},  // mirrored
      {64, 20, 63, 0, -32, 10, 0, 0, 64, 20},  // mirrored, every other pixel
      {36, 8, 0, 0, 64, 24, -6, -2, 40, 12},   // sampling clamped at every edge
  };
  for (const Case& c : cases) {
    const Image picture = Noise(c.w, c.h, uint32_t(c.w * 31 + c.dx));
    Surface target = Surface::Create(64, 24);
    StretchDIBits(target, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, ImageSource(picture),
                  StretchMode::kColorOnColor);
    const int x0 = std::min(c.dx, c.dx + c.dw), x1 = std::max(c.dx, c.dx + c.dw);
    const int aw = x1 - x0, ah = c.dh;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 64; ++x) {
        uint32_t expected = 0;
        if (x >= x0 && x < x1 && y >= c.dy && y < c.dy + ah) {
          const int i = c.dw > 0 ? x - x0 : x1 - 1 - x;
          const int j = y - c.dy;
          const int col = std::clamp(c.sx + i * c.sw / aw, 0, c.w - 1);
          const int row = std::clamp(c.sy + c.sh - 1 - j * c.sh / ah, 0, c.h - 1);
          const uint8_t* p = ImageRow24(picture, row) + 3 * col;
          expected = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        ASSERT_EQ(target.At(x, y), expected)
            << c.w << "x" << c.h << " to " << c.dx << "," << c.dy << " " << c.dw << "x" << c.dh
            << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace tavora
