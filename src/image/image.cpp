/*
 * Builds and measures the packed bitmaps described in the header. It reads colour-table counts and
 * pixel offsets back from a bitmap header, pads row sizes to 4 bytes, and allocates zero-filled
 * blocks. Both creators go through CreateWithReserve, which sizes the block and writes a fresh
 * header. ImagePixelsInBlock repeats the same layout arithmetic in 64 bits against the block's
 * real size, so a header from outside bytes cannot send a reader past the block.
 */
#include "image/image.h"

#include <cstdlib>
#include <limits>

namespace tavora {

uint32_t DibColorTableEntries(const uint8_t* header) {
  const uint32_t size = LoadLE32(header + dib::kSize);
  const uint16_t bits = LoadLE16(header + dib::kBitCount);
  if (bits > 8) return 0;
  // A header of at least 36 bytes holds the colours-used field at offset 32; 0 there still means
  // the full 2^bits table.
  if (size >= 36) {
    const uint32_t used = LoadLE32(header + dib::kClrUsed);
    if (used != 0) return used;
  }
  return 1u << bits;
}

size_t DibPixelOffset(const uint8_t* header) {
  return size_t(LoadLE32(header + dib::kSize)) + 4 * size_t(DibColorTableEntries(header));
}

Image Image::Allocate(size_t size) {
  Image image;
  if (size == 0) return image;
  // calloc zero-fills the block, so a new Image starts black and a pixel writer can OR bits into
  // its 1- and 4-bit rows.
  void* block = std::calloc(size, 1);
  if (!block) return image;
  image.block_ = static_cast<uint8_t*>(block);
  image.size_ = size;
  return image;
}

void Image::Reset() {
  std::free(block_);
  block_ = nullptr;
  size_ = 0;
}

// Each case rounds a row up to whole 32-bit words; for example, width 10 at 24 bits is 30 bytes,
// padded to 32.
uint64_t ImageRowBytes64(uint64_t width, int bits) {
  switch (bits) {
    case 1:
      return ((width + 31) / 32) * 4;
    case 4:
      return ((width + 7) / 8) * 4;
    case 8:
      return ((width + 3) / 4) * 4;
    case 24:
      return ((3 * width + 3) / 4) * 4;
    case 32:
      return 4 * width;
    default:
      return 0;
  }
}

int ImageRowBytes(int width, int bits) {
  if (width < 0) return 0;
  const uint64_t bytes = ImageRowBytes64(uint64_t(width), bits);
  // A row too long for an int comes back as 0, the same answer as for an unsupported bit count.
  return bytes > uint64_t(std::numeric_limits<int>::max()) ? 0 : int(bytes);
}

namespace {

// Allocates an Image of the given reserve for header and colour table and fills its header;
// none for sizes outside 1..65535, an unsupported bit count, pixels beyond a 32-bit size or
// memory that cannot be had.
Image CreateWithReserve(int width, int height, int bits, uint64_t reserve) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return Image();
  const uint64_t row = ImageRowBytes64(uint64_t(width), bits);
  if (row == 0) return Image();
  const uint64_t pixels = row * uint64_t(height);
  // The limit leaves room for any reserve up to kImageHeaderReserve, so the 32-bit image-size
  // field written below stays exact.
  if (pixels > std::numeric_limits<uint32_t>::max() - kImageHeaderReserve) return Image();
  Image image = Image::Allocate(size_t(pixels + reserve));
  if (!image) return image;
  uint8_t* h = image.header();
  StoreLE32(h + dib::kSize, kDibHeaderSize);
  StoreLE32(h + dib::kWidth, uint32_t(width));
  StoreLE32(h + dib::kHeight, uint32_t(height));
  StoreLE16(h + dib::kPlanes, 1);
  StoreLE16(h + dib::kBitCount, uint16_t(bits));
  StoreLE32(h + dib::kImageSize, uint32_t(pixels));
  return image;
}

}  // namespace

Image ImageCreate(int width, int height, int bits) {
  // Only 1, 4, 8 and 24 bits are made, so a request for 16 or 32 bits gives a 24-bit Image.
  if (bits > 8) bits = 24;
  return CreateWithReserve(width, height, bits, kImageHeaderReserve);
}

Image ImageCreateExact(int width, int height, int bits) {
  if (bits > 8) bits = 24;
  // The header's colours-used field stays 0 in the zeroed block, so DibPixelOffset counts 2^bits
  // entries. For 8 bits that puts the rows 40 + 1024 bytes in, exactly this reserve.
  const uint64_t entries = bits <= 8 ? (uint64_t(1) << bits) : 0;
  return CreateWithReserve(width, height, bits, kDibHeaderSize + 4 * entries);
}

bool ImagePixelsInBlock(const Image& image) {
  if (!image || image.block_size() < kDibHeaderSize) return false;
  const uint8_t* h = image.header();
  const uint32_t header_size = LoadLE32(h + dib::kSize);
  if (header_size < kDibHeaderSize || header_size > image.block_size()) return false;
  const int32_t width = int32_t(LoadLE32(h + dib::kWidth));
  const int32_t height = int32_t(LoadLE32(h + dib::kHeight));
  const int bits = LoadLE16(h + dib::kBitCount);
  if (width <= 0 || height <= 0) return false;
  const uint64_t entries = DibColorTableEntries(h);
  // The cap on entries keeps 4 × entries small, so with 64-bit offsets no header value can make
  // end wrap.
  if (entries > 65536) return false;
  const uint64_t row = ImageRowBytes64(uint64_t(width), bits);
  if (row == 0) return false;
  const uint64_t offset = uint64_t(header_size) + 4 * entries;
  const uint64_t end = offset + row * uint64_t(height);
  return end <= image.block_size();
}

}  // namespace tavora
