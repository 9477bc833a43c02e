// The frame Image a movie is composed from: each grabbed frame (both views side by side) copied
// between the floating-window margins, with an optional comment strip below whose halves belong
// one to each eye.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/image.h"
#include "state/view_state.h"
#include "stereo/presentation.h"
#include "stereo/yuy2_rows.h"

namespace tavora {

// The pixel formats a grabbed frame arrives in.
enum class GrabFormat {
  // 3 bytes a pixel in blue, green, red order, rows bottom-up (the first row in memory is the
  // bottom of the picture), as in the frame Image itself, so rows are copied byte for byte. A sink
  // that delivers top-down rows must hand them over in this order.
  kRgb24 = 1,
  // 2 bytes a pixel as Y0, U, Y1, V for each pair, rows top-down.
  kYuy2 = 2,
};

// One grabbed frame as the sink hands it; nothing is read outside size bytes from bytes.
struct GrabbedFrame {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  GrabFormat format = GrabFormat::kRgb24;
  // kRgb24 rows in top-down order (as GStreamer delivers them), turned upright while copied.
  bool top_down = false;
  // The matrix of kYuy2 bytes.
  YuvMatrix matrix = YuvMatrix::kBt601;
};

// What is kept between the frames of one movie.
struct MovieFrameState {
  Image frame;                // 24-bit, (W + 2M) x (H + S)
  Image strip;                // the comment strip, or none
  int strip_height = 0;       // S: 0 without strip
  int offset = 0;             // the m the frame Image was made for
  bool strip_failed = false;  // a strip could not be made for the current frame Image
};

// A black width x height 24-bit Image with the comment written in each half, centred for its
// eye; none when width or height is below 1 or memory is short.
Image MakeCommentStrip(int width, int height, std::string_view comment, std::string_view face);

// Copies a grabbed frame into state.frame, first making a new frame Image when the margins, the
// comment strip or the frame size call for one (the view's geometry changed flag is then set).
// False, leaving the previous frame Image as it was, for a frame that cannot be read safely: no
// bytes, width below 4, height below 1, a stride shorter than a row, a buffer shorter than its
// rows, an unknown format, or a frame Image that cannot be had. An odd width loses its last
// column so that both views have the same width.
bool BuildMovieFrame(MovieFrameState& state, ViewState& view, const PictureState& picture,
                     const GrabbedFrame& grabbed);

// A grabbed frame given its place in the frame Image but not yet copied there (the frame Image
// and the grabbed bytes must outlive it).
struct PendingMovieFrame {
  const Image* frame = nullptr;
  GrabbedFrame grabbed;
  int strip_height = 0;
  int width = 0;                // W
  int left_x = 0, right_x = 0;  // where the views start in a frame row
};

// BuildMovieFrame in two steps: the checks and the frame Image, then the copy.
bool PrepareMovieFrame(MovieFrameState& state, ViewState& view, const PictureState& picture,
                       const GrabbedFrame& grabbed, PendingMovieFrame& pending);
void FillMovieFrame(MovieFrameState& state, const PendingMovieFrame& pending);

// Composes a prepared frame in the view's method as PresentFrame does after FillMovieFrame,
// with the same result; a method that reads rows one by one gets them converted as it reads.
int PresentMovieFrame(MovieFrameState& state, Presentation& presentation, Surface& target,
                      ViewState& view, const PictureState& picture,
                      const PendingMovieFrame& pending);

// Frees what a movie kept: the frame Image, the strip and the composition cache.
void CloseMovieFrames(MovieFrameState& state, CompositionCache& cache);

}  // namespace tavora
