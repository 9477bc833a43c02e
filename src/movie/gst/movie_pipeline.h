// One GStreamer pipeline per movie shape, ending in the grab sink:
//  - one file: decodebin, its video into the grab sink, its sound to the audio output;
//  - a two-stream AVI: decodebin, the first video stream as the left eye and the second as the
//    right into the stereo multiplexer, the sound as the file has it;
//  - a left and a right file: a decodebin each into the multiplexer, sound from the left file.
// It is the playback back end of the movie's controls.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "movie/exact_seek.h"
#include "movie/gst/grab_sink.h"
#include "movie/movie_session.h"

namespace tavora {

enum class MovieShape { kOneFile, kTwoStreamAvi, kTwoFiles };

struct PipelineOptions {
  bool rgb_only = false;
  bool sync = true;  // false: frames as fast as they decode (benchmarks)
  bool sound = true;
  std::string audio_sink;    // an element factory; empty: the desktop's default output
  int default_step_ms = 30;  // the joined stream's step when its inputs give no frame rate
  int parallax_x = 0, parallax_y = 0;
  // Longest wait for the first frame before giving up (a stuck device must not hang the window).
  int preroll_timeout_ms = 10000;
};

// Why a pipeline could not be opened: the call that failed and GStreamer's word on it, and
// whether a missing decoder is the reason (the user is then advised to install plugins).
struct PipelineFailure {
  std::string call;
  std::string detail;
  bool missing_decoder = false;
  bool media_type = false;  // the two eyes' streams cannot be joined
};

// What the bus told since the last look.
enum class PipelineEvent { kEndOfStream, kError };

class MoviePipeline final : public PlaybackBackend {
 public:
  // Builds the pipeline for the shape and prerolls it (paused on its first frame). None, with
  // the reason in `failure`, when it cannot be played.
  static std::unique_ptr<MoviePipeline> Open(MovieShape shape, const std::string& left,
                                             const std::string& right,
                                             const PipelineOptions& options,
                                             GrabSink::Handler on_frame, PipelineFailure* failure);
  ~MoviePipeline() override;

  // Called on a GStreamer thread whenever the bus has something (set before Run).
  void SetBusNotify(std::function<void()> notify);
  // The window thread's look at the bus.
  std::vector<PipelineEvent> TakeEvents();

  GrabSink& sink() { return *sink_; }
  uint32_t frame_time() const { return sink_->frame_time(); }
  bool has_sound() const { return volume_ != nullptr; }
  // Waits (bounded) until a pending state change or seek has finished, the seek's further
  // attempts included.
  bool WaitSettled(int timeout_ms);
  GstElement* pipeline() const { return pipeline_; }

  bool Run() override;
  bool Pause() override;
  bool CueStart() override;
  bool StepForward() override;
  bool StepBack() override;
  std::optional<double> Position() override;
  bool Seek(double seconds) override;
  std::optional<double> Duration() override;
  std::optional<double> Rate() override;
  bool SetRate(double rate) override;
  std::optional<int> Volume() override;
  bool SetVolume(int hundredths_db) override;

  // Pad and stream bookkeeping for the builders (public for the C callbacks).
  struct Wiring;

 private:
  MoviePipeline() = default;
  // A flushing seek; with `pick`, the sink picks the frame shown at that time.
  bool SeekAt(double rate, int64_t position_ns, std::optional<int64_t> pick = std::nullopt);
  // Shows the frame shown at `target` (stream time, ns); the seek goes on without waiting.
  bool SeekExactly(int64_t target);
  // True once no seek awaits judging: a seek that settled (within `wait`) is judged, and made
  // again from further back when its landing will not do.
  bool JudgeLanding(GstClockTime wait);
  // Takes the decoders' errors and the end of stream off the bus (other errors are posted again).
  void DropFailedLanding();

  GstElement* pipeline_ = nullptr;
  std::unique_ptr<GrabSink> sink_;
  std::unique_ptr<Wiring> wiring_;
  GstElement* volume_ = nullptr;  // the sound branch's volume, none without sound
  double rate_ = 1.0;
  int64_t origin_ = 0;                  // the movie's start: the earliest time stamp of its streams
  int64_t first_frame_ = 0;             // the first picture's time stamp
  bool joined_ = false;                 // the eyes come from two streams, joined side by side
  std::optional<SeekLanding> landing_;  // a seek whose landing is still to be judged
  int volume_db_ = kFullVolume;
  std::function<void()> notify_;
};

}  // namespace tavora
