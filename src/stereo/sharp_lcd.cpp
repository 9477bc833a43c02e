// The parallax-barrier LCD (method 20), which separates the eyes by colour sub-pixel: along a row
// of red, green, blue stripes the sub-pixels alternate between the two eyes.
#include <algorithm>

#include "platform/parallel.h"
#include "stereo/composition_cache.h"
#include "stereo/interlace.h"
#include "stereo/overlays.h"
#include "stereo/renderers.h"

namespace tavora {

std::vector<uint16_t> SubpixelPattern(int n, int p) {
  std::vector<uint16_t> pattern(size_t(std::max(n, 0)), 0);
  if (n <= 0 || p <= 0) return pattern;
  if (n < p) {
    for (int64_t i = 0; i < n; ++i) pattern[size_t(i)] = uint16_t((i + 1) * p / n - i * p / n);
  } else {
    for (int64_t k = 0; k < p; ++k) pattern[size_t(k * n / p)] = 1;
  }
  return pattern;
}

Image MakeSharpMarkerStrip() {
  constexpr int kWidth = 1600, kHeight = 10;
  Image strip = ImageCreate(kWidth, kHeight, 24);
  if (!strip) return strip;
  // Bottom-up: DIB rows 0..8 are the nine red rows, row 9 (the top on screen) stays black.
  for (int r = 0; r < kHeight - 1; ++r) {
    uint8_t* row = ImageRow24(strip, r);
    for (int x = 0; x < kWidth; ++x) row[x * 3 + 2] = 72;
  }
  return strip;
}

namespace {

using interlace::Box;
using interlace::Eyes;
using interlace::EyeView;

// The source column of each output pair, from the pattern; a short pattern repeats its last
// column so every pair is written.
std::vector<uint32_t> PairSources(const std::vector<uint16_t>& pattern, int pairs) {
  std::vector<uint32_t> columns;
  columns.reserve(size_t(pairs));
  for (size_t i = 0; i < pattern.size() && int(columns.size()) < pairs; ++i)
    for (int k = 0; k < pattern[i] && int(columns.size()) < pairs; ++k)
      columns.push_back(uint32_t(i));
  columns.resize(size_t(pairs), columns.empty() ? 0 : columns.back());
  return columns;
}

std::vector<uint32_t> ByteOffsets(const std::vector<uint32_t>& columns, int eye_width) {
  std::vector<uint32_t> offsets(columns.size());
  const uint32_t last = uint32_t(std::max(eye_width - 1, 0));
  for (size_t q = 0; q < columns.size(); ++q) offsets[q] = std::min(columns[q], last) * 3;
  return offsets;
}

// Pair q from source column i: p0 = (E1 blue, previous E2 green, E1 red), p1 = (E2 blue, E1 green,
// E2 red). E2's green moves on into the next pair; the last pair's is dropped.
void SubpixelRow(uint8_t* out, int pairs, const uint8_t* e1, const uint32_t* e1_off,
                 const uint8_t* e2, const uint32_t* e2_off) {
  uint8_t carried_green = 0;
  for (int q = 0; q < pairs; ++q, out += 6) {
    const uint8_t* a = e1 + e1_off[q];
    const uint8_t* b = e2 + e2_off[q];
    out[0] = a[0];
    out[1] = carried_green;
    out[2] = a[2];
    out[3] = b[0];
    out[4] = a[1];
    out[5] = b[2];
    carried_green = b[1];
  }
}

void ComposeSubpixels(Image& cache, const Eyes& eyes) {
  const int width = ImageWidth(cache), rows = ImageHeight(cache);
  const int pairs = width / 2;
  // E1 is the right view, the left one when swapped: the swap mirrors the parity here as in the
  // other renderers.
  const EyeView& e1 = eyes.second;
  const EyeView& e2 = eyes.first;
  const auto columns = PairSources(SubpixelPattern(eyes.view_width, pairs), pairs);
  const auto e1_off = ByteOffsets(columns, e1.width);
  const auto e2_off = ByteOffsets(columns, e2.width);
  ParallelRows(rows, long(width), [&](int begin, int end) {
    for (int r = begin; r < end; ++r)
      SubpixelRow(ImageRow24(cache, r), pairs, interlace::ClampedRow(e1, r), e1_off.data(),
                  interlace::ClampedRow(e2, r), e2_off.data());
  });
}

}  // namespace

int DrawSharpLcd(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const auto [eyes, z, width] = interlace::StartOf(ctx, left, right);
  const Box box = interlace::CheckedBox(width, eyes.height, width, eyes.height * z / 100);
  // The odd x keeps each eye on its own sub-pixels.
  const int x = interlace::OddUp((area_w - box.cache_w) / 2);
  const int y = (area_h - box.shown_h) / 2;
  interlace::BordersIfDue(ctx, eyes.frame, x, y, box.cache_w, box.shown_h);

  if (Image* cache = CompositionTarget(ctx, eyes.frame, box.cache_w, box.cache_h)) {
    ComposeSubpixels(*cache, eyes);
    // Never smoothed: a blend would mix sub-pixels of different eyes.
    DrawDibDraw(target, x, y, box.cache_w, box.shown_h, ImageSource(*cache), 0, 0, box.cache_w,
                box.cache_h);
  }
  ReleaseCompositionTarget(ctx, eyes.frame);
  const Image& strip = ctx.cache.sharp_marker_strip;
  if (view.movie_shown == 1 && strip)
    SetDIBitsToDevice(target, 0, area_h - 10, 1600, 10, 0, 0, ImageSource(strip));
  DrawHelpText(target, view);
  return 0;
}

}  // namespace tavora
