// The band under a picture that carries its comment.
#pragma once

#include <string_view>

#include "image/image.h"
#include "platform/surface.h"

namespace tavora {

// Fills [left, right) x [top, bottom) black and writes the comment in light grey, centred at the
// top with a tenth of the band's height above it, in the comment face at 80 % of the band height.
void DrawCommentBand(Surface& target, int left, int top, int right, int bottom,
                     std::string_view comment, std::string_view face);

// The same band drawn into a 24-bit Image over the rectangle measured from the picture's top.
// False when no drawing surface could be had.
bool DrawCommentBandIntoImage(Image& image, int left, int top, int right, int bottom,
                              std::string_view comment, std::string_view face);

// A 24-bit bottom-up Image holding the surface's pixels; none when memory is short.
Image ImageFromSurface(const Surface& surface);

}  // namespace tavora
