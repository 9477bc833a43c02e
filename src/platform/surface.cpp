/*
 * Builds drawing surfaces in two ways. Create allocates and owns a pixel buffer, while Wrap only
 * points at memory the caller keeps. On bad arguments or a failed allocation, both return a
 * default surface whose valid() is false.
 */
#include "platform/surface.h"

#include <algorithm>
#include <new>

namespace tavora {

Surface Surface::Create(int width, int height) {
  Surface s;
  if (width <= 0 || height <= 0) return s;
  const size_t count = size_t(width) * size_t(height);
  s.owned_.reset(new (std::nothrow) uint32_t[count]);
  if (!s.owned_) return s;
  // kPixelX by itself is black with the X byte at 0xFF, which the header requires of every pixel.
  std::fill_n(s.owned_.get(), count, kPixelX);
  s.bits_ = reinterpret_cast<uint8_t*>(s.owned_.get());
  s.width_ = width;
  s.height_ = height;
  s.stride_ = ptrdiff_t(width) * 4;
  return s;
}

Surface Surface::Wrap(uint8_t* bits, int width, int height, ptrdiff_t stride) {
  Surface s;
  if (!bits || width <= 0 || height <= 0 || stride < ptrdiff_t(width) * 4) return s;
  s.bits_ = bits;
  s.width_ = width;
  s.height_ = height;
  s.stride_ = stride;
  return s;
}

}  // namespace tavora
