/*
 * Passes composed movie frames from the streaming thread to the window thread by rotating three
 * surfaces. Publish swaps back_ with ready_, and TakeNewest swaps ready_ with front_. fresh_ says
 * whether ready_ holds a frame not yet taken, so each frame is taken at most once, and frames
 * published between paints replace one another rather than queue.
 */
#include "control/movie_frame_exchange.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavora {

Surface& MovieFrameExchange::BackBuffer(int width, int height) {
  if (!back_.valid() || back_.width() != width || back_.height() != height)
    back_ = Surface::Create(width, height);
  return back_;
}

void MovieFrameExchange::Publish() {
  if (!back_.valid()) return;
  std::lock_guard<std::mutex> hold(lock_);
  // The surface handed back becomes the next back buffer; BackBuffer recreates it when its size
  // differs.
  std::swap(back_, ready_);
  fresh_ = true;
  ++published_;
}

const Surface* MovieFrameExchange::TakeNewest() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!fresh_) return nullptr;
  std::swap(front_, ready_);
  fresh_ = false;
  return &front_;
}

bool MovieFrameExchange::PaintInto(Surface& target) {
  // The front surface is this thread's alone once taken: the copy needs no lock.
  const Surface* newest = TakeNewest();
  if (!newest) return false;
  const int w = std::min(newest->width(), target.width());
  const int h = std::min(newest->height(), target.height());
  // Four bytes per pixel, clipped to the smaller size; target pixels beyond it are left as they
  // were.
  for (int y = 0; y < h; ++y) std::memcpy(target.Row(y), newest->Row(y), size_t(w) * 4);
  return true;
}

void MovieFrameExchange::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  fresh_ = false;
  ready_ = Surface();
  front_ = Surface();
}

uint64_t MovieFrameExchange::published() const {
  std::lock_guard<std::mutex> hold(lock_);
  return published_;
}

ComposingFrameSink::ComposingFrameSink(MovieFrameExchange& exchange, std::function<Size()> size,
                                       Compose compose, std::function<void()> repaint)
    : exchange_(exchange),
      size_(std::move(size)),
      compose_(std::move(compose)),
      repaint_(std::move(repaint)) {}

void ComposingFrameSink::FrameReady(const GrabbedFrame& frame) {
  const Size size = size_();
  Surface& back = exchange_.BackBuffer(size.width, size.height);
  if (!back.valid()) return;
  compose_(frame, back);
  exchange_.Publish();
  if (repaint_) repaint_();
}

}  // namespace tavora
