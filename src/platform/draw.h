// The drawing operations the picture logic needs, on a Surface. Destination rectangles are
// clipped to the surface; nothing is drawn outside it.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace tavora {

// A bottom-up device-independent bitmap as the drawing calls see it: the 40-byte header (width,
// height and bit count are read from it) and the address of its first pixel row. Only 24-bit
// sources are drawn; any other bit count draws nothing.
struct DibSource {
  const uint8_t* header = nullptr;
  const uint8_t* pixels = nullptr;
};

enum class StretchMode {
  kColorOnColor,  // every destination pixel is one source pixel, never a blend
  kHalftone,      // smoothed: area average when reducing, bilinear when enlarging
};

// Stretches the source rectangle (sx, sy, sw, sh) into the destination rectangle (dx, dy, dw, dh).
// Source rows are counted from the bottom of the DIB: the rectangle's top row on screen is DIB
// row sy + sh - 1. A negative dw mirrors horizontally and covers columns dx + dw .. dx - 1; a
// negative dh mirrors vertically and covers rows dy + dh .. dy - 1.
void StretchDIBits(Surface& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                   const DibSource& source, StretchMode mode);

// The plain blit: the same rectangles without mirroring, nearest pixel.
void DrawDibDraw(Surface& target, int dx, int dy, int dw, int dh, const DibSource& source, int sx,
                 int sy, int sw, int sh);

// A 1:1 copy of w x h pixels whose bottom-left source pixel is (sx, sy) (DIB rows from the
// bottom), placed with its top-left corner at (dx, dy).
void SetDIBitsToDevice(Surface& target, int dx, int dy, int w, int h, int sx, int sy,
                       const DibSource& source);

// n pixels of blue, green, red bytes as surface pixels: what a 1:1 blit does to one row.
void PixelsFrom24(const uint8_t* src, uint32_t* out, int64_t n);

// Fills [left, right) x [top, bottom).
void FillRect(Surface& target, int left, int top, int right, int bottom, Rgb color);

// 1:1 copy of a whole surface (the off-screen buffer onto the window's back buffer).
void BitBlt(Surface& target, int dx, int dy, const Surface& source);

}  // namespace tavora
