/*
 * Checks StretchDIBits in halftone mode against values worked out by hand: equal sizes copy
 * exactly, negative spans mirror over the same pixels, a single colour stays that colour at any
 * scale, halving averages pairs and blocks, enlarging ramps steadily between neighbours, and
 * nothing outside the target rectangle or its buffer is written. Picture hands the drawing call
 * its own exact-size copy of the header and pixels, while its At reads the original image top-down
 * to form expectations. Targets start filled with kUntouched, so pixels the draw must leave alone
 * can be compared directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "image/image.h"
#include "platform/draw.h"
#include "platform/surface.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;

constexpr Rgb kUntouched = 0x5A5A5Au;

// A 24-bit picture whose pixels sit in a block of exactly their size, so that a read past them is
// caught under AddressSanitizer.
class Picture {
 public:
  Picture(int w, int h, const std::function<uint32_t(int, int)>& colour)
      : image_(MakeImage(w, h, colour)) {
    // The 40-byte header is copied so that the DibSource points at nothing inside image_.
    std::memcpy(header_, image_.header(), sizeof header_);
    const uint8_t* p = ImagePixels(image_);
    // Exactly ImageRowBytes(w, 24) * h bytes, row padding included, so the vector ends where the
    // last row ends.
    pixels_.assign(p, p + size_t(ImageRowBytes(w, 24)) * h);
  }
  // Drawing reads the copies, never image_.
  DibSource source() const { return DibSource{header_, pixels_.data()}; }
  // 0xRRGGBB at (x, y), y from the top.
  Rgb At(int x, int y) const { return test::PixelAt(image_, x, y); }

 private:
  Image image_;
  uint8_t header_[40];
  std::vector<uint8_t> pixels_;
};

Surface Filled(int w, int h, Rgb colour) {
  Surface s = Surface::Create(w, h);
  FillRect(s, 0, 0, w, h, colour);
  return s;
}

void Halftone(Surface& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
              const Picture& picture) {
  StretchDIBits(target, dx, dy, dw, dh, sx, sy, sw, sh, picture.source(), StretchMode::kHalftone);
}

uint32_t Random24(std::mt19937& rng) {
  // Keeps only the low 24 bits, a 0xRRGGBB colour.
  return uint32_t(rng()) & 0xFFFFFFu;
}

TEST(HalftoneTest, SameSizeIsAnExactCopy) {
  std::mt19937 rng(7);
  const Picture picture(31, 17, [&](int, int) { return Random24(rng); });
  Surface target = Filled(40, 30, kUntouched);
  // Source columns 3..22, DIB rows 2..13 (screen rows 3..14 of the picture) at (5, 4).
  Halftone(target, 5, 4, 20, 12, 3, 2, 20, 12, picture);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x < 25 && y >= 4 && y < 16;
      // In a 17-row picture DIB rows 2..13 are screen rows 14..3, so target row y maps to picture
      // row y - 4 + 3.
      const Rgb expected = inside ? picture.At(x - 5 + 3, y - 4 + 3) : kUntouched;
      ASSERT_EQ(target.At(x, y), expected) << x << "," << y;
      // Every pixel, drawn or not, must keep its X byte set.
      ASSERT_EQ(target.Row(y)[x] & kPixelX, kPixelX);
    }
}

TEST(HalftoneTest, MirroredSpansCoverTheSameColumnsAndRows) {
  std::mt19937 rng(8);
  const int w = 9, h = 6, x = 4, y = 3;
  const Picture picture(w, h, [&](int, int) { return Random24(rng); });
  struct Case {
    bool flip_x, flip_y;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    Surface target = Filled(20, 12, kUntouched);
    // A negative span starts one past its far edge, at x + w or y + h, so each case covers the
    // same 9x6 block at (4,3).
    Halftone(target, c.flip_x ? x + w : x, c.flip_y ? y + h : y, c.flip_x ? -w : w,
             c.flip_y ? -h : h, 0, 0, w, h, picture);
    for (int ty = 0; ty < 12; ++ty)
      for (int tx = 0; tx < 20; ++tx) {
        const bool inside = tx >= x && tx < x + w && ty >= y && ty < y + h;
        Rgb expected = kUntouched;
        if (inside) {
          const int i = tx - x, j = ty - y;
          // A mirrored axis reads the picture from its far end: i 0 maps to column w - 1.
          expected = picture.At(c.flip_x ? w - 1 - i : i, c.flip_y ? h - 1 - j : j);
        }
        ASSERT_EQ(target.At(tx, ty), expected) << tx << "," << ty << " " << c.flip_x << c.flip_y;
      }
  }
}

TEST(HalftoneTest, UniformColourStaysUniform) {
  struct Case {
    int sw, sh, dw, dh;
  };
  // Shrinking, enlarging, mixed and mirrored cases; a negative size starts at its absolute value,
  // so the result always begins at (0,0).
  const Case cases[] = {{7, 5, 23, 3},   {100, 50, 33, 77}, {3, 3, 1000, 2},
                        {640, 2, 7, 61}, {1, 1, 5, 5},      {13, 11, -29, -4}};
  const Picture picture(640, 50, [](int, int) { return 0xC8341Fu; });
  for (const Case& c : cases) {
    Surface target = Filled(1000, 100, kUntouched);
    Halftone(target, c.dw < 0 ? -c.dw : 0, c.dh < 0 ? -c.dh : 0, c.dw, c.dh, 1, 2, c.sw, c.sh,
             picture);
    const int aw = c.dw < 0 ? -c.dw : c.dw, ah = c.dh < 0 ? -c.dh : c.dh;
    // Rows are capped at the 100-row target height.
    for (int y = 0; y < std::min(ah, 100); ++y)
      for (int x = 0; x < aw; ++x)
        ASSERT_EQ(target.At(x, y), 0xC8341Fu)
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(HalftoneTest, HalvingAveragesPairs) {
  // Screen rows: the top pair averages across, the 2 x 2 blocks below in both directions.
  const int values[3][4] = {{10, 30, 100, 200}, {0, 40, 8, 12}, {20, 60, 16, 4}};
  // Values sit in the green byte, so each average compares as value << 8.
  const Picture wide(4, 1, [&](int x, int) { return uint32_t(values[0][x]) << 8; });
  Surface across = Filled(2, 1, kUntouched);
  Halftone(across, 0, 0, 2, 1, 0, 0, 4, 1, wide);
  // (10 + 30) / 2 = 20 and (100 + 200) / 2 = 150.
  EXPECT_EQ(across.At(0, 0), 20u << 8);
  EXPECT_EQ(across.At(1, 0), 150u << 8);

  // A 4x2 source halved both ways gives each target pixel the mean of a 2x2 block.
  const Picture square(4, 2, [&](int x, int y) { return uint32_t(values[1 + y][x]); });
  Surface both = Filled(2, 1, kUntouched);
  Halftone(both, 0, 0, 2, 1, 0, 0, 4, 2, square);
  EXPECT_EQ(both.At(0, 0), 30u);  // (0 + 40 + 20 + 60) / 4
  EXPECT_EQ(both.At(1, 0), 10u);  // (8 + 12 + 16 + 4) / 4
}

TEST(HalftoneTest, EnlargingBlendsNeighboursInOrder) {
  // Black then white, four times as wide: a ramp from black to white, reversed when mirrored.
  const Picture picture(2, 1, [](int x, int) { return x == 0 ? 0u : 0xFFFFFFu; });
  for (const bool mirrored : {false, true}) {
    Surface target = Filled(8, 1, kUntouched);
    // Mirrored, the span starts at x 8 with width -8, and the ramp is read from the right.
    Halftone(target, mirrored ? 8 : 0, 0, mirrored ? -8 : 8, 1, 0, 0, 2, 1, picture);
    std::vector<int> ramp;
    for (int x = 0; x < 8; ++x) ramp.push_back(int(target.At(mirrored ? 7 - x : x, 0) & 0xFF));
    EXPECT_EQ(ramp.front(), 0) << mirrored;
    EXPECT_EQ(ramp.back(), 255) << mirrored;
    // Both ends are exact, the values never fall, and at least one blended value lies strictly
    // between black and white.
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end())) << mirrored;
    EXPECT_TRUE(std::any_of(ramp.begin(), ramp.end(), [](int v) { return v > 0 && v < 255; }));
  }
}

// Rectangles reaching past every edge of the target, and source rectangles reaching past the
// picture: pixels outside the target, including the row padding of a wrapped buffer, stay as
// they were.
TEST(HalftoneTest, ClipsToTheTarget) {
  // Rows hold w + 3 pixels, so each row has 3 padding pixels after the 23 visible ones.
  const int w = 23, h = 19, stride_pixels = w + 3;
  struct Case {
    int dx, dy, dw, dh, sx, sy, sw, sh;
  };
  // Cases reach past each edge, lie wholly outside, mirror, or take source rectangles beyond the
  // 60x40 picture, such as columns 50 to 69.
  const Case cases[] = {
      {-10, -7, 40, 30, 0, 0, 11, 9},   {15, 12, 50, 40, 0, 0, 60, 40},
      {-500, 5, 1000, 3, 0, 0, 60, 40}, {30, -5, -40, 40, 5, 5, 3, 3},
      {5, 25, 10, -30, 0, 0, 60, 40},   {-3, -3, 3000, 2000, -5, -7, 80, 60},
      {100, 100, 10, 10, 0, 0, 5, 5},   {3, 3, 7, 7, 50, 30, 20, 20},
  };
  std::mt19937 rng(9);
  const Picture picture(60, 40, [&](int, int) { return Random24(rng); });
  for (const Case& c : cases) {
    // Guard rows above and below, guard columns to the right.
    std::vector<uint32_t> memory(size_t(stride_pixels) * (h + 2), kPixelX | kUntouched);
    // The target starts one row into the memory, with a stride of stride_pixels * 4 bytes.
    Surface target = Surface::Wrap(reinterpret_cast<uint8_t*>(memory.data() + stride_pixels), w, h,
                                   stride_pixels * 4);
    Halftone(target, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, picture);
    // Visits guard rows -1 and h and the padding columns, skipping only the w x h area the draw
    // may change.
    for (int y = -1; y <= h; ++y)
      for (int x = 0; x < stride_pixels; ++x) {
        if (y >= 0 && y < h && x < w) continue;
        ASSERT_EQ(memory[size_t(y + 1) * stride_pixels + x], kPixelX | kUntouched)
            << "case " << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace tavora
