/*
 * Picks the renderer of the view's stereo method and hands it one EyeSource for each eye. Still
 * pairs and movie frames both pass the busy flag first, so only one composition runs at a time. A
 * frame is passed as the left eye, and a copy with null pixels serves as the right eye.
 */
#include "stereo/presentation.h"

#include <cstring>

#include "stereo/renderers.h"
#include "stereo/stereo_method.h"

namespace tavora {

namespace {

// Clears the busy flag however the composition ends.
class BusyGuard {
 public:
  explicit BusyGuard(std::atomic_flag& flag) : flag_(flag) {}
  // The flag is released on every return path, including a renderer that returns early.
  ~BusyGuard() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag& flag_;
};

int Compose(Presentation& presentation, Surface& target, ViewState& view,
            const PictureState& picture, const EyeSource& left, const EyeSource& right) {
  RenderContext ctx{target, view, picture, presentation.cache};
  return RendererFor(view, presentation.stereo_output)(ctx, left, right);
}

}  // namespace

EyeSource EyeSourceOf(const Image& image) {
  EyeSource eye;
  // Only the header is copied; the remaining bytes of info keep their zero start value.
  std::memcpy(eye.info, image.header(), kDibHeaderSize);
  eye.pixels = ImagePixels(image);
  return eye;
}

bool SmoothPath(const ViewState& view) {
  // High quality alone is not enough: a running transition turns the smooth path off unless a
  // movie is shown.
  return view.high_quality == 1 && !(view.transition_running == 1 && view.movie_shown != 1);
}

Renderer RendererFor(ViewState& view, bool stereo_output) {
  const StereoMethodInfo* info = FindStereoMethod(view.stereo_type);
  if (!info) {
    // This lookup is expected to find side by side, since info is used without a further check.
    view.stereo_type = CodeOf(StereoMethod::kSideBySide);
    info = FindStereoMethod(view.stereo_type);
  }
  if (stereo_output && view.stereo_vision_active == 1 && info->output_renderer)
    return info->output_renderer;
  return info->renderer;
}

int PresentPair(Presentation& presentation, Surface& target, ViewState& view,
                const PictureState& picture, const Image* left, const Image* right) {
  if (!left || !right || !*left || !*right) return 1;
  // test_and_set returns true when another composition holds the flag. The guard is made only
  // after the flag is won, so a call that fails here cannot clear a flag another call still holds.
  if (presentation.busy.test_and_set(std::memory_order_acquire)) return 1;
  BusyGuard guard(presentation.busy);
  if (presentation.on_still_drawn) presentation.on_still_drawn();
  const EyeSource l = EyeSourceOf(*left);
  const EyeSource r = EyeSourceOf(*right);
  Compose(presentation, target, view, picture, l, r);
  return 0;
}

namespace {

int ComposeFrame(Presentation& presentation, Surface& target, ViewState& view,
                 const PictureState& picture, const Image* frame, const FrameRowSource* rows) {
  if (!frame || !*frame) return 1;
  if (presentation.busy.test_and_set(std::memory_order_acquire)) return 1;
  BusyGuard guard(presentation.busy);
  EyeSource l = EyeSourceOf(*frame);
  l.rows = rows;
  EyeSource r = l;
  // Both eyes share the frame header; a renderer takes both views from the left eye's side-by-side
  // pixels.
  r.pixels = nullptr;
  Compose(presentation, target, view, picture, l, r);
  return 0;
}

}  // namespace

int PresentFrame(Presentation& presentation, Surface& target, ViewState& view,
                 const PictureState& picture, const Image* frame) {
  return ComposeFrame(presentation, target, view, picture, frame, nullptr);
}

int PresentFrameRows(Presentation& presentation, Surface& target, ViewState& view,
                     const PictureState& picture, const Image* frame, const FrameRowSource& rows) {
  // A source without a row function is passed as none, so the renderer reads the frame Image
  // itself.
  return ComposeFrame(presentation, target, view, picture, frame, rows.row ? &rows : nullptr);
}

bool ReadsFrameRows(ViewState& view) {
  // Asked without stereo_output, so this compares the method's plain renderer. Only the anaglyph
  // renderer reads rows from a source.
  return RendererFor(view) == &DrawAnaglyph;
}

void FillBorders(Surface& target, int area_x, int area_y, int area_w, int area_h, int dest_x,
                 int dest_y, int dest_w, int dest_h) {
  const Rgb black = MakeRgb(0, 0, 0);
  // Each strip overlaps the destination by one pixel: the top strip runs down to area_y + dest_y +
  // 1.
  FillRect(target, area_x, area_y, area_x + area_w, area_y + dest_y + 1, black);
  FillRect(target, area_x, area_y + dest_y + dest_h - 1, area_x + area_w, area_y + area_h, black);
  FillRect(target, area_x, area_y, area_x + dest_x + 1, area_y + area_h, black);
  FillRect(target, area_x + dest_x + dest_w - 1, area_y, area_x + area_w, area_y + area_h, black);
}

}  // namespace tavora
