// The display state of the main window and the picture being shown. Plain records: the program
// keeps one of each, and every function takes the one it needs by reference so tests can build
// their own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavora {

struct ClientRect {
  int left = 0, top = 0, right = 100, bottom = 100;
  bool operator==(const ClientRect&) const = default;
};

// How wide a view is drawn: as fitted, at double width, or at half width. The values are the
// stored ones.
enum WidthMode : int { kWidthNormal = 0, kWidthDouble = 5, kWidthHalf = 6 };

// The slide show's interval, in tenths of a second, stays within a tenth and a day, whatever a
// list or the settings say: its timer period is ten times more in milliseconds.
inline constexpr int kMinSlideShowInterval = 1;
inline constexpr int kMaxSlideShowInterval = 24 * 60 * 60 * 10;
inline int SlideShowIntervalIn(int tenths) {
  return std::clamp(tenths, kMinSlideShowInterval, kMaxSlideShowInterval);
}

struct ViewState {
  int stereo_type = 0;  // StereoType, 0..27
  int swap = 0;
  int zoom = 0;  // percent; the composition writes the fitted value back
  int fit = 1;
  int panorama_scroll = 0;          // 0 off, 1 wrap-around, 2+ back and forth
  int panorama_run = 0;             // the panorama animation is running
  int64_t panorama_elapsed_ms = 0;  // time since the panorama animation started
  int width_mode = kWidthNormal;    // a WidthMode
  int full_screen = 0;
  int geometry_changed = 0;
  ClientRect client;
  int slide_show_on = 0;
  int slide_show_interval = 30;  // tenths of a second
  int transition_type = 1;
  int transition_running = 0;
  int comment_on = 1;
  int comment_size = 5;     // percent of the picture height
  int floating_offset = 0;  // percent of the canvas width
  int help_on = 0;
  int help_changed = 0;
  int high_quality = 0;
  int control_panel_shown = 0;
  int eyefi_mode = 0;
  int goto_last = -1;
  int goto_previous = -1;
  int movie_shown = 0;
  int picture_shown = 0;
  int stereo_vision_active = 0;
  std::string comment_font = "Times New Roman";
  bool operator==(const ViewState&) const = default;
};

enum class SourceKind { kNone, kStill, kMultiPictureStill, kMovie };

// What the decoders found in the current file and which files make the pair.
// Why the last load gave no picture.
enum class LoadFailure {
  kNone,
  kNotAPicture,  // unreadable, not a regular file, or no decoder accepts it
  kTooLarge,     // claims more pixels than the limit; the user has been told the size
  kNoMemory,     // decoded, but there was no memory to convert or fit it
};

struct PictureState {
  static constexpr size_t kCommentCapacity = 1039;  // bytes of text, as in a 1040-byte buffer
  std::string comment;
  int parallax_x = 0;
  int parallax_y = 0;
  std::string left_name;
  std::string right_name;
  SourceKind source = SourceKind::kNone;
  // The size the last picture claimed when it was refused for having too many pixels.
  int refused_width = 0, refused_height = 0;
  // Why the last load gave no picture, and the file that gave none.
  LoadFailure load_failure = LoadFailure::kNone;
  std::string failed_name;
  bool operator==(const PictureState&) const = default;

  // Decoders keep at most the first 1039 bytes of a comment.
  void SetComment(std::string_view text) {
    comment.assign(text.substr(0, std::min(text.size(), kCommentCapacity)));
    auto nul = comment.find('\0');
    if (nul != std::string::npos) comment.resize(nul);
  }
};

// The size of the primary screen: the box pictures are prepared for.
struct ScreenSize {
  int width = 1920;
  int height = 1080;
};

}  // namespace tavora
