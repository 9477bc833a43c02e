// Scaling a decoded picture to the size it will be shown at, keeping its aspect ratio.
#pragma once

#include "image/image.h"

namespace tavora {

struct FittedSize {
  int width = 0;
  int height = 0;
};

// The fitted-size rule used throughout: w x h fits bw x bh as bw by bw*h/w when
// h*1000/bh < w*1000/bw, else as bh*w/h by bh (integer arithmetic, 64-bit intermediates).
FittedSize FitSize(int w, int h, int bw, int bh);

// A new 24-bit Image of exactly bw x bh (0 meaning the picture's own size) with the picture
// resampled to its fitted size and centred on black: area-averaged when reducing, bilinear when
// enlarging, both in integer fixed point. None for a source that is not 24-bit or when memory is
// short. The input is untouched.
Image FitImage(const Image& source, int bw, int bh);

// FitImage's reduction fed with the picture's rows top row first, as a decoder makes them,
// keeping only the rows still to be read: the same bytes as FitImage of the whole picture, in a
// fraction of its memory. A fit that enlarges needs the whole picture and is not offered.
class StreamingFit {
 public:
  // A w x h picture into bw x bh (as FitImage, 0 meaning the picture's own size), taking up to
  // `batch` rows at a time. valid() is false when the fit enlarges or memory is short.
  StreamingFit(int w, int h, int bw, int bh, int batch);
  ~StreamingFit();
  StreamingFit(const StreamingFit&) = delete;
  StreamingFit& operator=(const StreamingFit&) = delete;

  bool valid() const { return valid_; }
  // Where row y from the top goes: 3 x w bytes of blue, green, red, zeroed.
  uint8_t* Row(int y);
  // Rows [0, rows) from the top are in: the destination rows they complete are made. False
  // when memory is short.
  bool RowsDone(int rows);
  // Once every row is in: the fitted picture (none when memory was short).
  Image Finish();

 private:
  struct State;
  State* state_ = nullptr;
  bool valid_ = false;
};

}  // namespace tavora
