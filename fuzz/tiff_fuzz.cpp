// Hostile bytes through the TIFF decoder, and whatever it makes through the 24-bit conversion.
#include <cstddef>
#include <cstdint>

#include "image/image.h"
#include "image/tiff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::Image image = tavora::DecodeTiff(data, size);
  if (image && !tavora::ImagePixelsInBlock(image)) __builtin_trap();
  // Widening a big picture only costs time; the code it runs is the same as for a small one.
  if (image && uint64_t(tavora::ImageWidth(image)) * tavora::ImageHeight(image) <= (1u << 16)) {
    tavora::Image wide = tavora::ImageTo24Bit(nullptr, image);
  }
  return 0;
}
