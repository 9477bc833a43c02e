// TIFF pictures through libtiff, first image only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace tavora {

// An Image of 1, 4, 8 or 24 bits with any transparency laid on white, or none for anything that
// is not a TIFF libtiff can decode and show.
Image DecodeTiff(const uint8_t* data, size_t size);
Image LoadTiff(const std::string& path);

}  // namespace tavora
