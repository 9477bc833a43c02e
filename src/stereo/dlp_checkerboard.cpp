// DLP 3D televisions (method 21) take the two eyes as a checkerboard: client pixels with x + y
// odd show the first eye, the others the second.
#include "platform/parallel.h"
#include "stereo/composition_cache.h"
#include "stereo/interlace.h"
#include "stereo/overlays.h"
#include "stereo/renderers.h"

namespace tavora {

namespace {

using interlace::Box;
using interlace::Eyes;

// Memory row 2k (below 2k + 1 on screen) starts with the second eye, row 2k + 1 with the first;
// each reads its own source row.
void ComposeCheckerboard(Image& cache, const Eyes& eyes) {
  const int width = ImageWidth(cache), rows = ImageHeight(cache);
  const int pairs = width / 2;
  const auto first = interlace::PairColumnOffsets(pairs, eyes.view_width, width, eyes.first.width);
  const auto second =
      interlace::PairColumnOffsets(pairs, eyes.view_width, width, eyes.second.width);
  const int64_t h = eyes.height;
  ParallelRows(rows / 2, long(width) * 2, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      const int64_t r0 = 2 * int64_t(k) * h / rows, r1 = (2 * int64_t(k) + 1) * h / rows;
      interlace::InterleavePairs(ImageRow24(cache, 2 * k), pairs,
                                 interlace::ClampedRow(eyes.second, r0), second.data(),
                                 interlace::ClampedRow(eyes.first, r0), first.data());
      interlace::InterleavePairs(ImageRow24(cache, 2 * k + 1), pairs,
                                 interlace::ClampedRow(eyes.first, r1), first.data(),
                                 interlace::ClampedRow(eyes.second, r1), second.data());
    }
  });
}

}  // namespace

int DrawDlpCheckerboard(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const auto [eyes, z, width] = interlace::StartOf(ctx, left, right);
  const int64_t rows = interlace::EvenHeight(eyes.height, z);
  const Box box = interlace::CheckedBox(width, rows, width, rows);
  const int x0 = (area_w - box.cache_w) / 2;
  const int y = (area_h - box.cache_h) / 2;
  const int x = (x0 + y) % 2 == 0 ? x0 + 1 : x0;  // x + y odd
  interlace::BordersIfDue(ctx, eyes.frame, x, y, box.cache_w, box.cache_h);

  if (Image* cache = CompositionTarget(ctx, eyes.frame, box.cache_w, box.cache_h)) {
    ComposeCheckerboard(*cache, eyes);
    // 1:1 and never smoothed: any blend would mix the two eyes' cells.
    DrawDibDraw(target, x, y, box.cache_w, box.cache_h, ImageSource(*cache), 0, 0, box.cache_w,
                box.cache_h);
  }
  ReleaseCompositionTarget(ctx, eyes.frame);
  DrawHelpText(target, view);
  return 0;
}

}  // namespace tavora
