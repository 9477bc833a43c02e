// A renderer called directly, as the dispatch calls it, on its own view state, cache and target.
#pragma once

#include <cstring>

#include "stereo/presentation.h"

namespace tavora::test {

struct RenderStage {
  ViewState view;
  PictureState picture;
  CompositionCache cache;
  Surface target;

  RenderStage(int w, int h) : target(Surface::Create(w, h)) { view.geometry_changed = 1; }

  int Pair(Renderer draw, const Image& l, const Image& r) {
    RenderContext ctx{target, view, picture, cache};
    return draw(ctx, EyeSourceOf(l), EyeSourceOf(r));
  }
  // A side-by-side frame: both eyes carry its header, the right one no pixels.
  int Frame(Renderer draw, const Image& frame) {
    RenderContext ctx{target, view, picture, cache};
    const EyeSource l = EyeSourceOf(frame);
    EyeSource r = l;
    r.pixels = nullptr;
    return draw(ctx, l, r);
  }
  uint32_t At(int x, int y) const { return target.At(x, y); }
  bool Same(const RenderStage& other) const {
    if (target.width() != other.target.width() || target.height() != other.target.height())
      return false;
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }
};

}  // namespace tavora::test
