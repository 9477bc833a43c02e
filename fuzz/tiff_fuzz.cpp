// Hostile bytes through the TIFF decoder, and whatever it makes through the 24-bit conversion.
#include <cstddef>
#include <cstdint>

#include "fuzz_limits.h"
#include "image/image.h"
#include "image/tiff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::fuzz::HoldPicturesSmall();
  tavora::Image image = tavora::DecodeTiff(data, size);
  if (image && !tavora::ImagePixelsInBlock(image)) __builtin_trap();
  // The pixel limit keeps the widening small.
  if (image) tavora::Image wide = tavora::ImageTo24Bit(nullptr, image);
  return 0;
}
