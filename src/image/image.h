// An Image is a packed device-independent bitmap in one contiguous block: the 40-byte
// little-endian bitmap header, the colour table (1, 4 and 8 bits per pixel), then bottom-up pixel
// rows padded to 4 bytes, 24-bit pixels in blue, green, red order. The block is handed unchanged
// to the drawing calls, so its layout is fixed to the byte. Image is the move-only owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/draw.h"

namespace tavora {

class Shell;

constexpr uint32_t kDibHeaderSize = 40;
// Room ImageCreate reserves for the header and the largest colour table (40 + 256 x 4).
constexpr size_t kImageHeaderReserve = 1200;

inline uint16_t LoadLE16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Header field offsets.
namespace dib {
constexpr int kSize = 0, kWidth = 4, kHeight = 8, kPlanes = 12, kBitCount = 14, kCompression = 16,
              kImageSize = 20, kXPels = 24, kYPels = 28, kClrUsed = 32, kClrImportant = 36;
}

// Entries of the colour table that follows a header (rule: 2^bits for 8 bits or less unless a
// header of at least 36 bytes gives a non-zero colours-used count; none above 8 bits).
uint32_t DibColorTableEntries(const uint8_t* header);
// Bytes from the header's start to the first pixel row.
size_t DibPixelOffset(const uint8_t* header);

class Image {
 public:
  Image() = default;
  ~Image() { Reset(); }
  Image(Image&& other) noexcept : block_(other.block_), size_(other.size_) {
    other.block_ = nullptr;
    other.size_ = 0;
  }
  Image& operator=(Image&& other) noexcept {
    if (this != &other) {
      Reset();
      block_ = other.block_;
      size_ = other.size_;
      other.block_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // A zero-filled block of the given size, or an empty Image when it cannot be had.
  static Image Allocate(size_t size);

  explicit operator bool() const { return block_ != nullptr; }
  uint8_t* header() { return block_; }
  const uint8_t* header() const { return block_; }
  size_t block_size() const { return size_; }
  void Reset();

 private:
  uint8_t* block_ = nullptr;
  size_t size_ = 0;
};

// Row size in bytes for a width and bit count; 0 for an unsupported bit count.
int ImageRowBytes(int width, int bits);
// Same, in 64 bits, for any width the header may claim (0 for an unsupported bit count).
uint64_t ImageRowBytes64(uint64_t width, int bits);

// A new zero-filled (black) Image; a bit count above 8 is taken as 24. None when the row size is
// 0, a side is outside 1..65535, the pixel bytes do not fit a 32-bit size or memory is short.
Image ImageCreate(int width, int height, int bits);
// The same Image without the reserve: exactly the header, the colour table (1, 4 and 8 bits) and
// the rows, as decoders that fill their own pixels allocate it.
Image ImageCreateExact(int width, int height, int bits);
inline void ImageFree(Image& image) {
  image.Reset();
}

inline uint16_t ImageWidth(const Image& image) {
  return uint16_t(LoadLE32(image.header() + dib::kWidth));
}
inline uint16_t ImageHeight(const Image& image) {
  return uint16_t(LoadLE32(image.header() + dib::kHeight));
}
inline uint16_t ImageBitCount(const Image& image) {
  return LoadLE16(image.header() + dib::kBitCount);
}
inline uint32_t ImageHeaderSize(const Image& image) {
  return LoadLE32(image.header());
}
inline uint8_t* ImagePixels(Image& image) {
  return image.header() + DibPixelOffset(image.header());
}
inline const uint8_t* ImagePixels(const Image& image) {
  return image.header() + DibPixelOffset(image.header());
}
// Colour table entry i (blue, green, red, zero) of an Image of 8 bits or less.
inline uint8_t* ImageColorTable(Image& image) {
  return image.header() + ImageHeaderSize(image);
}

// True when the header's pixels (rows x row bytes from DibPixelOffset) lie inside the block; every
// Image from outside bytes is checked with this before its pixels are read.
bool ImagePixelsInBlock(const Image& image);

// How the drawing calls see an Image.
inline DibSource ImageSource(const Image& image) {
  return DibSource{image.header(), ImagePixels(image)};
}

// A 24-bit copy of an Image of 1, 4, 8, 16 or 32 bits per pixel; none for a 24-bit source (the
// caller keeps it) or when memory is short ("Cannot make a BitMaps" is then shown).
Image ImageTo24Bit(Shell* shell, const Image& source);

// Pixel address of row r (0 = bottom row) of a 24-bit Image.
inline uint8_t* ImageRow24(Image& image, int r) {
  return ImagePixels(image) + size_t(r) * size_t(ImageRowBytes(ImageWidth(image), 24));
}
inline const uint8_t* ImageRow24(const Image& image, int r) {
  return ImagePixels(image) + size_t(r) * size_t(ImageRowBytes(ImageWidth(image), 24));
}

}  // namespace tavora
