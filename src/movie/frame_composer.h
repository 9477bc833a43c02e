// Composing movie frames on the player's streaming thread. The window's view settings change on
// the window's thread, so the streaming thread never reads them there: the window hands a copy
// over through a ViewMirror, and the composer works on its own copy, its own frame Image and its
// own composition cache.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "control/movie_frame_exchange.h"
#include "control/movie_player.h"
#include "state/view_state.h"
#include "stereo/interlace.h"
#include "stereo/movie_frame.h"
#include "stereo/presentation.h"

namespace tavora {

class ViewMirror {
 public:
  // Window thread: hands the view and picture over. A layout change the window flagged is
  // passed on once and the window's flags cleared (its own drawing is off while a movie plays).
  // The zoom the composition fitted comes back into `view` once the composer has seen the
  // latest view. True when something changed since the last call.
  bool Publish(ViewState& view, const PictureState& picture);
  // Streaming thread: takes the latest view into `view` and `picture` when there is a newer one;
  // true then.
  bool Refresh(ViewState& view, PictureState& picture);
  // Streaming thread: the zoom the composition wrote back for the view of `Refresh`.
  void ReportZoom(int zoom);

 private:
  std::mutex lock_;
  ViewState view_;
  PictureState picture_;
  uint64_t version_ = 0;
  uint64_t seen_ = 0;  // the version the composer works with
  bool layout_changed_ = false;
  int composed_zoom_ = 0;
  uint64_t zoom_version_ = 0;
};

class FrameComposer final : public MovieFrameSink {
 public:
  // A composer for a stereo output composes method 22 with its output renderer while it runs.
  FrameComposer(ViewMirror& mirror, MovieFrameExchange& exchange, std::function<void()> repaint,
                bool stereo_output = false);
  // Streaming thread (or the window's while the movie is paused): builds the frame Image,
  // composes it in the current method at the window's size and publishes it.
  void FrameReady(const GrabbedFrame& frame) override;
  // The frame Image a grabbed frame makes with the view as it was last composed, in a fresh
  // Image of its own: the frame copy and the still pair a closing movie leaves.
  Image FrameImage(const GrabbedFrame& frame);
  // A movie starts or ends: the frame Image, the cache and the sub-pixel marker strip start
  // afresh (the strip exists while a movie is open).
  void StartMovie();
  void EndMovie();

 private:
  ViewMirror& mirror_;
  MovieFrameExchange& exchange_;
  std::function<void()> repaint_;
  std::mutex compose_lock_;  // one composition at a time, whichever thread asks
  ViewState view_;
  PictureState picture_;
  MovieFrameState frames_;
  Presentation presentation_;
  int borders_left_ = 0;  // back buffers whose black surround is still to be painted
};

}  // namespace tavora
