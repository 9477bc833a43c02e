// The smoothed stretch behind StretchMode::kHalftone.
#pragma once

#include "platform/dib_view.h"
#include "platform/surface.h"

namespace tavora {

// Draws the source rectangle (sx, sy, sw, sh; rows from the bottom, already inside the source)
// into the destination rectangle (dx, dy, |dw|, |dh|) with the mirroring rules of StretchDIBits,
// averaging the covered area when reducing and interpolating bilinearly when enlarging. Integer
// arithmetic only; clipped to the target.
void StretchHalftone(Surface& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                     int sh, const DibView& source);

}  // namespace tavora
