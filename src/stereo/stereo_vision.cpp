// The shutter-glasses output (method 22 while its output runs): both eyes side by side on the
// stereo surface's picture area, each in a screen-sized half, always on the plain path.
#include <algorithm>

#include "stereo/draw_eye.h"
#include "stereo/half_fit.h"
#include "stereo/overlays.h"
#include "stereo/renderers.h"

namespace tavora {

int DrawStereoVision(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int screen_w = target.width() / 2, screen_h = target.height();
  const int64_t w = left.width(), h = std::max(left.height(), 1);
  if (left.pixels == nullptr || screen_w <= 0 || screen_h <= 0 || w <= 0) return 1;
  const int mode = view.width_mode;
  const bool frame = IsFrameSource(right);

  int64_t dest_w, dest_h;
  if (!frame) {
    const PairFit fit = FitPairIn(screen_w, screen_h, w, h, mode);
    CapZoom(view, fit.zoom);
    dest_w = WidthInMode(fit.basis, view.zoom, mode);
    dest_h = h * view.zoom / 100;
  } else {
    const int64_t p = FrameViewWidth(int(w), mode);
    CapZoom(view, FitZoomIn(screen_w, screen_h, p, h));
    dest_w = p * view.zoom / 100;
    dest_h = h * view.zoom / 100;
  }
  const int dw = int(dest_w), dh = int(dest_h);
  const int x = (screen_w - dw) / 2, y = (screen_h - dh) / 2;

  // No cache to rebuild here, so both flags are done with once the surround is black. The eyes
  // cover the rest, so only the surround of each half is painted (an odd last column too).
  if (BordersDue(view)) {
    FillBorders(target, 0, 0, screen_w, screen_h, x, y, dw, dh);
    FillBorders(target, screen_w, 0, target.width() - screen_w, screen_h, x, y, dw, dh);
    BordersPainted(view);
  }

  const bool swapped = view.swap == 1;
  const int left_x = (swapped ? screen_w : 0) + x;
  const int right_x = (swapped ? 0 : screen_w) + x;
  if (!frame) {
    DrawEye(target, left.dib(), {0, 0, left.width(), left.height()}, {left_x, y, dw, dh},
            Mirror::kNone, false);
    DrawEye(target, right.dib(), {0, 0, right.width(), right.height()}, {right_x, y, dw, dh},
            Mirror::kNone, false);
  } else {
    const int fw = int(w) / 2;
    DrawEye(target, left.dib(), {0, 0, fw, int(h)}, {left_x, y, dw, dh}, Mirror::kNone, false);
    DrawEye(target, left.dib(), {fw, 0, fw, int(h)}, {right_x, y, dw, dh}, Mirror::kNone, false);
    DrawScreenCommentBand(target, view, ctx.picture, left_x, y, dw, dh);
    DrawScreenCommentBand(target, view, ctx.picture, right_x, y, dw, dh);
  }
  DrawHelpText(target, view);
  return 1;
}

}  // namespace tavora
