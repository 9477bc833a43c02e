// Grey PNGs whose tRNS chunk names a transparent grey level: those pixels lie on white like
// every other PNG transparency, at every bit depth.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "image/image.h"
#include "image/png_decoder.h"
#include "png_test_support.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::FlushNothing;
using test::WriteError;
using test::WriteToVector;

struct GreyPlan {
  int width = 0, depth = 8;
  bool interlaced = false;
  std::vector<int> levels;  // one row of samples
  int transparent = 0;      // the tRNS grey level
};

// Only library calls after the jump point, and no local that needs destroying.
bool RunWriter(const GreyPlan* plan, png_bytep row, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriteError, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(plan->width), 1, plan->depth, PNG_COLOR_TYPE_GRAY,
               plan->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 key{};
  key.gray = png_uint_16(plan->transparent);
  png_set_tRNS(png, info, nullptr, 0, &key);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> EncodeGrey(const GreyPlan& plan) {
  std::vector<uint8_t> row;
  uint32_t acc = 0;
  int filled = 0;
  for (int v : plan.levels) {
    if (plan.depth == 16) {
      row.insert(row.end(), {uint8_t(v >> 8), uint8_t(v)});
      continue;
    }
    acc = (acc << plan.depth) | uint32_t(v);
    if ((filled += plan.depth) == 8) row.push_back(uint8_t(acc)), acc = 0, filled = 0;
  }
  if (filled > 0) row.push_back(uint8_t(acc << (8 - filled)));
  std::vector<uint8_t> out;
  EXPECT_TRUE(RunWriter(&plan, row.data(), &out));
  return out;
}

// The grey byte a level shows as: scaled to 8 bits, the high byte of a 16-bit sample.
uint32_t Grey(int level, int depth) {
  const uint32_t v =
      depth == 16 ? uint32_t(level >> 8) : uint32_t(255 * level / ((1 << depth) - 1));
  return (v << 16) | (v << 8) | v;
}

TEST(PngGreyTrns, TransparentLevelLiesOnWhite) {
  struct Case {
    int depth;
    bool interlaced;
    std::vector<int> levels;
    int transparent;
  };
  const Case cases[] = {
      {1, false, {0, 1, 0, 0, 1, 1, 0, 1, 0}, 0},
      {2, false, {0, 1, 2, 3, 2, 1, 0}, 1},
      {4, false, {0, 5, 9, 15, 5, 7}, 5},
      {8, false, {0, 64, 128, 200, 255, 128, 1}, 128},
      {8, true, {0, 64, 128, 200, 255, 128, 1, 128, 3}, 128},
      // Only the full 16-bit level matches: 0x8000 shares its high byte and stays grey.
      {16, false, {0x0000, 0x8001, 0x8000, 0xFFFF, 0x8001}, 0x8001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << (c.interlaced ? " interlaced" : ""));
    GreyPlan plan;
    plan.width = int(c.levels.size());
    plan.depth = c.depth;
    plan.interlaced = c.interlaced;
    plan.levels = c.levels;
    plan.transparent = c.transparent;
    const std::vector<uint8_t> bytes = EncodeGrey(plan);
    PictureState picture;
    Image image = DecodePng(bytes.data(), bytes.size(), picture);
    ASSERT_TRUE(image);
    ASSERT_TRUE(ImagePixelsInBlock(image));
    if (ImageBitCount(image) != 24) image = ImageTo24Bit(nullptr, image);
    ASSERT_TRUE(image);
    for (int x = 0; x < plan.width; ++x) {
      const int level = c.levels[size_t(x)];
      EXPECT_EQ(test::PixelAt(image, x, 0),
                level == c.transparent ? 0xFFFFFFu : Grey(level, c.depth))
          << "pixel " << x;
    }
  }
}

}  // namespace
}  // namespace tavora
