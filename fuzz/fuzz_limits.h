// What the picture fuzz targets share: a small pixel limit, so a header claiming millions of
// pixels is refused by the decoders themselves (as on a machine short of memory) instead of being
// skipped by the target, and every input runs through the decoder's own checks.
#pragma once

#include <cstdint>

#include "image/picture_limits.h"

namespace tavora::fuzz {

inline void HoldPicturesSmall() {
  static ScopedPixelLimitForTests limit(uint64_t(1) << 22);
}

}  // namespace tavora::fuzz
