// The renderers, one per family of stereo methods. Each composes the two eyes into the target.
#pragma once

#include <cstdint>

#include "stereo/presentation.h"

namespace tavora {

int DrawSideBySide(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawAboveBelow(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawSingleView(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawSourceImage(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawAnaglyph(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawRowInterlaced(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawColumnInterlaced(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawSharpLcd(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawDlpCheckerboard(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
int DrawIz3d(RenderContext& ctx, const EyeSource& left, const EyeSource& right);
// The stereo output's picture area: the target is both eyes side by side, each a screen wide.
// Returns 1.
int DrawStereoVision(RenderContext& ctx, const EyeSource& left, const EyeSource& right);

// A frame source carries no right pixel address: both views are halves of one frame.
inline bool IsFrameSource(const EyeSource& right) {
  return right.pixels == nullptr;
}

// The width of one view of a frame of width w in a width mode: w/2 normally, w at double width,
// w/4 at half width.
inline int FrameViewWidth(int w, int width_mode) {
  return width_mode == kWidthDouble ? w : width_mode == kWidthHalf ? w / 4 : w / 2;
}

// The drawn width of a view w pixels wide at a zoom in percent, in a width mode.
inline int64_t WidthInMode(int64_t w, int64_t zoom, int width_mode) {
  return width_mode == kWidthDouble ? 2 * (w * zoom / 100)
         : width_mode == kWidthHalf ? w * zoom / 200
                                    : w * zoom / 100;
}

// A view's width as the fit sees it in a width mode: doubled, halved or as it is.
inline int64_t WidthForFit(int64_t w, int width_mode) {
  return width_mode == kWidthDouble ? 2 * w : width_mode == kWidthHalf ? w / 2 : w;
}

}  // namespace tavora
