#include "stereo/presentation.h"

#include <cstring>

#include "stereo/renderers.h"

namespace tavora {

namespace {

// Clears the busy flag however the composition ends.
class BusyGuard {
 public:
  explicit BusyGuard(std::atomic_flag& flag) : flag_(flag) {}
  ~BusyGuard() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag& flag_;
};

int Compose(Surface& target, ViewState& view, const PictureState& picture, CompositionCache& cache,
            const EyeSource& left, const EyeSource& right) {
  RenderContext ctx{target, view, picture, cache};
  return RendererFor(view)(ctx, left, right);
}

}  // namespace

EyeSource EyeSourceOf(const Image& image) {
  EyeSource eye;
  std::memcpy(eye.info, image.header(), kDibHeaderSize);
  eye.pixels = ImagePixels(image);
  return eye;
}

bool SmoothPath(const ViewState& view) {
  return view.high_quality == 1 && !(view.transition_running == 1 && view.movie_shown != 1);
}

Renderer RendererFor(ViewState& view) {
  switch (view.stereo_type) {
    case 0:
    case 1:
    case 2:
    case 3:
      return &DrawSideBySide;
    case 4:
    case 5:
    case 6:
    case 7:
      return &DrawAboveBelow;
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
      return &DrawAnaglyph;
    case 18:
      return &DrawRowInterlaced;
    case 19:
      return &DrawColumnInterlaced;
    case 20:
      return &DrawSharpLcd;
    case 21:
      return &DrawDlpCheckerboard;
    case 23:
      return &DrawIz3d;
    case 22:
      // The 3D output window draws for itself; without it one eye is shown.
      return &DrawSingleView;
    case 24:
      return &DrawSingleView;
    case 27:
      return &DrawSourceImage;
    default:
      view.stereo_type = 0;
      return &DrawSideBySide;
  }
}

int PresentPair(Presentation& presentation, Surface& target, ViewState& view,
                const PictureState& picture, const Image* left, const Image* right) {
  if (!left || !right || !*left || !*right) return 1;
  if (presentation.busy.test_and_set(std::memory_order_acquire)) return 1;
  BusyGuard guard(presentation.busy);
  if (presentation.on_still_drawn) presentation.on_still_drawn();
  const EyeSource l = EyeSourceOf(*left);
  const EyeSource r = EyeSourceOf(*right);
  Compose(target, view, picture, presentation.cache, l, r);
  return 0;
}

int PresentFrame(Presentation& presentation, Surface& target, ViewState& view,
                 const PictureState& picture, const Image* frame) {
  if (!frame || !*frame) return 1;
  if (presentation.busy.test_and_set(std::memory_order_acquire)) return 1;
  BusyGuard guard(presentation.busy);
  const EyeSource l = EyeSourceOf(*frame);
  EyeSource r = l;
  r.pixels = nullptr;
  Compose(target, view, picture, presentation.cache, l, r);
  return 0;
}

void FillBorders(Surface& target, int area_x, int area_y, int area_w, int area_h, int dest_x,
                 int dest_y, int dest_w, int dest_h) {
  const Rgb black = MakeRgb(0, 0, 0);
  FillRect(target, area_x, area_y, area_x + area_w, area_y + dest_y + 1, black);
  FillRect(target, area_x, area_y + dest_y + dest_h - 1, area_x + area_w, area_y + area_h, black);
  FillRect(target, area_x, area_y, area_x + dest_x + 1, area_y + area_h, black);
  FillRect(target, area_x + dest_x + dest_w - 1, area_y, area_x + area_w, area_y + area_h, black);
}

}  // namespace tavora
