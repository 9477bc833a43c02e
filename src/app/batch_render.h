// Batch rendering (--render): prepares and composes a picture exactly as the window does and
// writes what the window would show as a PNG file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/surface.h"
#include "state/view_state.h"

namespace tavora {

struct RenderOptions {
  std::string output;
  std::vector<std::string> files;  // one side-by-side file, or a left and a right file
  int method = 0;
  int window_w = 1920, window_h = 1080;
  std::optional<int> screen_w, screen_h;  // default: the window size
  bool swap = false;
  int offset = 0;
  std::optional<int> zoom;
  int width_mode = 0;
  std::optional<std::string> comment;
  bool high_quality = false;
  bool help_overlay = false;
  // A movie's frame at this time (seconds from the start) instead of a picture.
  std::optional<double> at;
};

// Parses the arguments after "--render"; on failure returns nullopt and sets error to a one-line
// message.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args,
                                                std::string& error);

// Renders as the options say; 0 on success, else prints a one-line message and returns 1.
int RunRender(const RenderOptions& options);

// The movie frame at options.at composed into target as the window shows it paused there; false,
// with a message on the terminal, when the movie cannot be played.
bool RenderMovieFrame(const RenderOptions& options, ViewState& view, PictureState& picture,
                      Shell& shell, Surface& target);

}  // namespace tavora
