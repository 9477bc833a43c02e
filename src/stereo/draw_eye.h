// Putting one eye's picture into its rectangle, mirrored or not, on the smooth or plain path.
#pragma once

#include "platform/draw.h"
#include "stereo/presentation.h"

namespace tavora {

enum class Mirror { kNone, kHorizontal, kVertical };

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Source rectangle of the picture in DIB terms (rows from the bottom).
struct SourceRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Mirrored pictures go through the stretch call in either path; unmirrored ones through the
// smooth stretch or the plain blit.
void DrawEye(Surface& target, const DibSource& source, const SourceRect& from, const Rect& to,
             Mirror mirror, bool smooth);

// Truncating integer division that treats a zero divisor as "no size": 0.
inline int64_t SafeDiv(int64_t a, int64_t b) {
  return b == 0 ? 0 : a / b;
}

}  // namespace tavora
