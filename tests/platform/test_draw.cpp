/*
 * Checks the Surface drawing routines against exact pixel values: mirrored stretches from negative
 * widths and heights, nearest-neighbour enlargement, bottom-up source rows, half-open clipped
 * fills, BitBlt clipping, and serial against parallel stretching. Most tests draw from images
 * whose colour encodes each pixel's own column and row, so a destination pixel names the source
 * pixel it came from. One test draws extreme rectangles with no expectations at all and passes
 * when none of the calls faults.
 */
#include <gtest/gtest.h>

#include "image/image.h"
#include "platform/draw.h"
#include "platform/parallel.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;

// Column x of row y coded into the colour.
uint32_t Code(int x, int y) {
  // Column in bits 8 to 15 and row in bits 0 to 7, each taken modulo 256, so the code is unique
  // only for pictures smaller than 256 in each dimension.
  return uint32_t((x & 255) << 8 | (y & 255));
}

TEST(Draw, MirroredStretchCoversExactlyItsColumns) {
  Image image = MakeImage(10, 4, Code);
  Surface s = Surface::Create(40, 10);
  FillRect(s, 0, 0, 40, 10, 0xFFFFFF);
  // -w at x + w covers x .. x + w - 1, the source read from its right edge.
  StretchDIBits(s, 5 + 10, 2, -10, 4, 0, 0, 10, 4, ImageSource(image), StretchMode::kColorOnColor);
  // Width -10 at x 15 fills columns 5..14 of row 2: column 5 gets source column 9, column 14 gets
  // column 0, and columns 4 and 15 keep the white fill.
  EXPECT_EQ(s.At(4, 2), 0xFFFFFFu);
  EXPECT_EQ(s.At(5, 2), Code(9, 0));
  EXPECT_EQ(s.At(14, 2), Code(0, 0));
  EXPECT_EQ(s.At(15, 2), 0xFFFFFFu);
  // Vertical mirror: -h at y + h covers y .. y + h - 1 with the bottom row on top.
  StretchDIBits(s, 20, 2 + 4, 10, -4, 0, 0, 10, 4, ImageSource(image), StretchMode::kColorOnColor);
  EXPECT_EQ(s.At(20, 1), 0xFFFFFFu);
  // Height -4 at y 6 covers rows 2..5; row 2 gets picture row 3 and row 5 gets row 0.
  EXPECT_EQ(s.At(20, 2), Code(0, 3));
  EXPECT_EQ(s.At(20, 5), Code(0, 0));
  EXPECT_EQ(s.At(20, 6), 0xFFFFFFu);
}

TEST(Draw, NearestEnlargementRepeatsColumnsNeverBlends) {
  Image image = MakeImage(2, 1, [](int x, int) { return x == 0 ? 0x000000u : 0xFFFFFFu; });
  Surface s = Surface::Create(4, 1);
  // From width 2 to width 4 each source column fills two destination columns, with no grey in
  // between.
  DrawDibDraw(s, 0, 0, 4, 1, ImageSource(image), 0, 0, 2, 1);
  EXPECT_EQ(s.At(0, 0), 0x000000u);
  EXPECT_EQ(s.At(1, 0), 0x000000u);
  EXPECT_EQ(s.At(2, 0), 0xFFFFFFu);
  EXPECT_EQ(s.At(3, 0), 0xFFFFFFu);
}

TEST(Draw, SourceRowsCountFromTheBottom) {
  Image image = MakeImage(4, 4, Code);
  Surface s = Surface::Create(2, 2);
  // Rows 0..1 from the bottom are picture rows 3 and 2; columns 2..3.
  DrawDibDraw(s, 0, 0, 2, 2, ImageSource(image), 2, 0, 2, 2);
  // Destination row 0 gets picture row 2 and row 1 gets row 3, so the block keeps its top-down
  // order.
  EXPECT_EQ(s.At(0, 0), Code(2, 2));
  EXPECT_EQ(s.At(1, 1), Code(3, 3));
  s = Surface::Create(3, 3);
  // Draws a 2x2 block unscaled at (1,1) from the same source block; pixels outside it stay at the
  // 0 that Create left.
  SetDIBitsToDevice(s, 1, 1, 2, 2, 2, 0, ImageSource(image));
  EXPECT_EQ(s.At(1, 1), Code(2, 2));
  EXPECT_EQ(s.At(2, 2), Code(3, 3));
  EXPECT_EQ(s.At(0, 0), 0u);
}

TEST(Draw, FillsExcludeRightAndBottomEdgesAndClip) {
  Surface s = Surface::Create(5, 5);
  // The arguments are left, top, right and bottom, so (1, 1, 3, 4) fills columns 1..2 and rows
  // 1..3.
  FillRect(s, 1, 1, 3, 4, 0x123456);
  EXPECT_EQ(s.At(1, 1), 0x123456u);
  EXPECT_EQ(s.At(2, 3), 0x123456u);
  EXPECT_EQ(s.At(3, 3), 0u);
  EXPECT_EQ(s.At(2, 4), 0u);
  FillRect(s, -10, -10, 100, 100, 0xABCDEF);  // clipped, not out of bounds
  EXPECT_EQ(s.At(4, 4), 0xABCDEFu);
  // At reports only the colour; the stored pixel's top byte, the X byte, is 0xFF after a fill.
  EXPECT_EQ(s.Row(4)[4] >> 24, 0xFFu);  // the X byte stays set
}

TEST(Draw, RectanglesOutsideTheSurfaceAreClipped) {
  Image image = MakeImage(3, 3, Code);
  Surface s = Surface::Create(4, 4);
  struct Case {
    int dx, dy, dw, dh, sx, sy, sw, sh;
  } cases[] = {
      {-100, -100, 300, 300, 0, 0, 3, 3},
      {2, 2, 1000, 1000, 0, 0, 3, 3},
      {3, 3, -1000, -1000, 0, 0, 3, 3},
      {0, 0, 4, 4, -5, -5, 20, 20},
      {0, 0, 4, 4, 2, 2, 5, 5},
      {0, 0, 4, 4, 7, 7, 1, 1},
      {0, 0, 0, 4, 0, 0, 3, 3},
      {0, 0, 4, 4, 0, 0, 0, 3},
      {INT32_MAX - 1, 0, 4, 4, 0, 0, 3, 3},
      {0, 0, INT32_MAX, 2, 0, 0, 3, 3},
  };
  // No expectations: far-off, huge, negative, empty and near-INT32_MAX rectangles must run in both
  // stretch modes and through SetDIBitsToDevice without faulting.
  for (const Case& c : cases) {
    for (StretchMode mode : {StretchMode::kColorOnColor, StretchMode::kHalftone})
      StretchDIBits(s, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, ImageSource(image), mode);
    SetDIBitsToDevice(s, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, ImageSource(image));
  }
  // A picture that is not 24-bit draws nothing.
  Image eight = ImageCreate(3, 3, 8);
  Surface t = Surface::Create(3, 3);
  // Filled with grey first, so an 8-bit source that draws nothing leaves it unchanged.
  FillRect(t, 0, 0, 3, 3, 0x777777);
  DrawDibDraw(t, 0, 0, 3, 3, ImageSource(eight), 0, 0, 3, 3);
  EXPECT_EQ(t.At(1, 1), 0x777777u);
}

TEST(Draw, TwoCoresGiveTheSameBytes) {
  Image image = MakeImage(997, 601, [](int x, int y) { return uint32_t(x * 7919 + y * 104729); });
  Surface a = Surface::Create(1283, 911), b = Surface::Create(1283, 911);
  // Odd sizes, a negative height and an x of -3 make both runs clip and mirror. Whole buffers are
  // compared, stride padding included.
  SetParallelEnabled(false);
  StretchDIBits(a, -3, 5, 1290, -900, 1, 2, 990, 590, ImageSource(image),
                StretchMode::kColorOnColor);
  SetParallelEnabled(true);
  StretchDIBits(b, -3, 5, 1290, -900, 1, 2, 990, 590, ImageSource(image),
                StretchMode::kColorOnColor);
  EXPECT_EQ(0, std::memcmp(a.bits(), b.bits(), size_t(a.stride()) * a.height()));
}

TEST(Draw, BitBltCopiesOneToOneWithClipping) {
  Surface from = Surface::Create(3, 3);
  FillRect(from, 0, 0, 3, 3, 0x00FF00);
  Surface to = Surface::Create(4, 4);
  // The 3x3 block at (2,-1) keeps columns 2..3 and rows 0..1: its top row falls above the target
  // and its right column past it.
  BitBlt(to, 2, -1, from);
  EXPECT_EQ(to.At(2, 0), 0x00FF00u);
  EXPECT_EQ(to.At(3, 1), 0x00FF00u);
  EXPECT_EQ(to.At(1, 0), 0u);
  EXPECT_EQ(to.At(2, 2), 0u);
}

}  // namespace
}  // namespace tavora
