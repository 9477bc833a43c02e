// What the PNG tests share: libpng's writer callbacks into a byte vector.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace tavora::test {

inline void WriteToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
inline void FlushNothing(png_structp) {}
// libpng must not return from its error callback: back to the writer's jump point.
inline void WriteError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

}  // namespace tavora::test
