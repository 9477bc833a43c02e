/*
 * Draws what lies over the composed picture: the comment band, painted again at screen resolution
 * over the bottom of a movie frame view, and the help list from a fixed table of 18 lines. Each
 * draw returns at once unless its view flag is on.
 */
#include "stereo/overlays.h"

#include "image/comment_band.h"
#include "platform/text.h"

namespace tavora {

namespace {

constexpr const char* kHelpLines[18] = {
    "[Esc] :Exit",
    "[F1] :Show/Hide Help",
    "[F2] or [Mouse L Click]  Stop : Resume from current frame",
    "[F3] or [Mouse R Click]  Stop : Resume from start frame",
    "[Enter] :Windows <--> Full Screen",
    "[X]:Swap Left/Right",
    "[Mouse Wheel][Page Up][Page Down]  Zoom",
    "[F]:Fit To Window",
    "[J]:Normal Size(100%)",
    "[Ctrl+Space] Next frame(Movie)",
    "[Ctrl+BackSpace] Previous frame(Movie)",
    "[Space] :Next Image",
    "[Back space] :Previous Image",
    "[Number Key+Enter] :Goto Image",
    "[T]:Comment ON/OFF",
    "[Arrow Key]:Floating window setting",
    "[A]:Slide S&how ON/OFF",
    "[F4]-[F11]:Select Stereo Type",
};

}  // namespace

void DrawScreenCommentBand(Surface& target, const ViewState& view, const PictureState& picture,
                           int x, int y, int w, int h) {
  if (view.comment_on != 1 || picture.comment.empty() || view.width_mode != kWidthNormal) return;
  const int size = view.comment_size;
  // The strip under a frame is size percent of the picture height, so its share of the whole frame
  // is size / (size + 100); with h = 600 and size 20 the band is 100 pixels. A size of -100 gives
  // no band instead of a division by zero.
  const int band_h = size + 100 == 0 ? 0 : int(int64_t(h) * size / (size + 100));
  DrawCommentBand(target, x, y + h - band_h, x + w, y + h, picture.comment, view.comment_font);
}

void DrawHelpText(Surface& target, const ViewState& view) {
  if (view.help_on != 1) return;
  const FontSpec font = InterfaceFont();
  for (int k = 0; k < 18; ++k) {
    DrawText(target, font, MakeRgb(0, 0, 0), 2, 22 + 20 * k, TextAlign::kLeftTop, kHelpLines[k]);
    DrawText(target, font, MakeRgb(255, 255, 255), 3, 23 + 20 * k, TextAlign::kLeftTop,
             kHelpLines[k]);
  }
}

}  // namespace tavora
