// Hostile bytes through the multi-picture splitter: the signature scan, the maker-note reads,
// both decodes and the parallax crops.
#include <cstddef>
#include <cstdint>

#include "fuzz_limits.h"
#include "image/image.h"
#include "image/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::fuzz::HoldPicturesSmall();
  tavora::PictureState picture;
  tavora::Image left, right;
  const int pair = tavora::SplitMpo(data, size, picture, left, right);
  if (pair == 1) {
    if (!left || !right || !tavora::ImagePixelsInBlock(left) ||
        !tavora::ImagePixelsInBlock(right) || tavora::ImageBitCount(left) != 24 ||
        tavora::ImageBitCount(right) != 24)
      __builtin_trap();
  } else if (pair != 0 || left || right || picture.parallax_x != 0 || picture.parallax_y != 0) {
    __builtin_trap();
  }
  return 0;
}
