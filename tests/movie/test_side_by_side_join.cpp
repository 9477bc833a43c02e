#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "movie/side_by_side_join.h"

namespace tavora {
namespace {

constexpr uint8_t kUntouched = 0xEE;

// A frame whose every byte tells its eye, row and position, in rows of stride bytes.
struct Frame {
  int width, height, pixel_bytes;
  ptrdiff_t stride;
  std::vector<uint8_t> bytes;

  Frame(int w, int h, JoinFormat format, int eye, int padding = 0)
      : width(w),
        height(h),
        pixel_bytes(JoinBytesPerPixel(format)),
        stride(w * pixel_bytes + padding),
        bytes(static_cast<size_t>(stride) * h) {
    for (int y = 0; y < h; ++y)
      for (ptrdiff_t i = 0; i < stride; ++i)
        bytes[y * stride + i] = static_cast<uint8_t>(eye * 101 + y * 7 + i * 13);
  }
  const uint8_t* Row(int y) const { return bytes.data() + y * stride; }
  JoinPlane Plane() const { return {bytes.data(), stride}; }
};

// The joined frame, every byte first marked untouched.
struct Joined {
  int row_bytes;
  std::vector<uint8_t> bytes;
  Joined(const Frame& eye) : row_bytes(2 * eye.width * eye.pixel_bytes) {
    bytes.assign(static_cast<size_t>(row_bytes) * eye.height, kUntouched);
  }
  JoinTarget Target() { return {bytes.data(), row_bytes}; }
  const uint8_t* Row(int y) const { return bytes.data() + y * row_bytes; }
};

// Output row out_y holds count bytes of source row src_y from byte src_x on, starting at out_x.
bool Holds(const Joined& out, int out_y, int out_x, const Frame& src, int src_y, int src_x,
           int count) {
  for (int i = 0; i < count; ++i)
    if (out.Row(out_y)[out_x + i] != src.Row(src_y)[src_x + i]) return false;
  return true;
}
bool Untouched(const Joined& out, int y, int from, int to) {
  for (int x = from; x < to; ++x)
    if (out.Row(y)[x] != kUntouched) return false;
  return true;
}
bool RowUntouched(const Joined& out, int y) {
  return Untouched(out, y, 0, out.row_bytes);
}

TEST(SideBySideJoin, PlainJoinPutsEachEyeInItsHalf) {
  for (JoinFormat format : {JoinFormat::kRgb24, JoinFormat::kYuy2}) {
    // Padded rows: the padding is not part of the picture and must not be copied.
    const Frame left(6, 4, format, 1, 2), right(6, 4, format, 2, 2);
    Joined out(left);
    JoinSideBySide(format, 6, 4, left.Plane(), right.Plane(), out.Target(), 0, 0);
    const int half = out.row_bytes / 2;
    for (int y = 0; y < 4; ++y) {
      EXPECT_TRUE(Holds(out, y, 0, left, y, 0, half)) << y;
      EXPECT_TRUE(Holds(out, y, half, right, y, 0, half)) << y;
    }
  }
}

// Two 640 x 480 RGB24 frames shifted 8 pixels: each half receives 632 columns (1896 bytes) 12
// bytes in, the left frame read from 24 bytes into its rows.
TEST(SideBySideJoin, NegativeHorizontalParallaxShiftsTheLeftEye) {
  const Frame left(640, 480, JoinFormat::kRgb24, 1), right(640, 480, JoinFormat::kRgb24, 2);
  Joined out(left);
  JoinSideBySide(JoinFormat::kRgb24, 640, 480, left.Plane(), right.Plane(), out.Target(), -8, 0);
  for (int y = 0; y < 480; ++y) {
    ASSERT_TRUE(Untouched(out, y, 0, 12)) << y;
    ASSERT_TRUE(Holds(out, y, 12, left, y, 24, 1896)) << y;
    ASSERT_TRUE(Untouched(out, y, 1908, 1932)) << y;
    ASSERT_TRUE(Holds(out, y, 1932, right, y, 0, 1896)) << y;
    ASSERT_TRUE(Untouched(out, y, 3828, 3840)) << y;
  }
}

// YUY2 shifts go by whole pixel pairs: 3 pixels read 4 bytes in and place at 0; 5 pixels read 8
// bytes in and place 4 bytes in.
TEST(SideBySideJoin, Yuy2ShiftsRoundDownToPixelPairs) {
  struct Case {
    int parallax_x, source_skip, target_column;
    bool left_shifted;
  };
  for (const Case& c : {Case{-3, 4, 0, true}, Case{5, 8, 4, false}, Case{-1, 0, 0, true}}) {
    const Frame left(8, 2, JoinFormat::kYuy2, 1), right(8, 2, JoinFormat::kYuy2, 2);
    Joined out(left);
    JoinSideBySide(JoinFormat::kYuy2, 8, 2, left.Plane(), right.Plane(), out.Target(), c.parallax_x,
                   0);
    const int count = 16 - c.source_skip;
    const int left_from = c.left_shifted ? c.source_skip : 0;
    const int right_from = c.left_shifted ? 0 : c.source_skip;
    for (int y = 0; y < 2; ++y) {
      EXPECT_TRUE(Untouched(out, y, 0, c.target_column)) << c.parallax_x;
      EXPECT_TRUE(Holds(out, y, c.target_column, left, y, left_from, count)) << c.parallax_x;
      EXPECT_TRUE(Holds(out, y, 16 + c.target_column, right, y, right_from, count)) << c.parallax_x;
      EXPECT_TRUE(Untouched(out, y, 32 - c.source_skip + c.target_column, 32)) << c.parallax_x;
    }
  }
}

// A vertical shift of 6 rows skips 6 rows of one eye and places both 3 rows in.
TEST(SideBySideJoin, VerticalParallaxSkipsRowsOfOneEye) {
  for (int parallax_y : {6, -6}) {
    const Frame left(4, 10, JoinFormat::kRgb24, 1), right(4, 10, JoinFormat::kRgb24, 2);
    Joined out(left);
    JoinSideBySide(JoinFormat::kRgb24, 4, 10, left.Plane(), right.Plane(), out.Target(), 0,
                   parallax_y);
    const int left_skip = parallax_y < 0 ? 6 : 0, right_skip = parallax_y < 0 ? 0 : 6;
    for (int y : {0, 1, 2, 7, 8, 9}) EXPECT_TRUE(RowUntouched(out, y)) << parallax_y << " " << y;
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(Holds(out, 3 + k, 0, left, left_skip + k, 0, 12)) << parallax_y;
      EXPECT_TRUE(Holds(out, 3 + k, 12, right, right_skip + k, 0, 12)) << parallax_y;
    }
  }
}

// A top-down RGB24 buffer is handed over from its last row upwards, so the skipped rows are still
// the picture's bottom ones.
TEST(SideBySideJoin, NegativeStridesWalkTopDownBuffersBottomUp) {
  const Frame left(4, 6, JoinFormat::kRgb24, 1), right(4, 6, JoinFormat::kRgb24, 2);
  Joined out(left);
  auto last_row = [](const Frame& f) { return JoinPlane{f.Row(f.height - 1), -f.stride}; };
  JoinSideBySide(JoinFormat::kRgb24, 4, 6, last_row(left), last_row(right),
                 {out.bytes.data() + 5 * out.row_bytes, -out.row_bytes}, 0, -2);
  // In memory order: the left eye loses its 2 bottom rows, the right its 2 top ones; both land
  // one row up from the bottom.
  EXPECT_TRUE(RowUntouched(out, 0));
  EXPECT_TRUE(RowUntouched(out, 5));
  for (int y = 1; y <= 4; ++y) {
    EXPECT_TRUE(Holds(out, y, 0, left, y - 1, 0, 12)) << y;
    EXPECT_TRUE(Holds(out, y, 12, right, y + 1, 0, 12)) << y;
  }
}

TEST(SideBySideJoin, OutOfRangeInputsCopyNothing) {
  struct Case {
    int width, height, parallax_x, parallax_y;
  };
  const Frame left(8, 4, JoinFormat::kRgb24, 1), right(8, 4, JoinFormat::kRgb24, 2);
  for (const Case& c :
       {Case{8, 4, 8, 0}, Case{8, 4, -8, 0}, Case{8, 4, 0, 4}, Case{8, 4, 0, -4},
        Case{8, 4, INT_MIN, 0}, Case{8, 4, 0, INT_MIN}, Case{0, 4, 0, 0}, Case{8, -1, 0, 0}}) {
    Joined out(left);
    JoinSideBySide(JoinFormat::kRgb24, c.width, c.height, left.Plane(), right.Plane(), out.Target(),
                   c.parallax_x, c.parallax_y);
    for (int y = 0; y < 4; ++y)
      EXPECT_TRUE(RowUntouched(out, y)) << c.width << " " << c.height << " " << c.parallax_x;
  }
}

TEST(SideBySideJoin, MissingEyeLeavesItsHalfAlone) {
  const Frame right(4, 2, JoinFormat::kRgb24, 2);
  Joined out(right);
  JoinSideBySide(JoinFormat::kRgb24, 4, 2, {}, right.Plane(), out.Target(), 0, 0);
  for (int y = 0; y < 2; ++y) {
    EXPECT_TRUE(Untouched(out, y, 0, 12));
    EXPECT_TRUE(Holds(out, y, 12, right, y, 0, 12));
  }
}

TEST(SideBySideJoin, BlackIsZeroForRgbAndVideoBlackForYuy2) {
  std::vector<uint8_t> rgb(2 * 7, kUntouched), yuy2(2 * 9, kUntouched);
  FillJoinBlack(JoinFormat::kRgb24, 2, 2, {rgb.data(), 7});
  FillJoinBlack(JoinFormat::kYuy2, 4, 2, {yuy2.data(), 9});
  for (int y = 0; y < 2; ++y) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rgb[y * 7 + i], 0);
    EXPECT_EQ(rgb[y * 7 + 6], kUntouched);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(yuy2[y * 9 + i], i % 2 == 0 ? 16 : 128);
    EXPECT_EQ(yuy2[y * 9 + 8], kUntouched);
  }
}

}  // namespace
}  // namespace tavora
