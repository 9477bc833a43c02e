// What is drawn over the composed picture.
#pragma once

#include "platform/surface.h"
#include "state/view_state.h"

namespace tavora {

// The 18 help lines, black shadow first, then white one pixel right and down; only when help is
// on.
void DrawHelpText(Surface& target, const ViewState& view);

// A movie frame view shown at (x, y, w, h) carries its comment band at the bottom; it is drawn
// again at screen resolution rather than scaled, while the comment is shown and in normal width.
void DrawScreenCommentBand(Surface& target, const ViewState& view, const PictureState& picture,
                           int x, int y, int w, int h);

}  // namespace tavora
