// TIFF pictures the row conversions do not take (tiles, separate planes, YCbCr, Lab and the
// like) through libtiff's RGBA reading, and the one rule both paths lay transparency by.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>

#include "image/image.h"

namespace tavora {

// A colour channel c at alpha a laid on white, rounded.
inline uint8_t StraightOnWhite(int c, int a) {
  return uint8_t((c * a + 255 * (255 - a) + 127) / 255);
}
// The same for a channel already multiplied by its alpha; a damaged file may claim more colour
// than its alpha allows, which saturates rather than wraps.
inline uint8_t PremultipliedOnWhite(int c, int a) {
  return uint8_t(std::min(255, c + 255 - a));
}

// The current directory as a 24-bit Image laid on white, or none when libtiff cannot show it,
// its sides are outside 1..65535 or its RGBA raster would pass 1 GiB.
Image ReadTiffRgba(TIFF* tif);

}  // namespace tavora
