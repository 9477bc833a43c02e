// The movie pipeline's playback: the bus's news, play and pause, exact seeks and steps, position,
// rate and volume.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "movie/control_panel_logic.h"
#include "movie/gst/movie_pipeline.h"

namespace tavora {

namespace {

constexpr GstSeekFlags kSeekFlags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);

GstBusSyncReply NotifyOnBus(GstBus*, GstMessage* message, gpointer data) {
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  // A settled pipeline may have a seek's landing to judge.
  if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR || type == GST_MESSAGE_ASYNC_DONE)
    (*static_cast<std::function<void()>*>(data))();
  return GST_BUS_PASS;
}

}  // namespace

void MoviePipeline::SetBusNotify(std::function<void()> notify) {
  notify_ = std::move(notify);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, notify_ ? &NotifyOnBus : nullptr, notify_ ? &notify_ : nullptr,
                           nullptr);
  gst_object_unref(bus);
}

std::vector<PipelineEvent> MoviePipeline::TakeEvents() {
  std::vector<PipelineEvent> events;
  // A seek under way keeps its messages until its landing is judged: its errors may be dropped.
  if (!JudgeLanding(0)) return events;
  GstBus* bus = gst_element_get_bus(pipeline_);
  while (GstMessage* m =
             gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    events.push_back(GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS ? PipelineEvent::kEndOfStream
                                                            : PipelineEvent::kError);
    gst_message_unref(m);
  }
  gst_object_unref(bus);
  return events;
}

bool MoviePipeline::WaitSettled(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto left = [&] {
    return GstClockTime(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 end - std::chrono::steady_clock::now())
                                                 .count()));
  };
  while (!JudgeLanding(left()))
    if (left() == 0) return false;
  return gst_element_get_state(pipeline_, nullptr, nullptr, left()) == GST_STATE_CHANGE_SUCCESS;
}

bool MoviePipeline::Run() {
  return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool MoviePipeline::Pause() {
  return gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool MoviePipeline::SeekAt(double rate, int64_t position_ns, std::optional<int64_t> pick) {
  GstEvent* seek =
      gst_event_new_seek(rate, GST_FORMAT_TIME, kSeekFlags, GST_SEEK_TYPE_SET,
                         std::max<int64_t>(0, position_ns), GST_SEEK_TYPE_SET, GST_CLOCK_TIME_NONE);
  if (!seek) return false;
  if (pick) sink_->ArmPick(*pick, gst_event_get_seqnum(seek));
  // A joined movie is sought through its picture alone: the join passes the seek on to each eye,
  // and the demuxers take their sound along; sought from every sink, a demuxer behind the join
  // would be flushed again after the join had made its first frame.
  return gst_element_send_event(joined_ ? sink_->appsink() : pipeline_, seek);
}

bool MoviePipeline::CueStart() {
  if (!Pause()) return false;
  WaitSettled(5000);
  return SeekExactly(origin_);
}

// The seek starts a little before the target and the sink picks the frame shown at the target;
// when the demuxer landed late, or the decoder may have trimmed the frame picked, it is made again
// from further back.
void MoviePipeline::DropFailedLanding() {
  GstBus* bus = gst_element_get_bus(pipeline_);
  std::vector<GstMessage*> keep;  // other errors, posted again after
  while (GstMessage* m =
             gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    GError* error = nullptr;
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) gst_message_parse_error(m, &error, nullptr);
    const bool decode = error && g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE);
    if (error) g_error_free(error);
    if (decode || GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
      gst_message_unref(m);
    } else {
      keep.push_back(m);
    }
  }
  for (GstMessage* m : keep) gst_bus_post(bus, m);
  gst_object_unref(bus);
}

bool MoviePipeline::SeekExactly(int64_t target) {
  // The join makes its frames on a grid that starts where the seek starts: it is sought at the
  // target itself, whose frame it then makes first.
  landing_.reset();
  if (joined_) return SeekAt(rate_, target, target);
  SeekLanding landing;
  landing.target = std::max<int64_t>(0, target);
  landing.movie_start = first_frame_;
  landing.frame = sink_->frame_duration_ns().value_or(0);
  landing_ = landing;
  if (SeekAt(rate_, landing.StartOfAttempt(), landing.target)) return true;
  landing_.reset();
  return false;
}

// The window is not held up while a seek decodes: the landing is judged once the pipeline has
// settled (on the bus's word, or in WaitSettled).
bool MoviePipeline::JudgeLanding(GstClockTime wait) {
  if (!landing_) return true;
  const GstStateChangeReturn settled = gst_element_get_state(pipeline_, nullptr, nullptr, wait);
  if (settled == GST_STATE_CHANGE_ASYNC) return false;
  if (!landing_->NeedsAnotherAttempt(sink_->first_after_seek(), sink_->picked())) {
    landing_.reset();
    return true;
  }
  // A landing past the last key frame leaves the decoder nothing to show, which it reports as an
  // error (and a playing pipeline as its end); the next attempt recovers from it, so the movie
  // must not be ended for it. The pipeline is set to its state again, which the error failed.
  DropFailedLanding();
  gst_element_set_state(pipeline_, GST_STATE_TARGET(pipeline_));
  ++landing_->attempt;
  if (!SeekAt(rate_, landing_->StartOfAttempt(), landing_->target)) landing_.reset();
  return !landing_;
}

// The step goes to the sink that shows the frames; the pipeline would pass it to the sound too.
bool MoviePipeline::StepForward() {
  WaitSettled(5000);
  return gst_element_send_event(sink_->appsink(),
                                gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
}

// The frame shown just before the held one starts: a movie's own frames keep their time stamps
// (the pick trims none), so this holds for any frame rate, variable ones too.
bool MoviePipeline::StepBack() {
  WaitSettled(5000);
  const std::optional<int64_t> held = sink_->held_stream_time();
  if (!held) return false;
  if (!joined_) return SeekExactly(std::max(first_frame_, *held - 1));
  // A joined frame is stamped where the seek into it started: the one before is found by the rate.
  const int64_t d = sink_->frame_duration_ns().value_or(int64_t(kMinFrameIntervalMs) * GST_MSECOND);
  const int64_t index = (*held - first_frame_) / d;
  return SeekExactly(first_frame_ + std::max<int64_t>(0, index - 1) * d + d / 2);
}

// Where the frame shown starts: after a seek the pipeline's own position is where the seek
// started, a little before the frame picked.
std::optional<double> MoviePipeline::Position() {
  gint64 ns = 0;
  if (const std::optional<int64_t> held = sink_->held_stream_time()) {
    ns = *held;
  } else if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) {
    return std::nullopt;
  }
  return double(std::max<int64_t>(0, ns - origin_)) / double(GST_SECOND);
}

bool MoviePipeline::Seek(double seconds) {
  if (!(seconds >= 0) || seconds > 1e9) return false;
  return SeekExactly(origin_ + int64_t(std::llround(seconds * double(GST_SECOND))));
}

std::optional<double> MoviePipeline::Duration() {
  gint64 ns = 0;
  if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return std::nullopt;
  return double(std::max<int64_t>(0, ns - origin_)) / double(GST_SECOND);
}

std::optional<double> MoviePipeline::Rate() {
  return rate_;
}

// A new rate is a seek from where the movie is, at that rate.
bool MoviePipeline::SetRate(double rate) {
  if (!(rate > 0)) return false;
  gint64 ns = 0;
  if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0)
    ns = sink_->held_stream_time().value_or(origin_);
  const double before = rate_;
  rate_ = rate;
  if (SeekExactly(ns)) return true;
  rate_ = before;
  return false;
}

std::optional<int> MoviePipeline::Volume() {
  if (!volume_) return std::nullopt;
  return volume_db_;
}

bool MoviePipeline::SetVolume(int hundredths_db) {
  if (!volume_) return false;
  volume_db_ = std::clamp(hundredths_db, kSilentVolume, kFullVolume);
  const bool silent = volume_db_ <= kSilentVolume;
  g_object_set(volume_, "mute", gboolean(silent), "volume",
               silent ? 0.0 : std::pow(10.0, volume_db_ / 2000.0), nullptr);
  return true;
}

}  // namespace tavora
