// Side by side (methods 0-3) and above/below (4-7): each eye in its own half of the window,
// either position optionally mirrored. Mirroring belongs to the position, not to the eye.
#include <algorithm>
#include <utility>

#include "stereo/draw_eye.h"
#include "stereo/half_fit.h"
#include "stereo/overlays.h"
#include "stereo/panorama.h"
#include "stereo/renderers.h"

namespace tavora {

namespace {

// Which positions (first: left or top, second: right or bottom) are mirrored for a method.
// Methods drawn side by side while their own renderer is missing are never mirrored.
// What both pair renderers start from: the picture's size, the width mode, the scaling path,
// whether a movie frame is the source, and which of the two places are mirrored (the low two
// bits of the side-by-side and above/below codes).
struct PairStart {
  int64_t w, h;
  int mode;
  bool smooth, frame, mirror_first, mirror_second;
};

PairStart StartOf(const RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  const int type = ctx.view.stereo_type;
  const int variant = type >= 0 && type <= 7 ? type & 3 : 0;
  return PairStart{left.width(),
                   std::max(left.height(), 1),
                   ctx.view.width_mode,
                   SmoothPath(ctx.view),
                   IsFrameSource(right),
                   variant == 1 || variant == 3,
                   variant == 2 || variant == 3};
}

// These renderers repaint their whole area every time, so the surround is always fresh.
void Finish(RenderContext& ctx) {
  BordersPainted(ctx.view);
  DrawHelpText(ctx.target, ctx.view);
}

// The wide picture scrolled through each half, 1:1 at the top.
void SideBySidePanorama(RenderContext& ctx, const EyeSource& first, const EyeSource& second) {
  Surface& target = ctx.target;
  const int half = target.width() / 2;
  FillRect(target, 0, 0, target.width(), target.height(), MakeRgb(0, 0, 0));
  const int wp = first.width(), hp = first.height();
  const int x = PanoramaOffset(ctx.view.panorama_scroll, ctx.view.panorama_elapsed_ms, wp, half);
  DrawPanoramaStrip(target, 0, 0, half, first.dib(), wp, hp, x);
  DrawPanoramaStrip(target, half, 0, half, second.dib(), wp, hp, x);
  Finish(ctx);
}

}  // namespace

int DrawSideBySide(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const int half = area_w / 2;
  const auto [w, h, mode, smooth, frame, mirror_first, mirror_second] = StartOf(ctx, left, right);

  if (!frame && view.panorama_scroll != 0) {
    const bool swapped = view.swap == 1;
    SideBySidePanorama(ctx, swapped ? right : left, swapped ? left : right);
    return 0;
  }

  int64_t dest_w, dest_h;
  if (!frame) {
    const PairFit fit = FitPairIn(half, area_h, w, h, mode);
    CapZoom(view, fit.zoom);
    dest_w = WidthInMode(fit.basis, view.zoom, mode);
    dest_h = h * view.zoom / 100;
  } else {
    const int64_t p = FrameViewWidth(int(w), mode);
    CapZoom(view, FitZoomIn(half, area_h, p, h));
    dest_w = int64_t(view.zoom) * p / 100;
    dest_h = int64_t(view.zoom) * h / 100;
  }
  const int dw = int(dest_w), dh = int(dest_h);
  const int x0 = (half - dw) / 2;
  const int y = (area_h - dh) / 2;

  // The whole area is repainted, as if composed in a fresh black off-screen buffer: each half's
  // surround, the strips above and below painted across both halves at once.
  const Rgb black = MakeRgb(0, 0, 0);
  FillRect(target, 0, 0, area_w, y + 1, black);
  FillRect(target, 0, y + dh - 1, area_w, area_h, black);
  for (const auto& [origin, width] : {std::pair{0, half}, std::pair{half, area_w - half}}) {
    FillRect(target, origin, 0, origin + x0 + 1, area_h, black);
    FillRect(target, origin + x0 + dw - 1, 0, origin + width, area_h, black);
  }
  if (area_w - 2 * half > 0) FillRect(target, 2 * half, 0, area_w, area_h, black);

  const bool swapped = view.swap == 1;
  if (!frame) {
    const SourceRect all{0, 0, int(w), int(h)};
    const EyeSource& first = swapped ? right : left;
    const EyeSource& second = swapped ? left : right;
    DrawEye(target, first.dib(), all, {x0, y, dw, dh},
            mirror_first ? Mirror::kHorizontal : Mirror::kNone, smooth);
    DrawEye(target, second.dib(), all, {half + x0, y, dw, dh},
            mirror_second ? Mirror::kHorizontal : Mirror::kNone, smooth);
  } else {
    const int fw = int(w) / 2;
    const SourceRect left_half{0, 0, fw, int(h)}, right_half{fw, 0, fw, int(h)};
    if (!smooth && !swapped && !mirror_first && !mirror_second && x0 == 0 && dw == half && dw > 0 &&
        dh > 0) {
      // The views fill their halves edge to edge in the frame's own order: one blit of the
      // whole frame puts every column where the two would (column i of the right half maps to
      // fw + i x fw / dw, the whole frame's 2fw x (dw + i) / 2dw).
      DrawEye(target, left.dib(), {0, 0, 2 * fw, int(h)}, {0, y, 2 * dw, dh}, Mirror::kNone, false);
    } else {
      DrawEye(target, left.dib(), swapped ? right_half : left_half, {x0, y, dw, dh},
              mirror_first ? Mirror::kHorizontal : Mirror::kNone, smooth);
      DrawEye(target, left.dib(), swapped ? left_half : right_half, {half + x0, y, dw, dh},
              mirror_second ? Mirror::kHorizontal : Mirror::kNone, smooth);
    }
    DrawScreenCommentBand(target, view, ctx.picture, x0, y, dw, dh);
    DrawScreenCommentBand(target, view, ctx.picture, half + x0, y, dw, dh);
  }
  Finish(ctx);
  return 0;
}

int DrawAboveBelow(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const int half_h = area_h / 2;
  const auto [w, h, mode, smooth, frame, mirror_first, mirror_second] = StartOf(ctx, left, right);

  int64_t dest_w, dest_h;
  if (!frame) {
    CapZoom(view, FitZoomIn(area_w, half_h, w, h));
    dest_w = WidthInMode(w, view.zoom, mode);
    dest_h = int64_t(view.zoom) * h / 100;
    // A picture a few pixels short of the half height is stretched to fill it exactly.
    if (std::abs(dest_h - half_h) < 5) dest_h = half_h;
  } else {
    const int64_t p = FrameViewWidth(int(w), mode);
    CapZoom(view, FitZoomIn(area_w, half_h, p, h));
    dest_h = int64_t(view.zoom) * h / 100;
    dest_w = int64_t(view.zoom) * p / 100;
  }
  const int dw = int(dest_w), dh = int(dest_h);
  const int y0 = (half_h - dh) / 2;
  const int x = (area_w - dw) / 2;

  FillBorders(target, 0, 0, area_w, half_h, x, y0, dw, dh);
  FillBorders(target, 0, half_h, area_w, area_h - half_h, x, y0, dw, dh);

  const bool swapped = view.swap == 1;
  const Mirror top_mirror = mirror_first ? Mirror::kVertical : Mirror::kNone;
  const Mirror bottom_mirror = mirror_second ? Mirror::kVertical : Mirror::kNone;
  if (!frame) {
    const SourceRect all{0, 0, int(w), int(h)};
    DrawEye(target, (swapped ? right : left).dib(), all, {x, y0, dw, dh}, top_mirror, smooth);
    DrawEye(target, (swapped ? left : right).dib(), all, {x, half_h + y0, dw, dh}, bottom_mirror,
            smooth);
  } else {
    const int fw = int(w) / 2;
    const SourceRect left_half{0, 0, fw, int(h)}, right_half{fw, 0, fw, int(h)};
    DrawEye(target, left.dib(), swapped ? right_half : left_half, {x, y0, dw, dh}, top_mirror,
            smooth);
    DrawEye(target, left.dib(), swapped ? left_half : right_half, {x, half_h + y0, dw, dh},
            bottom_mirror, smooth);
  }
  Finish(ctx);
  return 0;
}

}  // namespace tavora
