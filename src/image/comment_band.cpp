/*
 * Draws a black band with a centred grey comment onto a Surface, and copies Surface pixels into
 * bottom-up 24-bit Images. DrawCommentBandIntoImage clips the rectangle to the picture, draws the
 * band on a Surface of its own, then copies it into the Image row by row. ImageFromSurface makes
 * the same copy for a whole surface.
 */
#include "image/comment_band.h"

#include <algorithm>
#include <string>

#include "platform/draw.h"
#include "platform/text.h"

namespace tavora {

namespace {
constexpr Rgb kCommentGrey = MakeRgb(192, 192, 192);
}

void DrawCommentBand(Surface& target, int left, int top, int right, int bottom,
                     std::string_view comment, std::string_view face) {
  FillRect(target, left, top, right, bottom, MakeRgb(0, 0, 0));
  FontSpec font;
  font.face = std::string(face);
  // A 50-pixel band gives 40-pixel text with a 5-pixel gap above it.
  font.height = (bottom - top) * 80 / 100;
  font.weight = 600;
  font.antialias = true;
  DrawText(target, font, kCommentGrey, left + (right - left) / 2, top + (bottom - top) / 10,
           TextAlign::kCenterTop, comment);
}

bool DrawCommentBandIntoImage(Image& image, int left, int top, int right, int bottom,
                              std::string_view comment, std::string_view face) {
  const int width = ImageWidth(image), height = ImageHeight(image);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  // A rectangle wholly outside the picture draws nothing yet still counts as success.
  if (left >= right || top >= bottom) return true;
  Surface band = Surface::Create(right - left, bottom - top);
  if (!band.valid()) return false;
  // The band's own top sets the text size, so it is drawn in band coordinates and copied in.
  DrawCommentBand(band, 0, 0, band.width(), band.height(), comment, face);
  for (int y = 0; y < band.height(); ++y) {
    // Image rows run bottom-up, so picture row top + y is stored as row height - 1 - (top + y).
    uint8_t* out = ImageRow24(image, height - 1 - (top + y)) + 3 * left;
    const uint32_t* in = band.Row(y);
    for (int x = 0; x < band.width(); ++x) {
      // The low three bytes of each surface pixel go into the Image in order, lowest first.
      out[3 * x] = uint8_t(in[x]);
      out[3 * x + 1] = uint8_t(in[x] >> 8);
      out[3 * x + 2] = uint8_t(in[x] >> 16);
    }
  }
  return true;
}

Image ImageFromSurface(const Surface& surface) {
  if (!surface.valid()) return Image();
  Image image = ImageCreate(surface.width(), surface.height(), 24);
  if (!image) return image;
  const int height = surface.height();
  for (int y = 0; y < height; ++y) {
    uint8_t* out = ImageRow24(image, height - 1 - y);
    const uint32_t* in = surface.Row(y);
    for (int x = 0; x < surface.width(); ++x) {
      out[3 * x] = uint8_t(in[x]);
      out[3 * x + 1] = uint8_t(in[x] >> 8);
      out[3 * x + 2] = uint8_t(in[x] >> 16);
    }
  }
  return image;
}

}  // namespace tavora
