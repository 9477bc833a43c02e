// Laying GIF images on their logical screen, with each image's disposal before the next.
#include "image/gif_canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavora {

namespace {
// Every channel of white; Open and Fill write it byte by byte with memset.
constexpr uint8_t kWhite = 255;
constexpr int kDisposalBackground = 2;
constexpr int kDisposalPrevious = 3;
}  // namespace

// Only fields 2 and 3 select background or previous; 0, 1 and any other value keep the image.
GifDisposal GifDisposalFromField(int field) {
  if (field == kDisposalBackground) return GifDisposal::kBackground;
  if (field == kDisposalPrevious) return GifDisposal::kPrevious;
  return GifDisposal::kKeep;
}

bool GifCanvas::Open(int width, int height, uint64_t work_budget) {
  image_ = ImageCreate(width, height, 24);
  if (!image_) return false;
  width_ = width;
  height_ = height;
  row_bytes_ = size_t(ImageRowBytes(width, 24));
  pixels_ = ImagePixels(image_);
  std::memset(pixels_, kWhite, row_bytes_ * size_t(height));
  budget_ = work_budget;
  disposal_ = GifDisposal::kKeep;
  // No image is being drawn yet, so Put ignores indices until Begin.
  done_ = true;
  return true;
}

GifCanvas::Area GifCanvas::Clip(const GifFrame& frame) const {
  Area area;
  area.x0 = std::clamp(frame.left, 0, width_);
  area.y0 = std::clamp(frame.top, 0, height_);
  // Clamping the far edge to at least x0 keeps the area non-negative: left -5 and width 10 on an
  // 8-wide canvas give columns [0, 5), while left 20 gives the empty [8, 8).
  area.x1 = int(std::clamp<int64_t>(int64_t(frame.left) + frame.width, area.x0, width_));
  area.y1 = int(std::clamp<int64_t>(int64_t(frame.top) + frame.height, area.y0, height_));
  return area;
}

void GifCanvas::Fill(const Area& area) {
  if (area.pixels() == 0) return;
  for (int y = area.y0; y < area.y1; ++y)
    std::memset(RowAt(y) + 3 * size_t(area.x0), kWhite, 3 * size_t(area.x1 - area.x0));
}

void GifCanvas::Save(const Area& area) {
  if (area.pixels() == 0) return;
  const size_t bytes = 3 * size_t(area.x1 - area.x0);
  // Begin reserved exactly this many bytes, so the resize needs no new allocation.
  saved_.resize(bytes * size_t(area.y1 - area.y0));
  for (int y = area.y0; y < area.y1; ++y)
    std::memcpy(saved_.data() + size_t(y - area.y0) * bytes, RowAt(y) + 3 * size_t(area.x0), bytes);
}

void GifCanvas::Restore(const Area& area) {
  const size_t bytes = 3 * size_t(area.x1 - area.x0);
  if (area.pixels() == 0 || saved_.size() < bytes * size_t(area.y1 - area.y0)) return;
  for (int y = area.y0; y < area.y1; ++y)
    std::memcpy(RowAt(y) + 3 * size_t(area.x0), saved_.data() + size_t(y - area.y0) * bytes, bytes);
}

bool GifCanvas::Begin(const GifFrame& frame) {
  if (!image_ || !frame.colours) return false;
  const Area area = Clip(frame);
  // The budget pays for undoing the last image's area unless it was kept, plus saving the new one;
  // for example, a 10 x 10 background area followed by a 4 x 4 previous frame costs 116.
  const uint64_t undo = disposal_ == GifDisposal::kKeep ? 0 : area_.pixels();
  const uint64_t save = frame.disposal == GifDisposal::kPrevious ? area.pixels() : 0;
  if (undo + save > budget_) return false;
  // The room for the saved area is had before anything changes.
  if (save > 0) {
    try {
      saved_.reserve(3 * size_t(save));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  budget_ -= undo + save;

  // The last image is undone before the new area is saved, so overlapping areas save what that
  // disposal left.
  if (disposal_ == GifDisposal::kBackground) Fill(area_);
  if (disposal_ == GifDisposal::kPrevious) Restore(area_);
  if (frame.disposal == GifDisposal::kPrevious) Save(area);
  disposal_ = frame.disposal;
  area_ = area;

  scan_ = GifScan(frame.width, frame.height, frame.interlaced);
  left_ = frame.left;
  top_ = frame.top;
  transparent_ = frame.transparent;
  colours_ = frame.colours;
  // An empty scan, or an area wholly off the canvas, leaves Put with nothing to draw.
  done_ = scan_.full() || area.pixels() == 0;
  return true;
}

}  // namespace tavora
