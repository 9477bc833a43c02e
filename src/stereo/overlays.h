// What is drawn over the composed picture.
#pragma once

#include "platform/surface.h"
#include "state/view_state.h"

namespace tavora {

// The 18 help lines, black shadow first, then white one pixel right and down; only when help is
// on.
void DrawHelpText(Surface& target, const ViewState& view);

}  // namespace tavora
