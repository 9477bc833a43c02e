// The movie's play state and its controls (pause, restart, frame steps, seeking, rate, mute, end
// of stream) over a playback back end. The GStreamer pipeline is one back end; tests use a fake,
// so the state machine runs without a pipeline.
#pragma once

#include <cstdint>
#include <optional>

namespace tavora {

enum class PlayState : int { kStopped = 0, kPaused = 1, kRunning = 2 };

// What the controls ask of a pipeline. Each call answers whether it worked.
class PlaybackBackend {
 public:
  virtual ~PlaybackBackend() = default;
  virtual bool Run() = 0;
  virtual bool Pause() = 0;
  // Stops where it is and cues the first frame, shown while paused.
  virtual bool CueStart() = 0;
  // The next frame, shown while paused.
  virtual bool StepForward() = 0;
  // The frame before the one shown, shown while paused.
  virtual bool StepBack() = 0;
  // Seconds from the start; none when the pipeline cannot tell.
  virtual std::optional<double> Position() = 0;
  virtual bool Seek(double seconds) = 0;
  virtual std::optional<double> Duration() = 0;
  virtual std::optional<double> Rate() = 0;
  virtual bool SetRate(double rate) = 0;
  // Hundredths of a decibel, 0 full, -10000 silent; none when the movie has no sound.
  virtual std::optional<int> Volume() = 0;
  virtual bool SetVolume(int hundredths_db) = 0;
};

// The volume values the mute toggles between.
inline constexpr int kFullVolume = 0;
inline constexpr int kSilentVolume = -10000;

class MovieSession {
 public:
  // A movie was built on this back end: the duration and the frame time (100 ns units, 0 when
  // the movie gives none) are taken, the movie plays. False when it cannot be started.
  bool Start(PlaybackBackend& backend, uint32_t frame_time_100ns);
  // The back end goes away; the state stays as it was (the next Start sets it).
  void Stop();
  bool open() const { return backend_ != nullptr; }

  void TogglePause();
  void RewindToStart();
  void RestartOrPause();
  void StepForward();
  void StepBack();
  // Seeks to position_ms: a running movie pauses first, a stopped one runs.
  void SeekTo();
  bool ChangeRate(double delta);
  bool SetRate(double rate);
  // False only when the back end refused a change; a movie without sound mutes silently.
  bool ToggleMute();
  // The movie reached its end: it plays again from the start with `repeat` outside a slide
  // show; otherwise it is cued on its first frame. True when the slide show should move on.
  bool EndOfStream(bool repeat, bool slide_show);
  // The panel's poll: position_ms from the back end. False when the position is unknown.
  bool PollPosition();

  PlayState state() const { return state_; }
  int position_ms = 0;
  int duration_ms = 1000;
  int frame_interval_ms = 10;  // display interval of one frame, 10 to 100
  uint32_t frame_time = 0;     // 100 ns units
  int volume = kFullVolume;

 private:
  PlaybackBackend* backend_ = nullptr;
  PlayState state_ = PlayState::kStopped;
};

}  // namespace tavora
