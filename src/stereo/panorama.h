// Wide pictures scrolled sideways, drawn 1:1 in a strip at the top of the window.
#pragma once

#include <cstdint>

#include "platform/draw.h"
#include "platform/surface.h"

namespace tavora {

// The first picture column shown after elapsed_ms milliseconds: mode 1 wraps around once every
// 20 seconds, mode 2 or more goes back and forth at 0.36 pixel a millisecond. picture_width is the
// picture's width, span the width of the window strip. 0 where no position is defined.
int PanoramaOffset(int mode, int64_t elapsed_ms, int picture_width, int span);

// Draws columns x .. x + span of the picture into [dest_x, dest_x + span) at row dest_y, 1:1,
// continuing from the picture's first column when the span runs past its end.
void DrawPanoramaStrip(Surface& target, int dest_x, int dest_y, int span, const DibSource& source,
                       int picture_width, int picture_height, int x);

}  // namespace tavora
