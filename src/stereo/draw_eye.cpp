/*
 * Draws one eye's picture into its rectangle, choosing halftone or colour-on-colour stretching
 * from the smooth flag and mirroring by negating the destination size.
 */
#include "stereo/draw_eye.h"

namespace tavora {

void DrawEye(Surface& target, const DibSource& source, const SourceRect& from, const Rect& to,
             Mirror mirror, bool smooth) {
  const StretchMode mode = smooth ? StretchMode::kHalftone : StretchMode::kColorOnColor;
  switch (mirror) {
    case Mirror::kHorizontal:
      // Starting from the right edge with a negative width flips the picture left to right.
      StretchDIBits(target, to.x + to.w, to.y, -to.w, to.h, from.x, from.y, from.w, from.h, source,
                    mode);
      break;
    case Mirror::kVertical:
      // Likewise, starting from the bottom edge with a negative height flips it top to bottom.
      StretchDIBits(target, to.x, to.y + to.h, to.w, -to.h, from.x, from.y, from.w, from.h, source,
                    mode);
      break;
    case Mirror::kNone:
      if (smooth)
        StretchDIBits(target, to.x, to.y, to.w, to.h, from.x, from.y, from.w, from.h, source, mode);
      else
        DrawDibDraw(target, to.x, to.y, to.w, to.h, source, from.x, from.y, from.w, from.h);
      break;
  }
}

}  // namespace tavora
