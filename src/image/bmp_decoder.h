// Windows bitmap files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace tavora {

// Decodes a BMP held in memory into an Image (any bit count the file has; LoadPicture converts it
// to 24 bits). None for anything that is not a BMP or whose pixels the file does not hold.
Image DecodeBmp(const uint8_t* data, size_t size);
Image LoadBmp(const std::string& path);

}  // namespace tavora
