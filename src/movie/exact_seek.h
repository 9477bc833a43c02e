// Exact time in a movie, without a toolkit. Demuxers land a seek wherever their container lets
// them (a key frame before the target, a byte guess in an MPEG program or transport stream, or
// well after the target) and decoders trim the frame they were seeked into; so a seek here starts
// a little before its target and the frame shown is picked from the frames that follow: the last
// one that starts at or before the target. One frame is held back until the next shows that it was
// the last (or the stream ends), which also serves variable frame rates, whose frames may carry
// durations that mean nothing. The landing is then judged, and the seek made again from further
// back when the demuxer landed late.
#pragma once

#include <cstdint>
#include <optional>

namespace tavora {

// All times are the stream's own, in nanoseconds.
class FramePick {
 public:
  enum class Action {
    kPass,              // the frame goes on
    kHold,              // the frame is held back (a frame held before it is let go)
    kSendHeldThenPass,  // the held frame goes on first, then this one
  };

  // A seek to `target`, known by its sequence number, is about to be made; it takes effect when
  // its flush passes.
  void Arm(int64_t target, uint32_t seek);
  // A flush passed: frames from here on belong to a new position. The armed seek's flush starts
  // its pick afresh (a seek sent to every sink of a pipeline may flush the demuxer once for each,
  // even after frames came); any other flush ends picking. A held frame is let go by the caller.
  void Flushed(uint32_t seek);
  // A frame starting at `start` arrives.
  Action OnFrame(int64_t start);
  // The stream ended (or a gap): true when the held frame must go on first.
  bool OnEnd();

  bool picking() const { return target_.has_value(); }
  bool holding() const { return holding_; }
  // What the last seek found: its first frame and the frame it picked.
  std::optional<int64_t> first_after_seek() const { return first_; }
  std::optional<int64_t> picked() const { return picked_; }

 private:
  std::optional<int64_t> armed_;
  uint32_t armed_seek_ = 0;
  std::optional<int64_t> target_;
  bool holding_ = false;
  int64_t held_start_ = 0;
  std::optional<int64_t> first_, picked_;
};

// Where to start a seek and whether its landing will do.
struct SeekLanding {
  int64_t target = 0;       // the frame that starts at or before this is wanted
  int64_t movie_start = 0;  // the first frame of the movie
  int64_t frame = 0;        // a frame's duration, or a guess of one
  int attempt = 0;          // 0 for the first try

  // Where this attempt's seek starts: a little before the target (two frames, at least a tenth of
  // a second), then twice as far back each time, at the movie's start at the latest.
  int64_t StartOfAttempt() const;
  // Whether a further attempt is needed: no frame came after the seek, or the first came after the
  // target (the demuxer landed late, maybe at the end), or the frame picked starts exactly where
  // the seek started (the decoder may have trimmed it). Never once an attempt started at the
  // beginning.
  bool NeedsAnotherAttempt(std::optional<int64_t> first, std::optional<int64_t> picked) const;
};

}  // namespace tavora
