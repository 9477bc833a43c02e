// Telling picture files from other files by their first bytes, as the decoders do before they
// read any further.
#pragma once

#include <string>

namespace tavora {

// True when the path names a regular, readable file that starts as a JPEG (and so a JPS or MPO),
// PNG (and PNS), TIFF, GIF or BMP file does. Only the first bytes are read, so a picture that is
// damaged further on still passes.
bool LooksLikePicture(const std::string& path);

}  // namespace tavora
