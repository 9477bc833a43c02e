// Hostile bytes through the PNG decoder (its zTXt copy included), and whatever it makes through
// the 24-bit conversion.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_limits.h"
#include "image/image.h"
#include "image/png_decoder.h"

namespace {

// The bytes with every whole chunk's CRC made right: a mutation would otherwise almost always stop
// at libpng's CRC check and never reach the decoder behind it.
std::vector<uint8_t> WithChunkCrcsFixed(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  constexpr size_t kSignature = 8, kLengthAndType = 8, kCrc = 4;
  for (size_t at = kSignature; at + kLengthAndType <= bytes.size();) {
    const uint32_t length = (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
                            (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
    if (length > bytes.size() - at - kLengthAndType ||
        bytes.size() - at - kLengthAndType - length < kCrc)
      break;
    const uint8_t* typed = &bytes[at + 4];
    const uint32_t crc = uint32_t(crc32(0, typed, uInt(4 + length)));
    uint8_t* out = &bytes[at + kLengthAndType + length];
    out[0] = uint8_t(crc >> 24);
    out[1] = uint8_t(crc >> 16);
    out[2] = uint8_t(crc >> 8);
    out[3] = uint8_t(crc);
    at += kLengthAndType + length + kCrc;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::fuzz::HoldPicturesSmall();
  const std::vector<uint8_t> bytes = WithChunkCrcsFixed(data, size);
  tavora::PictureState picture;
  tavora::Image image = tavora::DecodePng(bytes.data(), bytes.size(), picture);
  if (image && !tavora::ImagePixelsInBlock(image)) __builtin_trap();
  if (picture.comment.size() >= 250) __builtin_trap();
  // The pixel limit keeps the widening small.
  if (image) tavora::Image wide = tavora::ImageTo24Bit(nullptr, image);
  return 0;
}
