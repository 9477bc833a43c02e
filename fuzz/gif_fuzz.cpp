// Hostile bytes through the GIF decoder, and whatever it makes through the 24-bit conversion.
#include <cstddef>
#include <cstdint>

#include "fuzz_limits.h"
#include "image/gif_decoder.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::fuzz::HoldPicturesSmall();
  tavora::PictureState picture;
  tavora::Image image = tavora::DecodeGif(data, size, picture);
  if (image && !tavora::ImagePixelsInBlock(image)) __builtin_trap();
  // The pixel limit keeps the widening small.
  if (image) tavora::Image wide = tavora::ImageTo24Bit(nullptr, image);
  return 0;
}
