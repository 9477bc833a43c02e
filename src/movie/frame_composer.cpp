/*
 * Carries the window's view from the window's thread to the streaming thread and composes each
 * grabbed frame there. ViewMirror keeps a versioned copy under its own lock. Publish raises the
 * version when anything changed, Refresh hands a newer version to the composer, and ReportZoom
 * sends back the zoom a fit worked out, tagged with the version it was worked out for.
 * FrameComposer refreshes its copy before each frame, composes into the exchange's back buffer and
 * publishes it.
 */
#include "movie/frame_composer.h"

#include <cstring>
#include <utility>

namespace tavora {

namespace {

// The exchange hands three surfaces round; each needs its surround painted after a change.
constexpr int kExchangeSurfaces = 3;

}  // namespace

bool ViewMirror::Publish(ViewState& view, const PictureState& picture) {
  std::lock_guard<std::mutex> hold(lock_);
  // The fitted zoom comes back only when the composer works with the current version and reported
  // its zoom for that same version, so a zoom from an older view never overrides a newer one.
  if (zoom_version_ == version_ && seen_ == version_ && view.fit == 1) view.zoom = composed_zoom_;
  const bool flagged = view.geometry_changed != 0 || view.help_changed != 0;
  view.geometry_changed = 0;
  view.help_changed = 0;
  if (!flagged && view == view_ && picture == picture_) return false;
  view_ = view;
  picture_ = picture;
  // Flags gather until Refresh passes them on, so several publishes between two frames lose none.
  layout_changed_ = layout_changed_ || flagged;
  ++version_;
  return true;
}

bool ViewMirror::Refresh(ViewState& view, PictureState& picture) {
  std::lock_guard<std::mutex> hold(lock_);
  if (seen_ == version_) return false;
  view = view_;
  // Any change may move the picture: the composition lays it out afresh.
  view.geometry_changed = 1;
  view.help_changed = layout_changed_ ? 1 : 0;
  layout_changed_ = false;
  picture = picture_;
  seen_ = version_;
  return true;
}

void ViewMirror::ReportZoom(int zoom) {
  std::lock_guard<std::mutex> hold(lock_);
  composed_zoom_ = zoom;
  zoom_version_ = seen_;
}

FrameComposer::FrameComposer(ViewMirror& mirror, MovieFrameExchange& exchange,
                             std::function<void()> repaint, bool stereo_output)
    : mirror_(mirror), exchange_(exchange), repaint_(std::move(repaint)) {
  presentation_.stereo_output = stereo_output;
}

void FrameComposer::FrameReady(const GrabbedFrame& frame) {
  std::lock_guard<std::mutex> hold(compose_lock_);
  // A newer view means every surface of the exchange needs its surround painted again, one surface
  // per frame.
  if (mirror_.Refresh(view_, picture_)) borders_left_ = kExchangeSurfaces;
  const int width = view_.client.right - view_.client.left;
  const int height = view_.client.bottom - view_.client.top;
  // An empty client area composes nothing and leaves borders_left_ as it is.
  if (width <= 0 || height <= 0) return;
  PendingMovieFrame pending;
  if (!PrepareMovieFrame(frames_, view_, picture_, frame, pending)) return;
  Surface& back = exchange_.BackBuffer(width, height);
  if (!back.valid()) return;
  if (borders_left_ > 0) {
    // The other surfaces of the exchange still hold the old surround.
    view_.help_changed = 1;
    --borders_left_;
  }
  PresentMovieFrame(frames_, presentation_, back, view_, picture_, pending);
  mirror_.ReportZoom(view_.zoom);
  exchange_.Publish();
  if (repaint_) repaint_();
}

Image FrameComposer::FrameImage(const GrabbedFrame& frame) {
  ViewState view;
  PictureState picture;
  {
    std::lock_guard<std::mutex> hold(compose_lock_);
    view = view_;
    picture = picture_;
  }
  MovieFrameState state;
  if (!BuildMovieFrame(state, view, picture, frame)) return Image();
  return std::move(state.frame);
}

void FrameComposer::StartMovie() {
  std::lock_guard<std::mutex> hold(compose_lock_);
  CloseMovieFrames(frames_, presentation_.cache);
  presentation_.cache.sharp_marker_strip = MakeSharpMarkerStrip();
  borders_left_ = kExchangeSurfaces;
  view_.geometry_changed = 1;
}

void FrameComposer::EndMovie() {
  std::lock_guard<std::mutex> hold(compose_lock_);
  CloseMovieFrames(frames_, presentation_.cache);
}

}  // namespace tavora
