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

}  // namespace tavora
