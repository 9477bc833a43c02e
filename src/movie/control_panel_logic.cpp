/*
 * Turns the player's frame times (100-ns units) and positions (milliseconds) into the frame
 * counter's text, the seek bar's range and steps, and the names a copied frame is offered under.
 * FrameNumber feeds FrameCounterText. SeekBar keeps its range and thumb in milliseconds:
 * MovieLoaded sets them, Timer and Scroll move the thumb, and bar units are worked out only when
 * asked for. The Saturate helpers keep every wide or floating result inside int.
 */
#include "movie/control_panel_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/string_table.h"

namespace tavora {

namespace {

// A double, so FrameNumber divides in floating point and rounds there rather than truncating.
constexpr double kMsPer100ns = 10000.0;  // 100-ns units in a millisecond
// A page step is a tenth of the range: a 100000 ms range pages by 10000 ms.
constexpr int kPagesPerRange = 10;

// A wide result brought back into int, where the narrowing would otherwise be undefined.
int Saturate(int64_t value) {
  return int(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int Saturate(double value) {
  // The negated comparison also catches NaN, which lands on the minimum, as does minus infinity.
  if (!(value >= std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  // int's maximum is exact as a double, so it and everything above it, plus infinity, saturate.
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(value);  // truncates toward zero
}

std::string FrameText(std::optional<int> frame) {
  return frame ? std::to_string(*frame) : std::string("-");
}

}  // namespace

int FrameIntervalMs(uint32_t frame_time_100ns) {
  // Integer division floors: 333667 (29.97 fps) gives 33 ms. A frame time of 0 gives 0, raised to
  // 10; 2000000 gives 200, lowered to 100.
  const uint32_t ms = frame_time_100ns / uint32_t(kMsPer100ns);
  return int(std::clamp<uint32_t>(ms, kMinFrameIntervalMs, kMaxFrameIntervalMs));
}

int SecondsToMs(double seconds) {
  // Only NaN differs from itself; infinities go on to saturate.
  if (seconds != seconds) return 0;
  return Saturate(seconds * 1000.0);
}

// Example: position 1001 ms at 333667 gives 1001 × 10000 / 333667, just under 30. Rounding gives
// 30, and the 1-based number is 31, the frame starting at about 1001.001 ms.
std::optional<int> FrameNumber(int position_ms, uint32_t frame_time_100ns) {
  // Without a frame time the division has no answer.
  if (frame_time_100ns == 0) return std::nullopt;
  // The player's positions are frame starts cut to whole milliseconds, and the frame time is cut
  // to 100 ns (29.97 fps: 333667): the nearest frame is the one meant.
  return Saturate(std::floor(position_ms * kMsPer100ns / frame_time_100ns + 0.5) + 1.0);
}

std::string FrameCounterText(int position_ms, int duration_ms, uint32_t frame_time_100ns,
                             int frame_interval_ms, std::string_view suffix) {
  std::string text = FrameText(FrameNumber(position_ms, frame_time_100ns));
  text += '/';
  text += FrameText(FrameNumber(duration_ms, frame_time_100ns));
  text += " - ";
  // Frames per second as an integer quotient: a 33 ms interval shows 30. A zero or negative
  // interval shows "-" instead of dividing by zero.
  text += frame_interval_ms > 0 ? std::to_string(1000 / frame_interval_ms) : std::string("-");
  text += "fps ";
  text += suffix;
  return text;
}

int SeekBar::MovieLoaded(int duration_ms, int position_ms, int frame_interval_ms) {
  // The interval divides every conversion; the player keeps it at 10 or more.
  interval_ms_ = std::max(frame_interval_ms, 1);
  min_ms_ = 0;
  // An empty movie gives a maximum of -1. The 64-bit subtraction keeps a duration of int's minimum
  // from wrapping.
  max_ms_ = Saturate(int64_t(duration_ms) - 1);
  // Example: a two-hour movie (7200000 ms) at 33 ms spans 218181 intervals, over 64000, so one bar
  // unit covers 330 ms.
  scale_ = max_ms_ / interval_ms_ > kMaxUnitsAtScaleOne ? kLongMovieScale : 1;
  if (position_ms > max_ms_) position_ms = max_ms_;
  thumb_ms_ = position_ms;
  return position_ms;
}

int SeekBar::ToBarUnits(int ms) const {
  // Truncates toward zero, so a position inside a unit shows on that unit. The divisor is at least
  // 1, because interval_ms_ starts at 1 and MovieLoaded raises it to at least 1.
  return ms / (scale_ * interval_ms_);
}

std::optional<int> SeekBar::Scroll(ScrollCode code, int bar_position) {
  const int64_t thumb = thumb_ms_;
  // Worked in 64 bits so a range spanning most of int does not overflow.
  const int64_t page = (int64_t(max_ms_) - min_ms_) / kPagesPerRange;
  int64_t next;
  switch (code) {
    case ScrollCode::kLineLeft:
      next = std::max<int64_t>(thumb - interval_ms_, min_ms_);
      break;
    case ScrollCode::kLineRight:
      next = std::min<int64_t>(thumb + interval_ms_, max_ms_);
      break;
    case ScrollCode::kPageLeft:
      next = thumb - page;
      break;
    case ScrollCode::kPageRight:
      next = thumb + page;
      break;
    case ScrollCode::kThumbPosition:
    case ScrollCode::kThumbTrack:
      // A bar position converts back to a unit's start: unit 5 at scale 10 and 33 ms is 1650 ms.
      next = int64_t(bar_position) * scale_ * interval_ms_;
      break;
    case ScrollCode::kTop:
      next = min_ms_;
      break;
    case ScrollCode::kBottom:
      next = max_ms_;
      break;
    default:
      // kEndScroll and any other code leave the thumb where it is.
      return std::nullopt;
  }
  // Line steps were clamped to the range above. Page steps and thumb positions are only brought
  // within int.
  thumb_ms_ = Saturate(next);
  return thumb_ms_;
}

FrameCopyNames MakeFrameCopyNames(std::string_view movie_path, int frame_number) {
  FrameCopyNames names;
  std::string_view base = movie_path;
  // Only '/' separates folders. The last dot after it starts the extension, so "/m/walk.take2.avi"
  // gives "walk.take2", and a name without a dot stays whole.
  if (const size_t slash = base.rfind('/'); slash != std::string_view::npos)
    base.remove_prefix(slash + 1);
  if (const size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
  names.base = std::string(base);
  names.clipboard_text = names.base + "_" + std::to_string(frame_number) + ".jpg";
  names.title = StringFormat<2690>(names.base, frame_number);
  return names;
}

}  // namespace tavora
