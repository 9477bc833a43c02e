// TIFF pictures through libtiff, first image only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace tavora {

// An Image of 1, 4, 8 or 24 bits, or none for anything that is not a TIFF of an accepted
// compression and photometric kind.
Image DecodeTiff(const uint8_t* data, size_t size);
Image LoadTiff(const std::string& path);

}  // namespace tavora
