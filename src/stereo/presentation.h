// The two ways a picture reaches the screen: a left and a right Image (PresentPair), or a movie
// frame holding both views side by side (PresentFrame). Both pick the renderer of the current
// stereo method, which composes into the target surface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "image/image.h"
#include "platform/draw.h"
#include "platform/surface.h"
#include "state/view_state.h"

namespace tavora {

// A frame whose pixel rows are made as they are read: row i (memory order, bottom-up) of the
// frame, written into scratch (3 bytes a pixel over the frame's width) or found in place; the
// address of the row either way.
struct FrameRowSource {
  const uint8_t* (*row)(const void* context, int i, uint8_t* scratch) = nullptr;
  const void* context = nullptr;
  // Optional: row i's Dubois merge of the frame's two views (the right one first when swapped),
  // n pixels written straight as window pixels, without the row above; false when the row has
  // to be read through `row` instead.
  bool (*dubois_pixels)(const void* context, int i, bool swapped, uint32_t* out, int n) = nullptr;
};

// What a renderer receives for one eye: a copy of the picture's header followed by one zero
// palette entry, and the address of its first pixel row. A frame source passes the frame's
// header for both eyes and a null right pixel address.
struct EyeSource {
  uint8_t info[44] = {};
  const uint8_t* pixels = nullptr;
  // A frame source whose pixels are still to be filled: its rows come from here instead.
  const FrameRowSource* rows = nullptr;

  int width() const { return int(LoadLE32(info + dib::kWidth)); }
  int height() const { return int(LoadLE32(info + dib::kHeight)); }
  DibSource dib() const { return DibSource{info, pixels}; }
};

EyeSource EyeSourceOf(const Image& image);

// The composed picture some renderers keep between movie frames, with the width mode it was
// built for (-1: none), and what the sub-pixel renderer keeps while a movie is open.
struct CompositionCache {
  Image image;
  int width_mode = -1;
  Image sharp_marker_strip;  // made when a movie opens, freed when it closes
};

// The composition's own state, one per program: the busy flag that lets one composition run at a
// time, and the cache.
struct Presentation {
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  CompositionCache cache;
  // Told when a still picture is drawn (the movie control panel shows it).
  std::function<void()> on_still_drawn;
  // This presentation composes for a stereo output: a method with an output renderer uses it
  // while the output runs.
  bool stereo_output = false;
};

// Everything a renderer reads: the target (its size is the drawing area), the view settings it
// may write back (zoom, the geometry and help flags), the picture comment and the cache.
struct RenderContext {
  Surface& target;
  ViewState& view;
  const PictureState& picture;
  CompositionCache& cache;
};

using Renderer = int (*)(RenderContext& ctx, const EyeSource& left, const EyeSource& right);

// Draws a still pair in the current method. 1 without drawing when an Image is missing or
// another composition runs, else 0.
int PresentPair(Presentation& presentation, Surface& target, ViewState& view,
                const PictureState& picture, const Image* left, const Image* right);

// Draws a side-by-side movie frame in the current method. 1 without drawing when another
// composition runs or the frame is missing, else 0.
int PresentFrame(Presentation& presentation, Surface& target, ViewState& view,
                 const PictureState& picture, const Image* frame);

// The same for a frame whose rows are made as they are read, for renderers that take such rows
// (ReadsFrameRows); the frame Image gives the size and any rows the source hands back in place.
int PresentFrameRows(Presentation& presentation, Surface& target, ViewState& view,
                     const PictureState& picture, const Image* frame, const FrameRowSource& rows);

// True when the view's method composes a frame row by row from a FrameRowSource.
bool ReadsFrameRows(ViewState& view);

// The renderer for the view's method; an unknown code is set back to 0 (side by side). Composing
// for a stereo output while it runs (stereo_vision_active), the method's output renderer if it
// has one.
Renderer RendererFor(ViewState& view, bool stereo_output = false);

// Paints the black surround of a destination rectangle inside an area: four strips, each reaching
// one pixel into the destination. dest_x and dest_y are relative to the area.
void FillBorders(Surface& target, int area_x, int area_y, int area_w, int area_h, int dest_x,
                 int dest_y, int dest_w, int dest_h);

// The black surround is painted only after the layout or the help lines changed.
inline bool BordersDue(const ViewState& view) {
  return view.geometry_changed == 1 || view.help_changed == 1;
}
// Once it is painted the flags are cleared; a frame source keeps the geometry flag for its
// composition picture, which starts afresh on it (CompositionTarget clears it).
inline void BordersPainted(ViewState& view, bool keep_geometry_flag = false) {
  view.help_changed = 0;
  if (!keep_geometry_flag) view.geometry_changed = 0;
}

// True when the smooth scaling path applies.
bool SmoothPath(const ViewState& view);

}  // namespace tavora
