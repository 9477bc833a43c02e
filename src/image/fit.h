// Scaling a decoded picture to the size it will be shown at, keeping its aspect ratio.
#pragma once

#include <span>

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

// Part of a fitted bw x bh box written straight into a picture of its own (the two views of a
// side-by-side picture, with no box in between): box columns [x0, x0 + width) land at `column`
// of the 24-bit `image`, box row r (rows as stored) at row r + `row`. What the box leaves black
// is left as the picture has it.
struct FitPart {
  Image* image = nullptr;
  int x0 = 0, width = 0, column = 0, row = 0;
};

// FitImage's bytes written into the parts instead. False for a source that is not 24-bit, a part
// its picture cannot hold, or when memory is short.
bool FitImageInto(const Image& source, int bw, int bh, std::span<const FitPart> parts);

// FitImage fed with the picture's rows top row first, as a decoder makes them, keeping only the
// rows still to be read: the same bytes as FitImage of the whole picture, in a fraction of its
// memory, made on the calling thread as the rows come in.
class StreamingFit {
 public:
  // A w x h picture into bw x bh (as FitImage, 0 meaning the picture's own size), taking up to
  // `batch` rows at a time, into a picture of its own or into the parts (which must outlive the
  // fit). valid() is false when a part does not fit or memory is short.
  StreamingFit(int w, int h, int bw, int bh, int batch, std::span<const FitPart> parts = {});
  ~StreamingFit();
  StreamingFit(const StreamingFit&) = delete;
  StreamingFit& operator=(const StreamingFit&) = delete;

  bool valid() const { return valid_; }
  // Where row y from the top goes: 3 x w bytes of blue, green, red, every one to be written.
  uint8_t* Row(int y);
  // Rows [0, rows) from the top are in: the destination rows they complete are made. False
  // when memory is short.
  bool RowsDone(int rows);
  // Every row is in and every destination row made.
  bool Finished() const;
  // Once every row is in: the fitted picture (none when memory was short, or with parts).
  Image Finish();

 private:
  struct State;
  State* state_ = nullptr;
  bool valid_ = false;
};

}  // namespace tavora
