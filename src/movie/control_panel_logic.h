// The movie control panel's arithmetic: the frame counter, the seek bar's units and steps, and
// the names a copied frame is offered under. No toolkit; the panel's window uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavora {

// The display interval of one frame: the frame time (100-ns units) in milliseconds, kept within
// 10..100.
constexpr int kMinFrameIntervalMs = 10;
constexpr int kMaxFrameIntervalMs = 100;
int FrameIntervalMs(uint32_t frame_time_100ns);

// A position in seconds as whole milliseconds, truncated and kept within int (0 for no number).
int SecondsToMs(double seconds);

// The 1-based number of the frame starting nearest a position; none when the frame time is
// unknown (0).
std::optional<int> FrameNumber(int position_ms, uint32_t frame_time_100ns);

// The counter line: "frame/last frame - N fps " followed by the suffix. Frame numbers read "-"
// while the frame time is unknown.
std::string FrameCounterText(int position_ms, int duration_ms, uint32_t frame_time_100ns,
                             int frame_interval_ms, std::string_view suffix);

// Windows' scroll codes, in their order.
enum class ScrollCode : int {
  kLineLeft = 0,
  kLineRight = 1,
  kPageLeft = 2,
  kPageRight = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};

// The seek bar: it counts in milliseconds, but shows bar units of scale x frame interval, the
// scale growing from 1 to 10 for long movies so the bar's range stays small.
class SeekBar {
 public:
  // Above this many frame intervals a bar unit stands for ten frames.
  static constexpr int kMaxUnitsAtScaleOne = 64000;
  static constexpr int kLongMovieScale = 10;

  // Re-ranges the bar for a new movie; returns the position kept within it (a position past the
  // end becomes the last millisecond).
  int MovieLoaded(int duration_ms, int position_ms, int frame_interval_ms);
  // The playing position as the thumb.
  void Timer(int position_ms) { thumb_ms_ = position_ms; }
  // The thumb after a scroll action, in milliseconds (the new position to seek to); none for the
  // end of a scroll, which does nothing. Page steps may leave the range.
  std::optional<int> Scroll(ScrollCode code, int bar_position);

  int ToBarUnits(int ms) const;
  int bar_min() const { return ToBarUnits(min_ms_); }
  int bar_max() const { return ToBarUnits(max_ms_); }
  int bar_position() const { return ToBarUnits(thumb_ms_); }

  int min_ms() const { return min_ms_; }
  int max_ms() const { return max_ms_; }
  int thumb_ms() const { return thumb_ms_; }
  int scale() const { return scale_; }
  int interval_ms() const { return interval_ms_; }

 private:
  int interval_ms_ = 1;
  int scale_ = 1;
  int min_ms_ = 0;
  int max_ms_ = 100;
  int thumb_ms_ = 0;
};

// What a copied frame is offered as: the left movie's name without folder and extension and the
// frame number, as the clipboard text ("walk_26.jpg") and as the title and status line
// ("Copy to Clipboard(walk - 26)").
struct FrameCopyNames {
  std::string base;
  std::string clipboard_text;
  std::string title;
};
// A frame number of 0 (frames count from 1) stands for a frame whose number is unknown.
FrameCopyNames MakeFrameCopyNames(std::string_view movie_path, int frame_number);

}  // namespace tavora
