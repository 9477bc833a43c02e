// The movie player on GStreamer: opens a movie in the pipeline its shape needs, drives it with
// the play-state machine, composes its frames on the streaming thread, and brings the bus's news
// to the window's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "control/movie_frame_exchange.h"
#include "control/movie_player.h"
#include "movie/frame_composer.h"
#include "movie/gst/movie_pipeline.h"
#include "movie/movie_session.h"
#include "platform/shell.h"
#include "state/view_state.h"

namespace tavora {

// What the player needs from the program around it. Every member may be empty.
struct MoviePlayerEnvironment {
  // Runs the call on the window's thread, later (the bus and repaints arrive on other threads).
  std::function<void(std::function<void()> call)> post_to_window;
  // The preferences "RGB Mode (Movie)" and "Repeat (Movie)", read at each use.
  std::function<bool()> rgb_only;
  std::function<bool()> repeat;
  // The control panel: a movie was loaded (its seek bar is re-ranged), the panel commands
  // (show/hide, frame copy).
  std::function<void()> movie_loaded;
  std::function<void(CommandId id)> panel_command;
  // Pause or resume was asked for (the panel drops its status note).
  std::function<void()> pause_toggled;
  // Opens a web page (the advice on installing decoders).
  std::function<void(const std::string& address)> open_address;
  // Pipeline settings for tests (sound sink) and benchmarks.
  PipelineOptions pipeline;
};

class GstMoviePlayer final : public MoviePlayer {
 public:
  GstMoviePlayer(Shell& shell, ViewState& view, PictureState& picture, MovieFrameExchange& exchange,
                 MoviePlayerEnvironment environment);
  ~GstMoviePlayer() override;

  bool Open(const std::string& left, const std::string& right) override;
  Image Close() override;
  bool is_open() const override { return pipeline_ != nullptr; }
  void Control(CommandId id) override;
  // Takes effect at once, also while a movie plays.
  void SetFrameSink(MovieFrameSink* sink) override;

  // Window thread, before each paint while a movie is shown: hands the view over to the
  // composition; a paused movie's frame is composed again when the view changed.
  void ViewChanged();
  // Window thread: a movie that is not playing hands its frame to the composition again.
  void RedrawFrame();
  // Window thread: what the bus said (end of stream, errors).
  void HandleGraphEvents();
  // The frame held, as the movie's frame Image; none without a frame.
  Image CurrentFrameImage();
  // The left movie file, whose name the frame copy takes.
  const std::string& movie_file() const { return movie_file_; }

  MovieSession& session() { return session_; }
  MoviePipeline* pipeline() { return pipeline_.get(); }

 private:
  void FrameArrived(const GrabbedFrame& frame);
  // Builds and starts the pipeline; false, with the user told why, when it cannot.
  bool PlayMovie(const std::string& left, const std::string& right);
  bool FinishGraph();
  // Stops and frees the pipeline and what the composition kept for it.
  void TearDownGraph();
  // The failure in the title, or the advice or media-type box where they apply.
  void ReportGraphFailure(const PipelineFailure& failure);
  void AskRepaint();

  Shell& shell_;
  ViewState& view_;
  PictureState& picture_;
  MovieFrameExchange& exchange_;
  MoviePlayerEnvironment env_;
  ViewMirror mirror_;
  FrameComposer composer_;
  MovieSession session_;
  std::unique_ptr<MoviePipeline> pipeline_;
  std::mutex sink_lock_;  // over the extra sink and each frame handed to it
  MovieFrameSink* extra_sink_ = nullptr;
  std::string movie_file_;
  std::atomic<bool> repaint_asked_{false};
  // Lives as long as the player; calls posted to the window check it before they run.
  std::shared_ptr<GstMoviePlayer*> alive_;
};

}  // namespace tavora
