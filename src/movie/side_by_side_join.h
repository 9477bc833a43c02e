// The join of two eyes' frames into one frame twice as wide: the left eye's frame in the left
// half, the right eye's in the right half, shifted by the camera's parallax offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavora {

enum class JoinFormat {
  kRgb24,  // 3 bytes a pixel, blue, green, red; rows bottom-up (first row = picture's bottom)
  kYuy2,   // 2 bytes a pixel, Y0 U Y1 V for each pair; rows top-down
};

// One input frame. Rows are given in the format's own order (see JoinFormat), so a top-down
// buffer hands over an RGB24 frame as its last row with a negative stride. A null first_row is
// a missing frame: its half is left as it is.
struct JoinPlane {
  const uint8_t* first_row = nullptr;
  ptrdiff_t stride = 0;
};

struct JoinTarget {
  uint8_t* first_row = nullptr;
  ptrdiff_t stride = 0;
};

// Bytes a pixel takes in the format.
int JoinBytesPerPixel(JoinFormat format);

// Copies two width x height frames into the two halves of out, which is 2 * width pixels wide and
// height rows high. A negative parallax_x takes the left frame from parallax_x columns in,
// otherwise the right one; a negative parallax_y skips that many rows of the left frame,
// otherwise of the right one; both halves' content is placed half the offsets into the output.
// Writes only the copied areas. An offset as large as the frame, or a size below 1, copies
// nothing. Nothing is read beyond width pixels of height rows of each input.
void JoinSideBySide(JoinFormat format, int width, int height, JoinPlane left, JoinPlane right,
                    JoinTarget out, int parallax_x, int parallax_y);

// Fills width x height pixels of out with black.
void FillJoinBlack(JoinFormat format, int width, int height, JoinTarget out);

}  // namespace tavora
