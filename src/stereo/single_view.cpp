// One eye only (method 24, and 22 while no 3D output runs), and the source material as it came
// in (27).
#include <algorithm>

#include "stereo/draw_eye.h"
#include "stereo/overlays.h"
#include "stereo/renderers.h"

namespace tavora {

namespace {}  // namespace

// The window shows one view fitted to the whole area: a stored pair draws the left picture, or the
// right one when swapped, and a frame source draws one half of the frame. Example with fit on:
// area 1920x1080, picture 1000x800 gives min(192, 135) = 135, so 1350x1080 is drawn at x 285, y 0.
int DrawSingleView(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const bool smooth = SmoothPath(view);
  const bool swapped = view.swap == 1;

  if (!IsFrameSource(right)) {
    // Swapped, the right picture is drawn with its own header.
    const EyeSource& eye = swapped ? right : left;
    // Height is at least 1, so the divisions by h below cannot divide by zero.
    const int64_t w = eye.width(), h = std::max(eye.height(), 1);
    // With fit on, the zoom is recomputed from the area on every call; otherwise the stored zoom
    // is used as it is.
    if (view.fit == 1)
      view.zoom = int(std::min(SafeDiv(int64_t(area_w) * 100, w), int64_t(area_h) * 100 / h));
    const int dw = int(WidthInMode(w, view.zoom, view.width_mode));
    const int dh = int(h * view.zoom / 100);
    const int x = (area_w - dw) / 2, y = (area_h - dh) / 2;
    // The surround is painted only when BordersDue reports it due, and BordersPainted is called
    // straight after.
    if (BordersDue(view)) {
      FillBorders(target, 0, 0, area_w, area_h, x, y, dw, dh);
      BordersPainted(view);
    }
    DrawEye(target, eye.dib(), {0, 0, int(w), int(h)}, {x, y, dw, dh}, Mirror::kNone, smooth);
  } else {
    const int64_t w = left.width(), h = std::max(left.height(), 1);
    // The fit uses one view's width: for a 1920-wide frame, 960 normally, 1920 at double width and
    // 480 at half width. The width mode is already in p, so dw below is plain zoom times p.
    const int64_t p = FrameViewWidth(int(w), view.width_mode);
    if (view.fit == 1)
      view.zoom = int(std::min(SafeDiv(int64_t(area_w) * 100, p), int64_t(area_h) * 100 / h));
    const int dw = int(int64_t(view.zoom) * p / 100);
    const int dh = int(int64_t(view.zoom) * h / 100);
    const int x = (area_w - dw) / 2, y = (area_h - dh) / 2;
    if (BordersDue(view)) {
      FillBorders(target, 0, 0, area_w, area_h, x, y, dw, dh);
      BordersPainted(view);
    }
    // With an odd frame width, the last column falls in neither half.
    const int fw = int(w) / 2;
    const SourceRect from = swapped ? SourceRect{fw, 0, fw, int(h)} : SourceRect{0, 0, fw, int(h)};
    DrawEye(target, left.dib(), from, {x, y, dw, dh}, Mirror::kNone, smooth);
    DrawScreenCommentBand(target, view, ctx.picture, x, y, dw, dh);
  }
  DrawHelpText(target, view);
  return 0;
}

// Shows the material as it came: a stored pair as two pictures, each centred in its half of the
// area, and a frame source as the whole frame centred in the area.
int DrawSourceImage(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const int half = area_w / 2;
  const bool smooth = SmoothPath(view);
  const int mode = view.width_mode;
  const int64_t w = left.width(), h = std::max(left.height(), 1);

  if (!IsFrameSource(right)) {
    // Both pictures as they are, each centred in its half; swap does not apply.
    const int64_t ws = mode == kWidthDouble ? 4 * w : mode == kWidthHalf ? w : 2 * w;
    if (view.fit == 1)
      view.zoom = int(std::min(int64_t(area_h) * 100 / h, SafeDiv(int64_t(area_w) * 100, ws)));
    int64_t dest_w = ws * view.zoom / 200;
    // A stored zoom that overflows a half is cut to the width fit, and the height check may then
    // cut it further. Lowering the zoom for height only narrows the picture, so the width still
    // fits.
    if (dest_w > half) {
      view.zoom = int(SafeDiv(int64_t(area_w) * 100, ws));
      dest_w = ws * view.zoom / 200;
    }
    int64_t dest_h = int64_t(view.zoom) * h / 100;
    if (dest_h > area_h) {
      view.zoom = int(int64_t(area_h) * 100 / h);
      dest_w = ws * view.zoom / 200;
      dest_h = int64_t(view.zoom) * h / 100;
    }
    const int dw = int(dest_w), dh = int(dest_h);
    const int x = (half - dw) / 2, y = (area_h - dh) / 2;
    if (BordersDue(view)) {
      FillBorders(target, 0, 0, half, area_h, x, y, dw, dh);
      FillBorders(target, half, 0, area_w - half, area_h, x, y, dw, dh);
      BordersPainted(view);
    }
    DrawEye(target, left.dib(), {0, 0, left.width(), left.height()}, {x, y, dw, dh}, Mirror::kNone,
            smooth);
    DrawEye(target, right.dib(), {0, 0, right.width(), right.height()}, {half + x, y, dw, dh},
            Mirror::kNone, smooth);
  } else {
    const int64_t ws = WidthForFit(w, mode);
    if (view.fit == 1)
      view.zoom = int(std::min(int64_t(area_h) * 100 / h, SafeDiv(int64_t(area_w) * 100, ws)));
    const int dw = int(ws * view.zoom / 100), dh = int(h * view.zoom / 100);
    const int x = (area_w - dw) / 2, y = (area_h - dh) / 2;
    if (BordersDue(view)) {
      FillBorders(target, 0, 0, area_w, area_h, x, y, dw, dh);
      BordersPainted(view);
    }
    DrawEye(target, left.dib(), {0, 0, int(w), int(h)}, {x, y, dw, dh}, Mirror::kNone, smooth);
  }
  DrawHelpText(target, view);
  return 0;
}

}  // namespace tavora
