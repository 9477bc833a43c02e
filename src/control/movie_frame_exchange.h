// Movie frames cross from the player's streaming thread to the window's thread here. The
// streaming thread composes each frame into a back surface of its own and publishes it; the
// window takes the newest published frame when it paints. Three surfaces change hands under a
// lock that covers only the exchange, so composing never waits for painting, painting never
// waits for composing, and the window never shows a half-composed frame.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "control/movie_player.h"
#include "platform/surface.h"

namespace tavora {

class MovieFrameExchange {
 public:
  // Streaming thread: the surface to compose the next frame into, of the given size (kept
  // between frames while the size stays). Invalid when the memory cannot be had.
  Surface& BackBuffer(int width, int height);
  // Streaming thread: the back buffer holds a whole frame; it becomes the newest one.
  void Publish();
  // Window thread: copies the newest frame published since the last call into target, as much
  // of it as fits; false when there is none.
  bool PaintInto(Surface& target);
  // Window thread: the newest frame published since the last call, none when there is none; it
  // stays this thread's until the next call.
  const Surface* TakeNewest();
  // Window thread: forgets every frame (a movie closed; the next starts afresh).
  void Clear();
  uint64_t published() const;

 private:
  Surface back_;   // the streaming thread's
  Surface ready_;  // the newest published, under the lock
  Surface front_;  // the window thread's
  bool fresh_ = false;
  uint64_t published_ = 0;
  mutable std::mutex lock_;
};

// The sink a player hands its frames to: each frame is composed into the exchange's back buffer
// at the window's current size, published, and a repaint asked for. Every call runs on the
// player's streaming thread, so `size`, `compose` and `repaint` must be safe to call there.
class ComposingFrameSink final : public MovieFrameSink {
 public:
  struct Size {
    int width = 0, height = 0;
  };
  using Compose = std::function<void(const GrabbedFrame& frame, Surface& target)>;
  ComposingFrameSink(MovieFrameExchange& exchange, std::function<Size()> size, Compose compose,
                     std::function<void()> repaint);
  void FrameReady(const GrabbedFrame& frame) override;

 private:
  MovieFrameExchange& exchange_;
  std::function<Size()> size_;
  Compose compose_;
  std::function<void()> repaint_;
};

}  // namespace tavora
