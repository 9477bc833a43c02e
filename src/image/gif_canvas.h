// The logical screen of a GIF: its images are laid on it one after another, each in its own
// place, so what it holds at the end is what the animation shows when it stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/image.h"

namespace tavora {

// Where the next colour index of an image goes: across each row, rows from the top, in the four
// interlace passes when asked.
class GifScan {
 public:
  GifScan(int width, int height, bool interlaced)
      : width_(width), height_(height), interlaced_(interlaced), full_(width < 1 || height < 1) {}

  bool full() const { return full_; }
  int x() const { return x_; }
  int row() const { return row_; }
  bool interlaced() const { return interlaced_; }

  void Advance() {
    if (++x_ < width_) return;
    x_ = 0;
    if (!interlaced_) {
      full_ = ++row_ >= height_;
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= height_) {
      if (++pass_ == 4) {
        full_ = true;
        return;
      }
      row_ = kStart[pass_];
    }
  }

 private:
  int width_, height_;
  bool interlaced_;
  int x_ = 0, row_ = 0, pass_ = 0;
  bool full_;
};

// What becomes of an image's area before the next one is drawn.
enum class GifDisposal { kKeep, kBackground, kPrevious };

// The disposal method field of a graphic control extension; undefined values keep the image.
GifDisposal GifDisposalFromField(int field);

constexpr int kGifColours = 256;
constexpr int kGifNoTransparency = -1;

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;  // on the canvas; may reach past any edge
  bool interlaced = false;
  int transparent = kGifNoTransparency;  // the colour index that leaves the canvas as it is
  GifDisposal disposal = GifDisposal::kKeep;
  const uint8_t* colours = nullptr;  // kGifColours entries of blue, green, red
};

class GifCanvas {
 public:
  // A white canvas. Restoring areas costs pixels not bounded by the file's data, so all of it
  // together may touch at most `work_budget` pixels. False when memory is short.
  bool Open(int width, int height, uint64_t work_budget);

  // Undoes the previous image as its disposal asks and gets ready for `frame`, saving what lies
  // under it when it is to be restored. False, with nothing changed, when the work budget cannot
  // pay for that.
  bool Begin(const GifFrame& frame);

  // The colour index for the next pixel of the current image, in the order the file gives them.
  void Put(unsigned index) {
    if (done_) return;
    const int x = left_ + scan_.x();
    const int y = top_ + scan_.row();
    if (int(index) != transparent_ && unsigned(x) < unsigned(width_) &&
        unsigned(y) < unsigned(height_)) {
      uint8_t* pixel = pixels_ + size_t(height_ - 1 - y) * row_bytes_ + 3 * size_t(x);
      const uint8_t* colour = colours_ + 3 * (index & (kGifColours - 1));
      pixel[0] = colour[0];
      pixel[1] = colour[1];
      pixel[2] = colour[2];
    }
    scan_.Advance();
    // Rows in order never come back up onto the canvas once they have left it.
    done_ = scan_.full() || (!scan_.interlaced() && top_ + scan_.row() >= height_);
  }
  bool full() const { return done_; }

  Image Take() { return std::move(image_); }

 private:
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // columns and rows from the top, ends excluded
    uint64_t pixels() const { return uint64_t(x1 - x0) * uint64_t(y1 - y0); }
  };
  Area Clip(const GifFrame& frame) const;
  uint8_t* RowAt(int y) { return pixels_ + size_t(height_ - 1 - y) * row_bytes_; }
  void Fill(const Area& area);
  void Save(const Area& area);
  void Restore(const Area& area);

  Image image_;
  uint8_t* pixels_ = nullptr;
  size_t row_bytes_ = 0;
  int width_ = 0, height_ = 0;
  uint64_t budget_ = 0;

  // The image being drawn.
  GifScan scan_{0, 0, false};
  bool done_ = true;
  int left_ = 0, top_ = 0;
  int transparent_ = kGifNoTransparency;
  const uint8_t* colours_ = nullptr;

  // The last image drawn, for its disposal.
  GifDisposal disposal_ = GifDisposal::kKeep;
  Area area_;
  std::vector<uint8_t> saved_;  // what lay under it, row after row
};

}  // namespace tavora
