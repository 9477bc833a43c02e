// GIF pictures: our own block walk and LZW decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"
#include "state/view_state.h"

namespace tavora {

// Decodes the last image of a GIF held in memory into an Image of 1, 4 or 8 bits per pixel with
// its colour table; a comment extension becomes the picture comment. None for anything that is
// not a GIF or has no image.
Image DecodeGif(const uint8_t* data, size_t size, PictureState& picture);
Image LoadGif(const std::string& path, PictureState& picture);

}  // namespace tavora
