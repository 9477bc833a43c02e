// Shared pieces of the renderers that separate the eyes by screen position: rows, columns, colour
// sub-pixels and checkerboard cells. Each composes a picture whose pixels already sit in their
// final arrangement along the interleaved direction and places it at a position of fixed parity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/image.h"
#include "stereo/presentation.h"

namespace tavora {

// For n source columns spread over p output pixel pairs, how many pairs each column produces:
// enlarging (n < p) the entries add up to p; reducing, column i gets 1 when it is the first of
// the columns that fall on one pair, else 0.
std::vector<uint16_t> SubpixelPattern(int n, int p);

// The 1600 x 10 strip the sub-pixel panel shows at the bottom of the window while a movie is open:
// the top row black, the nine rows below dark red (72, 0, 0). Made when a movie opens.
Image MakeSharpMarkerStrip();

namespace interlace {

// One eye's pixels as the composers read them: bottom-up rows, reads kept inside width x height.
struct EyeView {
  const uint8_t* base = nullptr;
  size_t row_bytes = 0;
  int width = 0;
  int height = 0;
  const uint8_t* Row(int r) const { return base + size_t(r) * row_bytes; }
};

// The two eyes of one call, first and second after the swap flag.
struct Eyes {
  EyeView first, second;
  bool frame = false;
  bool valid = false;
  int source_width = 0;  // W: the pair's (left) width or the whole frame's
  int view_width = 0;    // W for a pair, W/2 for a frame
  int height = 0;        // H
};

Eyes EyesOf(const ViewState& view, const EyeSource& left, const EyeSource& right);

// The zoom of this call: the fitted one (stored) with the fit flag, else the stored one.
int64_t InterlaceZoom(ViewState& view, int area_w, int area_h, const Eyes& eyes);

// The interleaved width for zoom z: 4 x (V x z / 400), a pair doubled or halved by the width mode.
int64_t InterlacedWidth(const Eyes& eyes, int width_mode, int64_t z);

// What every interlacing renderer starts from: the two eyes, the zoom (fitted into the target
// when fitting is on) and the composed width at that zoom.
struct Start {
  Eyes eyes;
  int64_t z;
  int64_t width;
};
Start StartOf(RenderContext& ctx, const EyeSource& left, const EyeSource& right);

// An even height for zoom z: 2 x (H x z / 200).
inline int64_t EvenHeight(int height, int64_t z) {
  return 2 * (height * z / 200);
}

// Sizes in pixels of the composed picture and of its rectangle on screen; all 0 when the zoom
// gives nothing to draw or a size no drawing call could take.
struct Box {
  int cache_w = 0, cache_h = 0, shown_w = 0, shown_h = 0;
};
Box CheckedBox(int64_t cache_w, int64_t cache_h, int64_t shown_w, int64_t shown_h);

inline int OddUp(int v) {
  return v % 2 == 0 ? v + 1 : v;
}

// Black surround of the placed rectangle when the geometry or help changed; a frame source
// leaves the geometry flag to the composition picture, which is rebuilt by it.
void BordersIfDue(RenderContext& ctx, bool frame, int x, int y, int w, int h);

// Byte offset, inside an eye's row, of view column j x 2 x view_w / cache_w for each output pair
// j, kept inside the eye's own width.
std::vector<uint32_t> PairColumnOffsets(int pairs, int view_w, int cache_w, int eye_width);

// One output row of pairs: pixel 2j from a at a_off[j], pixel 2j+1 from b at b_off[j].
void InterleavePairs(uint8_t* out, int pairs, const uint8_t* a, const uint32_t* a_off,
                     const uint8_t* b, const uint32_t* b_off);

// Row r of an eye, clamped to its height.
inline const uint8_t* ClampedRow(const EyeView& eye, int64_t r) {
  return eye.Row(int(r < eye.height ? r : eye.height - 1));
}

}  // namespace interlace

}  // namespace tavora
