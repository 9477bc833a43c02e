/*
 * Gives the pixel renderers a width x height composition picture kept in the context's cache,
 * reused by a frame source and freed after each pair-source call.
 */
#include "stereo/composition_cache.h"

namespace tavora {

Image* CompositionTarget(RenderContext& ctx, bool frame_source, int width, int height) {
  CompositionCache& cache = ctx.cache;
  const bool reusable = frame_source && cache.image && cache.width_mode == ctx.view.width_mode &&
                        ctx.view.geometry_changed == 0 && ImageWidth(cache.image) == width &&
                        ImageHeight(cache.image) == height;
  if (!reusable) {
    cache.image = ImageCreate(width, height, 24);
    cache.width_mode = cache.image ? ctx.view.width_mode : -1;
    // Clearing the flag only here lets the next frame of a frame source find this picture
    // reusable.
    if (frame_source) ctx.view.geometry_changed = 0;
  }
  return cache.image ? &cache.image : nullptr;
}

void ReleaseCompositionTarget(RenderContext& ctx, bool frame_source) {
  if (frame_source) return;
  ctx.cache.image.Reset();
  ctx.cache.width_mode = -1;
}

}  // namespace tavora
