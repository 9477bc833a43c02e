// The picture the pixel renderers (anaglyphs, interlace, sub-pixel, checkerboard) compose into
// before it is put on the screen.
#pragma once

#include "stereo/presentation.h"

namespace tavora {

// A pair source gets a fresh black width x height picture each call; a frame source keeps its
// picture between frames and gets a new one only when the width mode differs from the one it was
// made for, the geometry changed flag is set (it is then cleared) or the size no longer matches.
// None when memory is short (the renderer then draws nothing).
Image* CompositionTarget(RenderContext& ctx, bool frame_source, int width, int height);

// Frees the picture after a pair-source composition; a frame source keeps it.
void ReleaseCompositionTarget(RenderContext& ctx, bool frame_source);

}  // namespace tavora
