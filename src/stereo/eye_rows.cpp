/*
 * Turns eye pictures into row views (pointer, stride, size) and serves single rows, padding short
 * or missing ones with black in a caller's scratch buffer.
 */
#include "stereo/eye_rows.h"

#include <algorithm>
#include <cstring>

namespace tavora {

bool Usable24(const EyeSource& eye) {
  return eye.pixels != nullptr && LoadLE16(eye.info + dib::kBitCount) == 24 && eye.width() > 0 &&
         eye.height() > 0;
}

namespace {
size_t Stride(const EyeSource& eye) {
  return size_t(ImageRowBytes64(uint64_t(eye.width()), 24));
}
}  // namespace

EyeRows PairEye(const EyeSource& eye) {
  if (!Usable24(eye)) return {};
  return {eye.pixels, Stride(eye), eye.height(), eye.width()};
}

EyeRows FrameEye(const EyeSource& frame, int index, int view_w) {
  if (!Usable24(frame)) return {};
  // The right view starts view_w pixels of 3 bytes into each row, while the stride stays the whole
  // frame's.
  return {frame.pixels + size_t(index) * size_t(view_w) * 3, Stride(frame), frame.height(), view_w};
}

const uint8_t* EyeRow(const EyeRows& eye, int i, int n, std::vector<uint8_t>& scratch) {
  // A row at or past the eye's row count has no source and comes back fully black.
  const uint8_t* row = i < eye.rows ? eye.pixels + size_t(i) * eye.stride : nullptr;
  if (row && eye.columns >= n) return row;
  scratch.assign(size_t(n) * 3, 0);
  if (row) std::memcpy(scratch.data(), row, size_t(std::min(eye.columns, n)) * 3);
  return scratch.data();
}

}  // namespace tavora
