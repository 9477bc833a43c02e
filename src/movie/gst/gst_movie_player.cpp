#include "movie/gst/gst_movie_player.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "movie/stereo_avi_probe.h"
#include "platform/paths.h"
#include "platform/string_table.h"

namespace tavora {

namespace {

// The code the failure texts carry: GStreamer's errors have no number of their own.
constexpr unsigned kFailureCode = 0x80004005u;
constexpr double kRateStep = 0.25;
constexpr int kAdviceCaption = 2795, kAdviceText = 2796, kAdviceAddress = 2797;

}  // namespace

GstMoviePlayer::GstMoviePlayer(Shell& shell, ViewState& view, PictureState& picture,
                               MovieFrameExchange& exchange, MoviePlayerEnvironment environment)
    : shell_(shell),
      view_(view),
      picture_(picture),
      exchange_(exchange),
      env_(std::move(environment)),
      composer_(mirror_, exchange_, [this] { AskRepaint(); }),
      alive_(std::make_shared<GstMoviePlayer*>(this)) {}

GstMoviePlayer::~GstMoviePlayer() {
  *alive_ = nullptr;
  pipeline_.reset();
}

// Repaints are asked from the streaming thread; one waiting request is enough.
void GstMoviePlayer::AskRepaint() {
  if (repaint_asked_.exchange(true)) return;
  if (!env_.post_to_window) {
    repaint_asked_ = false;
    return;
  }
  env_.post_to_window([alive = alive_] {
    if (GstMoviePlayer* self = *alive) {
      self->repaint_asked_ = false;
      self->shell_.RequestRepaint();
    }
  });
}

void GstMoviePlayer::FrameArrived(const GrabbedFrame& frame) {
  composer_.FrameReady(frame);
  std::lock_guard<std::mutex> hold(sink_lock_);
  if (extra_sink_) extra_sink_->FrameReady(frame);
}

void GstMoviePlayer::SetFrameSink(MovieFrameSink* sink) {
  // Waits for a frame being handed over, so the old sink may go once this returns.
  std::lock_guard<std::mutex> hold(sink_lock_);
  extra_sink_ = sink;
}

void GstMoviePlayer::RedrawFrame() {
  if (pipeline_ && session_.state() != PlayState::kRunning) pipeline_->sink().Redraw();
}

void GstMoviePlayer::ReportGraphFailure(const PipelineFailure& failure) {
  if (failure.media_type) {
    shell_.MessageBox("Cannot find an acceptable media type.", "Error!", MessageIcon::kError);
    return;
  }
  if (failure.missing_decoder) {
    if (shell_.AskYesNo(StringText(kAdviceText), StringText(kAdviceCaption),
                        MessageIcon::kWarning) &&
        env_.open_address)
      env_.open_address(std::string(StringText(kAdviceAddress)));
    return;
  }
  char text[512];
  std::snprintf(text, sizeof text, "FAILED(hr=0x%x) in %s: %s\n", kFailureCode,
                failure.call.c_str(), failure.detail.c_str());
  shell_.SetWindowTitle(text);
}

// The movie's shape decides the pipeline: a left and a right file, a two-stream AVI (whose
// camera note may give the offsets between the views), or one file holding both views.
bool GstMoviePlayer::PlayMovie(const std::string& left, const std::string& right) {
  PipelineOptions options = env_.pipeline;
  options.rgb_only = env_.rgb_only && env_.rgb_only();
  options.default_step_ms = view_.slide_show_interval > 0 ? view_.slide_show_interval : 30;
  MovieShape shape = MovieShape::kOneFile;
  // Offsets of a previous picture must not shift this movie's views.
  picture_.parallax_x = 0;
  picture_.parallax_y = 0;
  if (!right.empty()) {
    shape = MovieShape::kTwoFiles;
  } else {
    const StereoAviProbe probe = ProbeStereoAvi(left);
    if (probe.result == kStereoAviTwoStreams) {
      shape = MovieShape::kTwoStreamAvi;
      picture_.parallax_x = probe.parallax_x.value_or(0);
      picture_.parallax_y = probe.parallax_y.value_or(0);
    }
  }
  options.parallax_x = picture_.parallax_x;
  options.parallax_y = picture_.parallax_y;
  PipelineFailure failure;
  pipeline_ = MoviePipeline::Open(
      shape, left, right, options, [this](const GrabbedFrame& frame) { FrameArrived(frame); },
      &failure);
  if (!pipeline_) {
    ReportGraphFailure(failure);
    return false;
  }
  return FinishGraph();
}

// The common tail: the bus's news to the window, the length and frame interval taken, the panel
// told, and the movie played.
bool GstMoviePlayer::FinishGraph() {
  pipeline_->SetBusNotify([this, alive = alive_] {
    if (!env_.post_to_window) return;
    env_.post_to_window([alive] {
      if (GstMoviePlayer* self = *alive) self->HandleGraphEvents();
    });
  });
  if (!session_.Start(*pipeline_, pipeline_->frame_time())) {
    PipelineFailure run;
    run.call = "gst_element_set_state(pipeline, GST_STATE_PLAYING)";
    run.detail = "the movie could not be played";
    ReportGraphFailure(run);
    return false;
  }
  if (env_.movie_loaded) env_.movie_loaded();
  return true;
}

bool GstMoviePlayer::Open(const std::string& left, const std::string& right) {
  Close();
  view_.movie_shown = 1;  // the composition draws frames from the first one on
  mirror_.Publish(view_, picture_);
  composer_.StartMovie();
  if (!PlayMovie(left, right)) {
    Close();
    view_.movie_shown = 0;
    return false;
  }
  picture_.source = SourceKind::kMovie;
  picture_.left_name = left;
  picture_.right_name = right;
  movie_file_ = left;
  return true;
}

void GstMoviePlayer::TearDownGraph() {
  pipeline_.reset();
  session_.Stop();
  composer_.EndMovie();
  exchange_.Clear();
}

Image GstMoviePlayer::CurrentFrameImage() {
  Image image;
  if (!pipeline_) return image;
  pipeline_->sink().WithHeldFrame(
      [&](const GrabbedFrame& frame) { image = composer_.FrameImage(frame); });
  return image;
}

Image GstMoviePlayer::Close() {
  Image last = CurrentFrameImage();
  TearDownGraph();
  return last;
}

void GstMoviePlayer::Control(CommandId id) {
  if (id == CommandId::kControlPanel || id == CommandId::kMovieFrameCopy ||
      id == CommandId::kMovieFrameCopyKey) {
    if (env_.panel_command) env_.panel_command(id);
    return;
  }
  if (!pipeline_) return;
  if (InRange(id, CommandId::kMovieRateFirst, CommandId::kMovieRateLast)) {
    session_.SetRate(double(IndexIn(id, CommandId::kMovieRateFirst) + 1));
    return;
  }
  switch (id) {
    case CommandId::kMoviePause:
      session_.TogglePause();
      if (env_.pause_toggled) env_.pause_toggled();
      break;
    case CommandId::kMovieRestart:
      session_.RestartOrPause();
      break;
    case CommandId::kMovieNextFrame:
      session_.StepForward();
      break;
    case CommandId::kMoviePreviousFrame:
      session_.StepBack();
      break;
    case CommandId::kMovieRateUp:
      session_.ChangeRate(kRateStep);
      break;
    case CommandId::kMovieRateDown:
      session_.ChangeRate(-kRateStep);
      break;
    case CommandId::kMovieMute:
      if (!session_.ToggleMute()) {
        char text[512];
        std::snprintf(text, sizeof text, "FAILED(hr=0x%x) in %s\n", kFailureCode,
                      "volume.set(\"volume\", level)");
        shell_.SetWindowTitle(text);
      }
      break;
    default:
      break;
  }
}

void GstMoviePlayer::ViewChanged() {
  if (mirror_.Publish(view_, picture_)) RedrawFrame();
}

// A broken stream ends like a finished one: the movie stops on its first frame.
void GstMoviePlayer::HandleGraphEvents() {
  if (!pipeline_) return;
  for (PipelineEvent event : pipeline_->TakeEvents()) {
    (void)event;
    const bool repeat = env_.repeat && env_.repeat();
    if (session_.EndOfStream(repeat, view_.slide_show_on != 0))
      shell_.PostCommand(CommandId::kMovieEndedInSlideShow);
  }
}

}  // namespace tavora
