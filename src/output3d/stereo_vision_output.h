// The shutter-glasses output: a window of its own, full screen on the main window's monitor, that
// shows the picture of the main window (still pair or movie frames) composed side by side into
// the stereo surface, each half to one eye. One run at a time; the main window goes on working
// meanwhile and shows one eye.
#pragma once

#include <functional>
#include <memory>

#include "control/movie_frame_exchange.h"
#include "control/movie_player.h"
#include "control/stereo_output.h"
#include "image/image.h"
#include "movie/frame_composer.h"
#include "output3d/output_keys.h"
#include "output3d/stereo_driver.h"
#include "platform/shell.h"
#include "state/view_state.h"
#include "stereo/presentation.h"

namespace tavora {

// What the output needs from the program around it. Every member may be empty.
struct StereoVisionHost {
  // Runs a command of the main window (the output window's keys that are the main window's).
  std::function<void(CommandId id)> command;
  // The still pair the main window shows; false when there is none.
  std::function<bool(const Image*& left, const Image*& right)> shown_pair;
  // Where the movie player hands its frames besides the main window; null: nowhere.
  std::function<void(MovieFrameSink* sink)> attach_movie;
  // A movie that is not playing composes its frame again (the output's view changed).
  std::function<void()> redraw_movie;
  // Runs the call on the window's thread, later (frames are composed on the streaming thread).
  std::function<void(std::function<void()> call)> post_to_window;
  // The output changed the view: the main window draws again.
  std::function<void()> view_changed;
};

class StereoVisionOutput final : public StereoOutput, private StereoWindowEvents {
 public:
  StereoVisionOutput(StereoDriver& driver, ViewState& view, const PictureState& picture,
                     Shell& shell, StereoVisionHost host);
  ~StereoVisionOutput() override;

  // Starts the output (or, running, shows the current picture on it); false, having told the
  // user why, when it cannot start.
  bool Show() override { return StereoVisionRun(); }
  bool StereoVisionRun();
  void Redraw() override;
  void Close() override;
  bool is_open() const override { return state_ == RunState::kRunning; }

  // The stereo surface as last made (tests read its signature row).
  const Surface& stereo_surface() const { return surface_; }
  const DisplayMode& display_mode() const { return mode_; }

 private:
  enum class RunState { kStopped, kStarting, kRunning, kClosing };

  // The start-up in its fixed order; false, with the message shown, when the output cannot run.
  bool StartUp();
  void Fail(const char* text, const char* caption);
  void MakeSurface();
  void PresentStill();
  void PresentMovie();
  // Hands the view to the movie composer, at the stereo surface's size; true when it changed.
  bool PublishMovieView();
  void Act(OutputAction action);
  void SetZoom(int zoom);
  void ViewChanged();
  // Frees what the run made, in order: the movie's frames, the surface, the device, the graphics.
  void CleanUp();

  // StereoWindowEvents
  void Frame() override;
  void Key(const OutputKeyEvent& event) override;
  void Wheel(int delta) override;
  void ButtonDown(OutputButton button) override;
  void Closing() override;

  StereoDriver& driver_;
  ViewState& view_;
  const PictureState& picture_;
  Shell& shell_;
  StereoVisionHost host_;
  RunState state_ = RunState::kStopped;
  DisplayMode mode_;
  Surface surface_;
  bool surface_pending_ = false;  // made before the next present
  bool still_due_ = false;        // the still pair is composed again before the next present
  int composed_zoom_ = 0;         // the zoom the last composition used (zoom keys start from it)
  Presentation presentation_;
  // Movie frames, composed on the streaming thread at the stereo surface's size.
  ViewMirror movie_view_;
  MovieFrameExchange movie_frames_;
  std::unique_ptr<FrameComposer> composer_;
  const Surface* movie_frame_ = nullptr;  // the frame shown last, the exchange's front surface
  // Lives as long as the output; calls posted to the window check it before they run.
  std::shared_ptr<StereoVisionOutput*> alive_;
};

}  // namespace tavora
