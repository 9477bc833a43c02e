#include "output3d/stereo_vision_output.h"

#include <algorithm>
#include <utility>

#include "control/command_hub.h"
#include "output3d/stereo_surface.h"

namespace tavora {

namespace {

constexpr const char* kOutputErrorCaption = "Lumet 3D Vision Error";
constexpr const char* kStereoUnavailable =
    "Stereo is not available\nMake sure the stereo driver is installed correctly";
constexpr const char* kStereoDisabled = "Stereo is available but not enabled\nLet's enable it";
constexpr const char* kGraphicsFailed = "Failed to create OpenGL.";
constexpr const char* kDeviceFailed = "Failed to create the OpenGL device.";
constexpr const char* kReleaseFailed = "Failed to release all OpenGL objects.";

// Zooming stops at 10 percent on the way down.
constexpr int kMinZoomOut = 10;

}  // namespace

StereoVisionOutput::StereoVisionOutput(StereoDriver& driver, ViewState& view,
                                       const PictureState& picture, Shell& shell,
                                       StereoVisionHost host)
    : driver_(driver),
      view_(view),
      picture_(picture),
      shell_(shell),
      host_(std::move(host)),
      alive_(std::make_shared<StereoVisionOutput*>(this)) {
  presentation_.stereo_output = true;
  std::weak_ptr<StereoVisionOutput*> alive = alive_;
  composer_ = std::make_unique<FrameComposer>(
      movie_view_, movie_frames_,
      [this, alive] {
        // Streaming thread: the frame is published; the window thread presents it.
        if (!host_.post_to_window) return;
        host_.post_to_window([alive] {
          if (auto self = alive.lock(); self && (*self)->is_open()) (*self)->driver_.RequestFrame();
        });
      },
      /*stereo_output=*/true);
}

StereoVisionOutput::~StereoVisionOutput() {
  // The program around may be partly gone: the main window is not asked to draw again.
  host_.view_changed = nullptr;
  Close();
  // A window that did not close in time is cleaned up here all the same.
  if (state_ == RunState::kRunning || state_ == RunState::kClosing) CleanUp();
  *alive_ = nullptr;
}

bool StereoVisionOutput::StereoVisionRun() {
  if (state_ == RunState::kRunning) {
    Redraw();
    return true;
  }
  // A message box of a start-up under way lets commands through: one run at a time.
  if (state_ != RunState::kStopped) return false;
  state_ = RunState::kStarting;
  if (!StartUp()) {
    // What the start-up made goes again; the window was never shown.
    driver_.CloseOutputWindow();
    driver_.ReleaseDevice();
    driver_.ReleaseGraphics();
    state_ = RunState::kStopped;
    return false;
  }
  surface_pending_ = true;
  still_due_ = true;
  state_ = RunState::kRunning;
  view_.stereo_vision_active = 1;
  composer_->StartMovie();
  if (host_.attach_movie) host_.attach_movie(composer_.get());
  driver_.ShowOutputWindow();
  // A movie that is not playing hands its frame over at once, for the output's view.
  PublishMovieView();
  if (view_.movie_shown && host_.redraw_movie) host_.redraw_movie();
  driver_.RequestFrame();
  return true;
}

bool StereoVisionOutput::StartUp() {
  const std::optional<DisplayMode> mode = driver_.CurrentDisplayMode();
  if (!mode) return false;
  mode_ = *mode;
  if (!driver_.CreateOutputWindow(*this)) return false;
  if (!driver_.Initialize()) {
    Fail(kStereoDriverMissing, "Error!");
    return false;
  }
  const StereoSupport support = driver_.QueryStereo();
  if (support == StereoSupport::kUnavailable) {
    Fail(kStereoUnavailable, "Stereo not available");
    return false;
  }
  if (support == StereoSupport::kDisabled) {
    shell_.MessageBox(kStereoDisabled, "Stereo not enabled", MessageIcon::kInformation);
    // A refusal shows when the stereo format cannot be made below.
    driver_.EnableStereo();
  }
  if (!driver_.CreateGraphics()) {
    Fail(kGraphicsFailed, kOutputErrorCaption);
    return false;
  }
  if (!driver_.CreateDevice(mode_)) {
    Fail(kDeviceFailed, kOutputErrorCaption);
    return false;
  }
  return true;
}

void StereoVisionOutput::Fail(const char* text, const char* caption) {
  shell_.MessageBox(text, caption, MessageIcon::kError);
}

void StereoVisionOutput::Redraw() {
  if (state_ != RunState::kRunning) return;
  still_due_ = true;
  driver_.RequestFrame();
}

void StereoVisionOutput::Close() {
  if (state_ == RunState::kRunning) driver_.CloseOutputWindow();
}

void StereoVisionOutput::MakeSurface() {
  surface_pending_ = false;
  surface_ = MakeStereoSurface(mode_.width, mode_.height);
  if (!surface_.valid()) return;
  driver_.SurfaceMade(surface_);
  still_due_ = true;
}

void StereoVisionOutput::Frame() {
  if (state_ != RunState::kRunning) return;
  if (surface_pending_) MakeSurface();
  if (!surface_.valid()) return;
  // Each frame asked for is presented whole: an exposed window needs its picture again.
  if (view_.movie_shown) {
    PresentMovie();
  } else {
    // The next movie starts without the last one's frames.
    if (movie_frame_) movie_frames_.Clear();
    movie_frame_ = nullptr;
    PresentStill();
  }
}

void StereoVisionOutput::PresentStill() {
  Surface rows = StereoPictureRows(surface_);
  if (still_due_) {
    still_due_ = false;
    // The output lays the picture out afresh each time; the window's own layout flags stay its.
    ViewState view = view_;
    view.geometry_changed = 1;
    const Image* left = nullptr;
    const Image* right = nullptr;
    if (host_.shown_pair && host_.shown_pair(left, right)) {
      PresentPair(presentation_, rows, view, picture_, left, right);
      composed_zoom_ = view.zoom;
    } else {
      FillRect(rows, 0, 0, rows.width(), rows.height(), MakeRgb(0, 0, 0));
    }
  }
  driver_.Present(rows);
}

bool StereoVisionOutput::PublishMovieView() {
  ViewState view = view_;
  view.client = ClientRect{0, 0, 2 * mode_.width, mode_.height};
  const bool changed = movie_view_.Publish(view, picture_);
  if (view.fit == 1) composed_zoom_ = view.zoom;
  return changed;
}

void StereoVisionOutput::PresentMovie() {
  // A movie that is not playing composes its frame again for a changed view.
  if (PublishMovieView() && host_.redraw_movie) host_.redraw_movie();
  if (const Surface* newest = movie_frames_.TakeNewest()) movie_frame_ = newest;
  // Frames composed for another size (before the view reached the composer) are not shown.
  if (movie_frame_ && movie_frame_->valid() && movie_frame_->width() == surface_.width() &&
      movie_frame_->height() == surface_.height() - 1)
    driver_.Present(*movie_frame_);
}

void StereoVisionOutput::Key(const OutputKeyEvent& event) {
  const std::optional<OutputKeyWork> work = WorkOfKey(event);
  if (!work) return;
  if (const CommandId* id = std::get_if<CommandId>(&*work)) {
    if (host_.command) host_.command(*id);
  } else {
    Act(std::get<OutputAction>(*work));
  }
}

void StereoVisionOutput::Wheel(int delta) {
  if (const std::optional<OutputAction> action = WorkOfWheel(delta)) Act(*action);
}

void StereoVisionOutput::ButtonDown(OutputButton button) {
  if (host_.command) host_.command(WorkOfButton(button));
}

void StereoVisionOutput::Act(OutputAction action) {
  switch (action) {
    case OutputAction::kClose:
      Close();
      return;
    case OutputAction::kZoomIn: {
      int zoom = int(int64_t(composed_zoom_) * 110 / 100);
      if (zoom < 10) zoom += 1;
      SetZoom(zoom);
      break;
    }
    case OutputAction::kZoomOut:
      SetZoom(std::max(int(int64_t(composed_zoom_) * 100 / 110), kMinZoomOut));
      break;
    case OutputAction::kFit:
      view_.fit = 1;
      break;
    case OutputAction::kToggleHelp:
      view_.help_on = view_.help_on ? 0 : 1;
      view_.help_changed = 1;
      break;
    case OutputAction::kZoom100:
      SetZoom(100);
      break;
    case OutputAction::kZoom200:
      SetZoom(200);
      break;
    case OutputAction::kToggleDoubleWidth:
      view_.width_mode = view_.width_mode == kWidthNormal ? kWidthDouble : kWidthNormal;
      break;
    case OutputAction::kSwap:
      view_.swap = view_.swap ? 0 : 1;
      break;
  }
  view_.geometry_changed = 1;
  ViewChanged();
}

void StereoVisionOutput::SetZoom(int zoom) {
  view_.zoom = std::clamp(zoom, 0, kMaxZoomPercent);
  composed_zoom_ = view_.zoom;
  view_.fit = 0;
}

void StereoVisionOutput::ViewChanged() {
  Redraw();
  if (host_.view_changed) host_.view_changed();
}

void StereoVisionOutput::Closing() {
  if (state_ != RunState::kRunning) return;
  state_ = RunState::kClosing;
  CleanUp();
}

void StereoVisionOutput::CleanUp() {
  // The player stops handing frames over before the composer's surfaces go.
  if (host_.attach_movie) host_.attach_movie(nullptr);
  composer_->EndMovie();
  movie_frames_.Clear();
  movie_frame_ = nullptr;
  view_.stereo_vision_active = 0;
  surface_ = Surface();
  driver_.SurfaceReleased();
  int left_over = driver_.ReleaseDevice();
  left_over += driver_.ReleaseGraphics();
  state_ = RunState::kStopped;
  if (left_over != 0) Fail(kReleaseFailed, kOutputErrorCaption);
  // The main window shows the picture again in its own way.
  if (host_.view_changed) host_.view_changed();
}

}  // namespace tavora
