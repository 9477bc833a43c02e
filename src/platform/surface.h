// A drawing target: top-down rows of 32-bit pixels, bytes blue, green, red, X in memory (the
// layout of QImage::Format_RGB32 on a little-endian machine, so a window's back buffer can be
// wrapped without copying). X is kept at 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavora {

// 0x00RRGGBB, as it is stored in a pixel (with the X byte set).
using Rgb = uint32_t;
constexpr Rgb MakeRgb(int r, int g, int b) {
  return (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}
constexpr uint32_t kPixelX = 0xFF000000u;

class Surface {
 public:
  Surface() = default;
  // A memory surface, black. Fails (valid() false) for a non-positive size or when memory cannot
  // be had.
  static Surface Create(int width, int height);
  // Draws into memory the caller owns; stride in bytes, at least 4 x width.
  static Surface Wrap(uint8_t* bits, int width, int height, ptrdiff_t stride);

  Surface(Surface&&) noexcept = default;
  Surface& operator=(Surface&&) noexcept = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool valid() const { return bits_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  ptrdiff_t stride() const { return stride_; }
  uint8_t* bits() { return bits_; }
  const uint8_t* bits() const { return bits_; }
  uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(bits_ + y * stride_); }
  const uint32_t* Row(int y) const {
    return reinterpret_cast<const uint32_t*>(bits_ + y * stride_);
  }
  // 0x00RRGGBB of one pixel (X masked off); for tests and read-back.
  Rgb At(int x, int y) const { return Row(y)[x] & 0x00FFFFFFu; }

 private:
  std::unique_ptr<uint32_t[]> owned_;
  uint8_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  ptrdiff_t stride_ = 0;
};

}  // namespace tavora
