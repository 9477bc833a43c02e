// PNG and PNS pictures through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"
#include "state/view_state.h"

namespace tavora {

// An Image of 1, 4, 8 or 24 bits with transparency flattened onto white; the first short text
// chunk becomes the picture comment (the comment is emptied otherwise). None for anything that is
// not a PNG the library decodes.
Image DecodePng(const uint8_t* data, size_t size, PictureState& picture);
Image LoadPng(const std::string& path, PictureState& picture);

}  // namespace tavora
