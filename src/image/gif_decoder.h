// GIF pictures: our own block walk and LZW decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"
#include "state/view_state.h"

namespace tavora {

// Decodes a GIF held in memory into what it shows when its animation ends: its images laid one
// after another on the logical screen, each after the previous one's disposal, transparent
// pixels and uncovered screen white, as a 24-bit Image. A single image filling the screen comes
// as an Image of 1, 4 or 8 bits per pixel with its colour table instead, its transparent entry
// white. A comment extension becomes the picture comment. None for anything that is not a GIF or
// has no image that can be decoded.
Image DecodeGif(const uint8_t* data, size_t size, PictureState& picture);
Image LoadGif(const std::string& path, PictureState& picture);

}  // namespace tavora
