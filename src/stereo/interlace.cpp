// Row interlace (method 18) and column interlace (19), and the pieces every position-separating
// renderer shares.
#include "stereo/interlace.h"

#include <algorithm>
#include <cstring>

#include "platform/parallel.h"
#include "stereo/composition_cache.h"
#include "stereo/draw_eye.h"
#include "stereo/eye_rows.h"
#include "stereo/overlays.h"
#include "stereo/panorama.h"
#include "stereo/renderers.h"

namespace tavora {

namespace interlace {

namespace {

// Shown sizes beyond this are no picture anyone can look at; refusing them keeps every position
// and extent far from integer overflow.
constexpr int64_t kMaxShown = int64_t(1) << 24;
constexpr int64_t kMaxCache = 65535;

EyeView WholePicture(const EyeSource& eye) {
  return EyeView{eye.pixels, size_t(ImageRowBytes64(uint64_t(eye.width()), 24)), eye.width(),
                 eye.height()};
}

}  // namespace

Eyes EyesOf(const ViewState& view, const EyeSource& left, const EyeSource& right) {
  Eyes eyes;
  if (!Usable24(left)) return eyes;
  eyes.frame = IsFrameSource(right);
  eyes.source_width = left.width();
  eyes.height = left.height();
  EyeView l = WholePicture(left), r;
  if (eyes.frame) {
    // The right view starts at the first whole pixel of the row's second half, so an odd frame
    // width still reads aligned pixels.
    const int half = left.width() / 2;
    l.width = half;
    r = l;
    r.base = left.pixels + size_t(half) * 3;
    eyes.view_width = half;
  } else {
    if (!Usable24(right)) return eyes;
    r = WholePicture(right);  // read with its own row length and kept inside its own size
    eyes.view_width = left.width();
  }
  const bool swapped = view.swap == 1;
  eyes.first = swapped ? r : l;
  eyes.second = swapped ? l : r;
  eyes.valid = eyes.view_width > 0;
  return eyes;
}

int64_t InterlaceZoom(ViewState& view, int area_w, int area_h, const Eyes& eyes) {
  if (!eyes.valid) return view.zoom;
  const int64_t v =
      eyes.frame ? FrameViewWidth(eyes.source_width, view.width_mode) : eyes.source_width;
  if (view.fit == 1)
    view.zoom =
        int(std::min(SafeDiv(int64_t(area_w) * 100, v), int64_t(area_h) * 100 / eyes.height));
  return view.zoom;
}

int64_t InterlacedWidth(const Eyes& eyes, int width_mode, int64_t z) {
  if (eyes.frame) return 4 * (FrameViewWidth(eyes.source_width, width_mode) * z / 400);
  const int64_t quarter = eyes.source_width * z / 400;
  return width_mode == kWidthDouble ? 8 * quarter
         : width_mode == kWidthHalf ? 2 * quarter
                                    : 4 * quarter;
}

Start StartOf(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Start start;
  start.eyes = EyesOf(ctx.view, left, right);
  start.z = InterlaceZoom(ctx.view, ctx.target.width(), ctx.target.height(), start.eyes);
  start.width = InterlacedWidth(start.eyes, ctx.view.width_mode, start.z);
  return start;
}

Box CheckedBox(int64_t cache_w, int64_t cache_h, int64_t shown_w, int64_t shown_h) {
  const bool drawable = cache_w > 0 && cache_h > 0 && shown_w > 0 && shown_h > 0 &&
                        cache_w <= kMaxCache && cache_h <= kMaxCache && shown_w <= kMaxShown &&
                        shown_h <= kMaxShown;
  if (!drawable) return Box{};
  return Box{int(cache_w), int(cache_h), int(shown_w), int(shown_h)};
}

void BordersIfDue(RenderContext& ctx, bool frame, int x, int y, int w, int h) {
  ViewState& view = ctx.view;
  if (!BordersDue(view)) return;
  FillBorders(ctx.target, 0, 0, ctx.target.width(), ctx.target.height(), x, y, w, h);
  BordersPainted(view, /*keep_geometry_flag=*/frame);
}

std::vector<uint32_t> PairColumnOffsets(int pairs, int view_w, int cache_w, int eye_width) {
  std::vector<uint32_t> offsets(size_t(std::max(pairs, 0)));
  const int64_t last = std::max(eye_width - 1, 0);
  for (int j = 0; j < pairs; ++j) {
    const int64_t u = std::min(int64_t(j) * 2 * view_w / cache_w, last);
    offsets[size_t(j)] = uint32_t(u * 3);
  }
  return offsets;
}

void InterleavePairs(uint8_t* out, int pairs, const uint8_t* a, const uint32_t* a_off,
                     const uint8_t* b, const uint32_t* b_off) {
  for (int j = 0; j < pairs; ++j, out += 6) {
    const uint8_t* p = a + a_off[j];
    const uint8_t* q = b + b_off[j];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = q[0];
    out[4] = q[1];
    out[5] = q[2];
  }
}

}  // namespace interlace

namespace {

using interlace::Box;
using interlace::Eyes;
using interlace::EyeView;

// Memory row 2k + 1 (on screen above 2k) gets the first eye's row k x 2H / rows, 2k the
// second's: whole rows, no horizontal resampling.
void ComposeRows(Image& cache, const Eyes& eyes) {
  const int rows = ImageHeight(cache);
  const int width = ImageWidth(cache);
  auto copy = [&](uint8_t* out, const EyeView& eye, int64_t s) {
    std::memcpy(out, interlace::ClampedRow(eye, s), size_t(std::min(width, eye.width)) * 3);
  };
  ParallelRows(rows / 2, long(width) * 2, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      const int64_t s = int64_t(k) * 2 * eyes.height / rows;
      copy(ImageRow24(cache, 2 * k + 1), eyes.first, s);
      copy(ImageRow24(cache, 2 * k), eyes.second, s);
    }
  });
}

// Whether the composed rows would be blitted 1:1: each window row then takes an eye's row
// straight, without the composition picture. Both eyes must fill the composed width, as a row
// shorter than it leaves black in the picture.
bool RowsGoStraight(const Eyes& eyes, const Box& box, bool smooth) {
  return !smooth && box.shown_w == box.cache_w && eyes.first.width >= box.cache_w &&
         eyes.second.width >= box.cache_w;
}

// What ComposeRows and a 1:1 blit at (x, y) give together: composed row r (from the bottom) lands
// on window row y + rows - 1 - r, clipped to the window.
void RowsToWindow(Surface& target, const Eyes& eyes, int width, int rows, int x, int y) {
  const int64_t x0 = std::max(x, 0), x1 = std::min<int64_t>(int64_t(x) + width, target.width());
  const int64_t y0 = std::max(y, 0), y1 = std::min<int64_t>(int64_t(y) + rows, target.height());
  if (x0 >= x1 || y0 >= y1) return;
  const size_t skip = size_t(x0 - x) * 3;
  ParallelRows(int(y1 - y0), long(x1 - x0), [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      const int64_t window_row = y0 + k;
      const int64_t r = int64_t(y) + rows - 1 - window_row;
      const int64_t s = (r / 2) * 2 * eyes.height / rows;
      const EyeView& eye = r % 2 == 1 ? eyes.first : eyes.second;
      PixelsFrom24(interlace::ClampedRow(eye, s) + skip, target.Row(int(window_row)) + x0, x1 - x0);
    }
  });
}

// Output pixel 2j is the first eye's view column j x 2 x viewW / width, 2j + 1 the second's.
void ComposeColumns(Image& cache, const Eyes& eyes) {
  const int width = ImageWidth(cache), rows = ImageHeight(cache);
  const int pairs = width / 2;
  const auto first = interlace::PairColumnOffsets(pairs, eyes.view_width, width, eyes.first.width);
  const auto second =
      interlace::PairColumnOffsets(pairs, eyes.view_width, width, eyes.second.width);
  ParallelRows(rows, long(width), [&](int begin, int end) {
    for (int r = begin; r < end; ++r)
      interlace::InterleavePairs(ImageRow24(cache, r), pairs, interlace::ClampedRow(eyes.first, r),
                                 first.data(), interlace::ClampedRow(eyes.second, r),
                                 second.data());
  });
}

void Blit(Surface& target, const Image& cache, int x, int y, int w, int h, bool smooth) {
  const DibSource source = ImageSource(cache);
  const int cw = ImageWidth(cache), ch = ImageHeight(cache);
  if (smooth)
    StretchDIBits(target, x, y, w, h, 0, 0, cw, ch, source, StretchMode::kHalftone);
  else
    DrawDibDraw(target, x, y, w, h, source, 0, 0, cw, ch);
}

// The composed rows scrolled sideways across the whole width, 1:1, at the odd y.
void ScrollRows(RenderContext& ctx, const Image& cache, int y) {
  const int cw = ImageWidth(cache), span = ctx.target.width();
  const int x = PanoramaOffset(ctx.view.panorama_scroll, ctx.view.panorama_elapsed_ms, cw, span);
  DrawPanoramaStrip(ctx.target, 0, y, span, ImageSource(cache), cw, ImageHeight(cache), x);
}

}  // namespace

int DrawRowInterlaced(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const auto [eyes, z, width] = interlace::StartOf(ctx, left, right);
  const int64_t rows = interlace::EvenHeight(eyes.height, z);
  const Box box = interlace::CheckedBox(eyes.view_width, rows, width, rows);
  const bool scroll = eyes.valid && !eyes.frame && view.panorama_scroll != 0;
  // The odd y puts the first eye on odd client rows.
  const int y = interlace::OddUp((area_h - box.cache_h) / 2);
  const int x = scroll ? 0 : (area_w - box.shown_w) / 2;
  const int shown_w = scroll ? area_w : box.shown_w;
  interlace::BordersIfDue(ctx, eyes.frame, x, y, shown_w, box.cache_h);

  if (Image* cache = CompositionTarget(ctx, eyes.frame, box.cache_w, box.cache_h)) {
    if (scroll) {
      ComposeRows(*cache, eyes);
      ScrollRows(ctx, *cache, y);
    } else if (RowsGoStraight(eyes, box, SmoothPath(view))) {
      RowsToWindow(target, eyes, box.cache_w, box.cache_h, x, y);
    } else {
      ComposeRows(*cache, eyes);
      Blit(target, *cache, x, y, box.shown_w, box.cache_h, SmoothPath(view));
    }
  }
  ReleaseCompositionTarget(ctx, eyes.frame);
  DrawHelpText(target, view);
  return 0;
}

int DrawColumnInterlaced(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const auto [eyes, z, width] = interlace::StartOf(ctx, left, right);
  const Box box =
      interlace::CheckedBox(width, eyes.height, width, interlace::EvenHeight(eyes.height, z));
  // x + width odd: with the even widths used, the first eye lands on odd client columns.
  int x = (area_w - box.cache_w) / 2;
  if ((x + box.cache_w) % 2 == 0) ++x;
  const int y = (area_h - box.shown_h) / 2;
  interlace::BordersIfDue(ctx, eyes.frame, x, y, box.cache_w, box.shown_h);

  if (Image* cache = CompositionTarget(ctx, eyes.frame, box.cache_w, box.cache_h)) {
    ComposeColumns(*cache, eyes);
    Blit(target, *cache, x, y, box.cache_w, box.shown_h, SmoothPath(view));
  }
  ReleaseCompositionTarget(ctx, eyes.frame);
  DrawHelpText(target, view);
  return 0;
}

}  // namespace tavora
