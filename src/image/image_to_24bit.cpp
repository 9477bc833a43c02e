// Widening any Image the program can hold to 24 bits per pixel, pixel for pixel. This does what
// drawing the bitmap onto a 24-bit surface would do, without needing one.
#include <bit>
#include <cstdint>

#include "image/image.h"
#include "platform/shell.h"

namespace tavora {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Bit-field Images carry their red, green and blue masks right after the 40-byte header, inside
// a header at least this long, so the pixels still start where ImagePixels says.
constexpr uint32_t kMaskedHeaderSize = 52;

// One colour channel of a 16- or 32-bit pixel, taken out by its mask and widened to 8 bits.
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::bit_width(mask >> shift_);
    // Fewer than 8 bits are widened by repeating their top bits, so full scale stays full scale
    // (5-bit 31 becomes 255, not 248).
    if (bits_ < 8) {
      for (uint32_t v = 0; v < (1u << bits_); ++v) {
        uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
          out = (out << bits_) | v;
          filled += bits_;
        }
        widen_[v] = uint8_t(out >> (filled - 8));
      }
    }
  }

  uint8_t operator()(uint32_t pixel) const {
    if (bits_ == 0) return 0;
    const uint32_t v = (pixel & mask_) >> shift_;
    return bits_ >= 8 ? uint8_t(v >> (bits_ - 8)) : widen_[v];
  }

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
  uint8_t widen_[256] = {};
};

// Where the source's pixels are, once they are known to lie inside its block.
struct SourceLayout {
  int width = 0;
  int height = 0;
  int bits = 0;
  uint32_t compression = 0;
  size_t row_bytes = 0;
  uint32_t table_entries = 0;
};

// False when the header describes something this conversion cannot read safely: an odd bit
// count or compression, a top-down or oversized picture, or pixels beyond the block.
bool ReadLayout(const Image& source, SourceLayout& out) {
  const size_t block = source.block_size();
  if (!source || block < kDibHeaderSize) return false;
  const uint8_t* h = source.header();
  const uint32_t header_size = LoadLE32(h + dib::kSize);
  if (header_size < kDibHeaderSize || header_size > block) return false;
  const int32_t width = int32_t(LoadLE32(h + dib::kWidth));
  const int32_t height = int32_t(LoadLE32(h + dib::kHeight));
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return false;
  const int bits = LoadLE16(h + dib::kBitCount);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 32) return false;
  const uint32_t compression = LoadLE32(h + dib::kCompression);
  if (compression == kBiBitfields) {
    if ((bits != 16 && bits != 32) || header_size < kMaskedHeaderSize) return false;
  } else if (compression != kBiRgb) {
    return false;
  }
  const uint64_t entries = DibColorTableEntries(h);
  if (entries > 65536) return false;
  // The general row rule; it also gives 16-bit rows, which ImageRowBytes leaves out.
  const uint64_t row = ((uint64_t(width) * uint64_t(bits) + 31) / 32) * 4;
  const uint64_t end = uint64_t(header_size) + 4 * entries + row * uint64_t(height);
  if (end > block) return false;
  out = {int(width), int(height), bits, compression, size_t(row), uint32_t(entries)};
  return true;
}

void ConvertIndexed(const Image& source, const SourceLayout& layout, Image& target) {
  // Indices past the colour table draw black.
  uint8_t palette[256][3] = {};
  const uint8_t* table = source.header() + ImageHeaderSize(source);
  const uint32_t used = layout.table_entries < 256 ? layout.table_entries : 256;
  for (uint32_t i = 0; i < used; ++i) {
    palette[i][0] = table[4 * i];
    palette[i][1] = table[4 * i + 1];
    palette[i][2] = table[4 * i + 2];
  }
  const int bits = layout.bits;
  const uint8_t* pixels = ImagePixels(source);
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* in = pixels + size_t(r) * layout.row_bytes;
    uint8_t* out = ImageRow24(target, r);
    for (int x = 0; x < layout.width; ++x) {
      unsigned index;
      if (bits == 8) {
        index = in[x];
      } else if (bits == 4) {
        index = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      } else {
        index = (in[x >> 3] >> (7 - (x & 7))) & 1;
      }
      out[3 * x] = palette[index][0];
      out[3 * x + 1] = palette[index][1];
      out[3 * x + 2] = palette[index][2];
    }
  }
}

void ConvertMasked(const Image& source, const SourceLayout& layout, Image& target) {
  uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF;
  if (layout.bits == 16) red = 0x7C00, green = 0x03E0, blue = 0x001F;
  if (layout.compression == kBiBitfields) {
    red = LoadLE32(source.header() + kDibHeaderSize);
    green = LoadLE32(source.header() + kDibHeaderSize + 4);
    blue = LoadLE32(source.header() + kDibHeaderSize + 8);
  }
  const Channel r_of(red), g_of(green), b_of(blue);
  const uint8_t* pixels = ImagePixels(source);
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* in = pixels + size_t(r) * layout.row_bytes;
    uint8_t* out = ImageRow24(target, r);
    for (int x = 0; x < layout.width; ++x) {
      const uint32_t p = layout.bits == 16 ? LoadLE16(in + 2 * x) : LoadLE32(in + 4 * x);
      out[3 * x] = b_of(p);
      out[3 * x + 1] = g_of(p);
      out[3 * x + 2] = r_of(p);
    }
  }
}

}  // namespace

Image ImageTo24Bit(Shell* shell, const Image& source) {
  if (!source) return Image();
  if (source.block_size() >= kDibHeaderSize && ImageBitCount(source) == 24) return Image();
  SourceLayout layout;
  Image target;
  if (ReadLayout(source, layout)) target = ImageCreate(layout.width, layout.height, 24);
  if (!target) {
    ShowMessage(shell, "Cannot make a BitMaps", "Error", MessageIcon::kWarning);
    return Image();
  }
  if (layout.bits <= 8) {
    ConvertIndexed(source, layout, target);
  } else {
    ConvertMasked(source, layout, target);
  }
  return target;
}

}  // namespace tavora
