// Fitting a view into its part of the target (each eye in its own half, side by side or above
// and below): the arithmetic the renderers that place whole views share.
#pragma once

#include <cstdint>

#include "stereo/draw_eye.h"
#include "stereo/renderers.h"

namespace tavora {

// The width a view basis x h fills in an area_w x area_h area at the largest scale that fits it.
inline int64_t FitWidthIn(int64_t area_w, int64_t area_h, int64_t basis, int64_t h) {
  return SafeDiv(area_w * 100, area_h) < SafeDiv(basis * 100, h) ? area_w
                                                                 : SafeDiv(area_h * basis, h);
}

// A pair's fitted zoom and the width the zoom counts from: the width mode widens or narrows the
// view for the fit and converts back after it (2 x (w/2) at half width), so the mode is applied
// to the drawn width once.
struct PairFit {
  int64_t basis = 0;
  int64_t zoom = 0;
};
inline PairFit FitPairIn(int64_t area_w, int64_t area_h, int64_t w, int64_t h, int mode) {
  int64_t v = WidthForFit(w, mode);
  int64_t fit_w = FitWidthIn(area_w, area_h, v, h);
  if (mode == kWidthDouble) {
    fit_w /= 2;
    v /= 2;
  } else if (mode == kWidthHalf) {
    fit_w *= 2;
    v *= 2;
  }
  return {v, SafeDiv(fit_w * 100, v)};
}

// The fitted zoom of a view basis x h whose width mode needs no conversion (a frame's view).
inline int64_t FitZoomIn(int64_t area_w, int64_t area_h, int64_t basis, int64_t h) {
  return SafeDiv(FitWidthIn(area_w, area_h, basis, h) * 100, basis);
}

// The fitted zoom replaces the stored one when fitting, and caps it otherwise.
inline void CapZoom(ViewState& view, int64_t fit_zoom) {
  if (view.fit == 1 || fit_zoom < view.zoom) view.zoom = int(fit_zoom);
}

}  // namespace tavora
