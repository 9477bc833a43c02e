// What the JPEG fuzz targets share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavora::fuzz {

// True when any frame header in the bytes claims more than 4 million pixels. Decoding a picture
// of many millions of pixels only costs time and memory (the library fills what the data lacks),
// its code is the same as for a small one; the decoder's own refusal of absurd sizes is covered
// by the tests. Every position is looked at, so no frame header the library could read is missed.
inline bool ClaimsLargePicture(const uint8_t* data, size_t size) {
  for (size_t p = 0; p + 8 < size; ++p) {
    if (data[p] != 0xFF || (data[p + 1] & 0xF0) != 0xC0) continue;
    const uint8_t kind = data[p + 1] & 0x0F;
    if (kind == 0x4 || kind == 0x8 || kind == 0xC) continue;  // tables, not frames
    const uint64_t height = (uint64_t(data[p + 5]) << 8) | data[p + 6];
    const uint64_t width = (uint64_t(data[p + 7]) << 8) | data[p + 8];
    if (width * height > (uint64_t(1) << 22)) return true;
  }
  return false;
}

}  // namespace tavora::fuzz
