// Hostile bytes through the PNG decoder (its zTXt copy included), and whatever it makes through
// the 24-bit conversion.
#include <cstddef>
#include <cstdint>

#include "image/image.h"
#include "image/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::PictureState picture;
  tavora::Image image = tavora::DecodePng(data, size, picture);
  if (image && !tavora::ImagePixelsInBlock(image)) __builtin_trap();
  if (picture.comment.size() >= 250) __builtin_trap();
  // Widening a big picture only costs time; the code it runs is the same as for a small one.
  if (image && uint64_t(tavora::ImageWidth(image)) * tavora::ImageHeight(image) <= (1u << 16)) {
    tavora::Image wide = tavora::ImageTo24Bit(nullptr, image);
  }
  return 0;
}
