/*
 * JoinSideBySide works out the byte offsets once from the parallax. It then copies each kept row
 * of both eyes with one memcpy per eye, the right eye's row landing row_bytes further along the
 * output row. The join writes only what it copies, so FillJoinBlack is the separate way to blacken
 * a target.
 */
#include "movie/side_by_side_join.h"

#include <cstdlib>
#include <cstring>

namespace tavora {
namespace {

constexpr int kYuy2PixelPairBytes = 4;
constexpr uint8_t kYuy2BlackLuma = 16;
constexpr uint8_t kYuy2NeutralChroma = 128;

// YUY2 shifts must keep whole pixel pairs, or the chroma of a pair would be split.
int64_t AlignForFormat(JoinFormat format, int64_t bytes) {
  // Drops the remainder of a pixel pair: 6 bytes become 4.
  if (format == JoinFormat::kYuy2) return bytes - bytes % kYuy2PixelPairBytes;
  return bytes;
}

const uint8_t* RowAt(const JoinPlane& plane, int64_t row) {
  return plane.first_row + static_cast<ptrdiff_t>(row) * plane.stride;
}

uint8_t* RowAt(const JoinTarget& target, int64_t row) {
  return target.first_row + static_cast<ptrdiff_t>(row) * target.stride;
}

}  // namespace

int JoinBytesPerPixel(JoinFormat format) {
  return format == JoinFormat::kYuy2 ? 2 : 3;
}

void JoinSideBySide(JoinFormat format, int width, int height, JoinPlane left, JoinPlane right,
                    JoinTarget out, int parallax_x, int parallax_y) {
  if (width < 1 || height < 1 || out.first_row == nullptr) return;
  // Widened so that the smallest int has a magnitude too.
  const int64_t abs_x = std::llabs(static_cast<int64_t>(parallax_x));
  const int64_t abs_y = std::llabs(static_cast<int64_t>(parallax_y));
  // A shift as large as the frame leaves nothing of it to show.
  if (abs_x >= width || abs_y >= height) return;

  const int64_t pixel_bytes = JoinBytesPerPixel(format);
  // This is also where the right half starts in each output row, since both halves are width
  // pixels wide.
  const int64_t row_bytes = width * pixel_bytes;
  // With BGR, width 100 and parallax_x 5, source_skip is 15 bytes, target_column 6 and copy_bytes
  // 285. With YUY2, width 100 and parallax_x 3, source_skip 6 is cut to 4 and target_column 2 to
  // 0, so 196 bytes are copied.
  const int64_t source_skip = AlignForFormat(format, abs_x * pixel_bytes);
  const int64_t target_column = AlignForFormat(format, (abs_x / 2) * pixel_bytes);
  const int64_t copy_bytes = row_bytes - source_skip;
  // With height 50 and parallax_y -4, 46 rows are copied: the left eye from its row 4 and the
  // right from row 0, into output rows 2 to 47.
  const int64_t rows = height - abs_y;
  const int64_t target_first_row = abs_y / 2;

  const int64_t left_skip = parallax_x < 0 ? source_skip : 0;
  const int64_t right_skip = parallax_x < 0 ? 0 : source_skip;
  const int64_t left_first_row = parallax_y < 0 ? abs_y : 0;
  const int64_t right_first_row = parallax_y < 0 ? 0 : abs_y;

  for (int64_t k = 0; k < rows; ++k) {
    uint8_t* target = RowAt(out, target_first_row + k);
    if (left.first_row != nullptr)
      std::memcpy(target + target_column, RowAt(left, left_first_row + k) + left_skip,
                  static_cast<size_t>(copy_bytes));
    if (right.first_row != nullptr)
      std::memcpy(target + target_column + row_bytes,
                  RowAt(right, right_first_row + k) + right_skip, static_cast<size_t>(copy_bytes));
  }
}

void FillJoinBlack(JoinFormat format, int width, int height, JoinTarget out) {
  if (width < 1 || height < 1 || out.first_row == nullptr) return;
  const size_t row_bytes = static_cast<size_t>(width) * JoinBytesPerPixel(format);
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = RowAt(out, y);
    if (format == JoinFormat::kRgb24) {
      // All-zero bytes are black in BGR.
      std::memset(row, 0, row_bytes);
      continue;
    }
    // Luma at the even bytes, chroma at the odd ones.
    for (size_t i = 0; i < row_bytes; ++i)
      row[i] = (i % 2 == 0) ? kYuy2BlackLuma : kYuy2NeutralChroma;
  }
}

}  // namespace tavora
