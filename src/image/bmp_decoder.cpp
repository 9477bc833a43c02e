// Windows bitmap files, read from memory into an Image the rest of the program can use: a
// 40-byte header (52 bytes for 32-bit bit-field pictures, whose masks follow the first 40 bytes),
// the colour table, then uncompressed bottom-up rows. Every read of the file is bounds-checked.
#include "image/bmp_decoder.h"

#include <algorithm>
#include <vector>

#include "image/file_bytes.h"
#include "image/picture_limits.h"

namespace tavora {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kMaskedHeaderSize = 52;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;
// Run-length pictures can claim far more pixels than their bytes ever paint. Up to this many
// pixels are made regardless; beyond it the runs must be able to cover the picture.
constexpr uint64_t kPlainPixels = uint64_t(1) << 26;
// The most pixels one byte of run-length data paints (a 2-byte run of 255).
constexpr uint64_t kRunPixelsPerByte = 128;

struct BmpInfo {
  int width = 0;
  int height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t masks[3] = {};  // red, green, blue
  uint64_t table_start = 0;
  uint32_t table_entries = 0;
  int entry_size = 4;  // 3 in the old core header
  uint64_t pixel_start = 0;
};

// Reads and checks the file and information headers; false for anything Windows would not draw.
bool ReadInfo(const uint8_t* data, size_t size, BmpInfo& info) {
  if (size < kFileHeaderSize + 4) return false;
  const bool magic = (data[0] == 'B' && data[1] == 'M') || (data[0] == 'M' && data[1] == 'B');
  if (!magic) return false;
  const uint32_t pixel_offset = LoadLE32(data + 10);
  const uint8_t* h = data + kFileHeaderSize;
  const uint32_t header_size = LoadLE32(h);
  if (header_size != kCoreHeaderSize && header_size < 16) return false;
  if (kFileHeaderSize + uint64_t(header_size) > size) return false;

  int64_t width, height;
  uint32_t colours_used = 0;
  if (header_size == kCoreHeaderSize) {
    width = LoadLE16(h + 4);
    height = LoadLE16(h + 6);
    info.bits = LoadLE16(h + 10);
    info.entry_size = 3;
    if (info.bits != 1 && info.bits != 4 && info.bits != 8 && info.bits != 24) return false;
  } else {
    width = int32_t(LoadLE32(h + dib::kWidth));
    height = int32_t(LoadLE32(h + dib::kHeight));
    info.bits = LoadLE16(h + dib::kBitCount);
    // Shorter headers simply end before the fields they leave out, which then count as zero.
    if (header_size >= 20) info.compression = LoadLE32(h + dib::kCompression);
    if (header_size >= 36) colours_used = LoadLE32(h + dib::kClrUsed);
  }
  info.top_down = height < 0;
  if (height < 0) height = -height;
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return false;
  info.width = int(width);
  info.height = int(height);

  const int bits = info.bits;
  switch (info.compression) {
    case kBiRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
      break;
    case kBiRle8:
    case kBiRle4:
      // Run-length data is always stored bottom-up.
      if (bits != (info.compression == kBiRle8 ? 8 : 4) || info.top_down) return false;
      break;
    case kBiBitfields:
      if (bits != 16 && bits != 32) return false;
      break;
    default:
      return false;
  }

  info.table_start = kFileHeaderSize + header_size;
  if (info.compression == kBiBitfields) {
    // Headers of 52 bytes and more hold the masks themselves; shorter ones are followed by them.
    const uint64_t at =
        header_size >= kMaskedHeaderSize ? kFileHeaderSize + kDibHeaderSize : info.table_start;
    if (at + 12 > size) return false;
    for (int i = 0; i < 3; ++i) info.masks[i] = LoadLE32(data + at + 4 * i);
    if (header_size < kMaskedHeaderSize) info.table_start += 12;
  }
  if (bits <= 8) {
    // A colours-used count larger than the bit count allows is a lie; the full table is meant.
    const uint32_t full = 1u << bits;
    info.table_entries = colours_used != 0 && colours_used < full ? colours_used : full;
  }
  // The pixels are where the file header says, unless that points into the headers.
  const uint64_t after_table = info.table_start + uint64_t(info.table_entries) * info.entry_size;
  info.pixel_start = pixel_offset >= info.table_start ? pixel_offset : after_table;
  return info.pixel_start <= size;
}

void CopyColorTable(const uint8_t* data, size_t size, const BmpInfo& info, Image& image) {
  uint8_t* table = ImageColorTable(image);
  for (uint32_t i = 0; i < info.table_entries; ++i) {
    const uint64_t at = info.table_start + uint64_t(i) * info.entry_size;
    if (at + 3 > size) break;  // missing entries stay black
    table[4 * i] = data[at];
    table[4 * i + 1] = data[at + 1];
    table[4 * i + 2] = data[at + 2];
  }
}

// Writes colour indices into the rows of an indexed Image.
class IndexWriter {
 public:
  IndexWriter(Image& image, int bits)
      : pixels_(ImagePixels(image)),
        row_bytes_(size_t(ImageRowBytes(ImageWidth(image), bits))),
        bits_(bits) {}
  void Store(int x, int y, unsigned index) {
    uint8_t* row = pixels_ + size_t(y) * row_bytes_;
    if (bits_ == 8) {
      row[x] = uint8_t(index);
    } else {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = uint8_t((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
    }
  }

 private:
  uint8_t* pixels_;
  size_t row_bytes_;
  int bits_;
};

// Paints BI_RLE8 or BI_RLE4 data into a zero-filled Image. Pixels past a row's end are dropped,
// as Windows clips them; damaged or short data leaves the pixels painted so far.
void DecodeRunLength(const uint8_t* data, size_t size, const BmpInfo& info, Image& image) {
  const int bits = info.bits;
  const int w = info.width, h = info.height;
  IndexWriter out(image, bits);
  // x stops at w so that long runs of hostile data cannot overflow it.
  int x = 0, y = 0;
  auto advance = [w](int x, int n) { return std::min(w, x + n); };
  size_t p = size_t(info.pixel_start);
  while (y < h && p + 2 <= size) {
    const unsigned count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count && x + int(i) < w; ++i) {
        const unsigned index = bits == 8 ? value : (i & 1) ? value & 0x0F : value >> 4;
        out.Store(x + int(i), y, index);
      }
      x = advance(x, int(count));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (p + 2 > size) return;
      x = advance(x, data[p]);
      y += data[p + 1];
      p += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const size_t bytes = bits == 8 ? value : (value + 1) / 2;
      for (unsigned i = 0; i < value; ++i) {
        const size_t at = p + (bits == 8 ? i : i / 2);
        if (at >= size) return;
        const unsigned index = bits == 8 ? data[at] : (i & 1) ? data[at] & 0x0F : data[at] >> 4;
        if (x + int(i) < w) out.Store(x + int(i), y, index);
      }
      x = advance(x, int(value));
      p += (bytes + 1) & ~size_t(1);
    }
  }
}

// A header of `header_size` bytes for pixels of `bits` that are not in an indexed Image.
Image AllocateDirect(const BmpInfo& info, uint32_t header_size, uint64_t row_bytes) {
  const uint64_t pixels = row_bytes * uint64_t(info.height);
  if (pixels > UINT32_MAX - header_size) return Image();  // the header's size field is 32 bits
  Image image = Image::Allocate(size_t(header_size + pixels));
  if (!image) return image;
  uint8_t* h = image.header();
  StoreLE32(h + dib::kSize, header_size);
  StoreLE32(h + dib::kWidth, uint32_t(info.width));
  StoreLE32(h + dib::kHeight, uint32_t(info.height));
  StoreLE16(h + dib::kPlanes, 1);
  StoreLE16(h + dib::kBitCount, uint16_t(info.bits));
  StoreLE32(h + dib::kImageSize, uint32_t(pixels));
  if (header_size >= kMaskedHeaderSize) {
    StoreLE32(h + dib::kCompression, kBiBitfields);
    for (int i = 0; i < 3; ++i) StoreLE32(h + kDibHeaderSize + 4 * i, info.masks[i]);
  }
  return image;
}

}  // namespace

Image DecodeBmp(const uint8_t* data, size_t size) {
  if (!data) return Image();
  BmpInfo info;
  if (!ReadInfo(data, size, info)) return Image();
  if (!AdmitPictureSize(uint64_t(info.width), uint64_t(info.height))) return Image();
  const int w = info.width, h = info.height, bits = info.bits;
  const uint64_t available = size - info.pixel_start;

  if (info.compression == kBiRle8 || info.compression == kBiRle4) {
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    if (pixels > std::max(kPlainPixels, kRunPixelsPerByte * available)) return Image();
    Image image = ImageCreate(w, h, bits);
    if (!image) return image;
    CopyColorTable(data, size, info, image);
    DecodeRunLength(data, size, info, image);
    return image;
  }

  const uint64_t row = ((uint64_t(w) * uint64_t(bits) + 31) / 32) * 4;
  // The last row may lack its padding; everything before it must be there.
  const uint64_t needed = row * uint64_t(h - 1) + (uint64_t(w) * uint64_t(bits) + 7) / 8;
  if (needed > available) return Image();

  const bool masked = bits == 16 || info.compression == kBiBitfields;
  if (bits == 16 && info.compression == kBiRgb) {
    info.masks[0] = 0x7C00, info.masks[1] = 0x03E0, info.masks[2] = 0x001F;
  }
  Image image;
  if (bits <= 8 || bits == 24) {
    image = ImageCreate(w, h, bits);
  } else {
    image = AllocateDirect(info, masked ? kMaskedHeaderSize : kDibHeaderSize, row);
  }
  if (!image) return image;
  if (bits <= 8) CopyColorTable(data, size, info, image);
  uint8_t* pixels = ImagePixels(image);
  for (int file_row = 0; file_row < h; ++file_row) {
    const uint64_t from = info.pixel_start + uint64_t(file_row) * row;
    const int to = info.top_down ? h - 1 - file_row : file_row;
    std::copy_n(data + from, size_t(std::min(row, size - from)), pixels + size_t(to) * row);
  }
  // ImageRowBytes has no 16-bit rows, so a 16-bit Image could not be checked or drawn: widen it
  // to 24 bits here.
  if (bits == 16) return ImageTo24Bit(nullptr, image);
  return image;
}

Image LoadBmp(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return Image();
  return DecodeBmp(bytes.data(), bytes.size());
}

}  // namespace tavora
