// Hostile bytes through the GIF decoder, and whatever it makes through the 24-bit conversion.
#include <cstddef>
#include <cstdint>

#include "image/gif_decoder.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::PictureState picture;
  tavora::Image image = tavora::DecodeGif(data, size, picture);
  if (image && !tavora::ImagePixelsInBlock(image)) __builtin_trap();
  // Widening a big picture only costs time; the code it runs is the same as for a small one.
  if (image && uint64_t(tavora::ImageWidth(image)) * tavora::ImageHeight(image) <= (1u << 16)) {
    tavora::Image wide = tavora::ImageTo24Bit(nullptr, image);
  }
  return 0;
}
