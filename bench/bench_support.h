// What the benchmark programs share.
#pragma once

#include "image/image.h"

namespace tavora::bench {

// A 24-bit picture of busy, deterministic bytes: no two neighbours alike, so no stage can take a
// shortcut on flat colour.
inline Image Pattern(int w, int h, int seed) {
  Image image = ImageCreate(w, h, 24);
  for (int r = 0; r < h; ++r) {
    uint8_t* row = ImageRow24(image, r);
    for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t(x * 31 + r * 17 + seed);
  }
  return image;
}

}  // namespace tavora::bench
