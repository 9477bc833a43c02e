/*
 * MovieSession holds the play state over a PlaybackBackend that Start stores and Stop clears;
 * before Start or after Stop, every control returns early. Each control asks the back end first
 * and moves state_ only when that call reports success, so a refused Run or Pause leaves the state
 * as it was. RewindToStart is the one step that sets kStopped, and RestartOrPause and EndOfStream
 * build on it.
 */
#include "movie/movie_session.h"

#include <algorithm>

#include "movie/control_panel_logic.h"

namespace tavora {

bool MovieSession::Start(PlaybackBackend& backend, uint32_t frame_time_100ns) {
  backend_ = &backend;
  const std::optional<double> seconds = backend.Duration();
  // The bound keeps the millisecond count inside int before the cast: 90.5 s gives 90500. A
  // missing, negative or too long duration falls back to 1000 ms.
  if (seconds && *seconds >= 0 && *seconds * 1000.0 < 2147483647.0) {
    duration_ms = int(*seconds * 1000.0);
    position_ms = 0;
  } else {
    duration_ms = 1000;
  }
  frame_time = frame_time_100ns;
  frame_interval_ms = FrameIntervalMs(frame_time);
  if (!backend.Run()) return false;
  state_ = PlayState::kRunning;
  return true;
}

void MovieSession::Stop() {
  backend_ = nullptr;
}

void MovieSession::TogglePause() {
  if (!backend_) return;
  switch (state_) {
    case PlayState::kPaused:
      if (backend_->Run()) state_ = PlayState::kRunning;
      break;
    case PlayState::kRunning:
      if (backend_->Pause()) state_ = PlayState::kPaused;
      break;
    case PlayState::kStopped:
      RewindToStart();
      if (backend_->Run()) state_ = PlayState::kRunning;
      break;
  }
}

void MovieSession::RewindToStart() {
  if (!backend_ || state_ == PlayState::kStopped) return;
  backend_->CueStart();
  state_ = PlayState::kStopped;
}

void MovieSession::RestartOrPause() {
  if (!backend_) return;
  if (state_ == PlayState::kRunning) {
    if (backend_->Pause()) state_ = PlayState::kPaused;
    return;
  }
  RewindToStart();
  if (backend_->Run()) state_ = PlayState::kRunning;
}

// A paused or stopped movie shows its next frame and stays paused; a running one goes on.
void MovieSession::StepForward() {
  if (!backend_ || state_ == PlayState::kRunning) return;
  if (backend_->StepForward()) state_ = PlayState::kPaused;
}

void MovieSession::StepBack() {
  if (!backend_ || state_ == PlayState::kRunning) return;
  backend_->StepBack();
}

void MovieSession::SeekTo() {
  if (!backend_) return;
  // TogglePause pauses a running movie and starts a stopped one before the seek. If the seek to
  // position_ms is refused, the movie is sent to its start instead.
  if (state_ != PlayState::kPaused) TogglePause();
  if (!backend_->Seek(position_ms * 0.001)) backend_->Seek(0);
}

bool MovieSession::ChangeRate(double delta) {
  if (delta == 0) return true;
  if (!backend_) return true;
  const std::optional<double> rate = backend_->Rate();
  if (!rate) return false;
  // The new rate is the current one plus delta: 1.0 with -0.25 gives 0.75. 1.0 with -1.0 gives 0,
  // which SetRate refuses.
  return SetRate(*rate + delta);
}

// A rate of zero (or below) would stop the clock or play backwards: refused.
bool MovieSession::SetRate(double rate) {
  if (!backend_) return true;
  // The negated comparison refuses NaN as well.
  if (!(rate > 0)) return false;
  return backend_->SetRate(rate);
}

bool MovieSession::ToggleMute() {
  if (!backend_) return true;
  const std::optional<int> current = backend_->Volume();
  if (!current) return true;
  // Any volume other than full goes to full, so -3000 becomes 0; only full volume goes silent.
  volume = *current == kFullVolume ? kSilentVolume : kFullVolume;
  return backend_->SetVolume(volume);
}

bool MovieSession::EndOfStream(bool repeat, bool slide_show) {
  if (!backend_) return false;
  // RewindToStart leaves the movie stopped, so RestartOrPause runs it again. Returning false keeps
  // a repeating movie from advancing a slide show.
  if (repeat && !slide_show) {
    RewindToStart();
    RestartOrPause();
    return false;
  }
  RewindToStart();
  return slide_show;
}

bool MovieSession::PollPosition() {
  if (!backend_) return false;
  const std::optional<double> seconds = backend_->Position();
  if (!seconds) return false;
  position_ms = SecondsToMs(*seconds);
  return true;
}

}  // namespace tavora
