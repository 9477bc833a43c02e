// GIF pictures: a walk over the blocks of a file held in memory and our own LZW decoder. Damaged
// files give what could be decoded of them; every read is bounds-checked.
#include "image/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "image/file_bytes.h"

namespace tavora {
namespace {

constexpr size_t kScreenDescriptorEnd = 13;  // "GIF89a" and the logical screen descriptor
constexpr size_t kImageDescriptorSize = 9;   // after the 0x2C separator
constexpr int kMaxImages = 100;
constexpr int kNoTransparency = 1000;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
// A picture can claim far more pixels than its data ever paints. Up to this many are made
// regardless; beyond it the LZW codes must be able to cover the picture, so a few bytes cannot
// make us allocate gigabytes (a cut-off file of any real size still passes).
constexpr uint64_t kPlainPixels = uint64_t(1) << 22;

// 1 bit for 2 colours, 4 for up to 16, 8 for more.
int DepthForTableBits(int table_bits) {
  return table_bits <= 1 ? 1 : table_bits <= 4 ? 4 : 8;
}

// Steps over data sub-blocks starting at `pos`; returns the position after their terminator
// (or the end of the data) and adds the bytes they hold to `payload`.
size_t SkipSubBlocks(const uint8_t* data, size_t size, size_t pos, uint64_t* payload = nullptr) {
  while (pos < size) {
    const size_t n = data[pos++];
    if (n == 0) break;
    if (payload) *payload += std::min(n, size - pos);
    pos += std::min(n, size - pos);
  }
  return pos;
}

// The bytes of a chain of data sub-blocks, in order, as one stream.
class SubBlockReader {
 public:
  SubBlockReader(const uint8_t* data, size_t size, size_t pos)
      : data_(data), size_(size), pos_(pos) {}

  // The next byte, or -1 at the terminator or the end of the data.
  int Next() {
    while (left_ == 0) {
      if (ended_ || pos_ >= size_) return -1;
      left_ = data_[pos_++];
      if (left_ == 0) ended_ = true;
    }
    if (pos_ >= size_) return -1;
    --left_;
    return data_[pos_++];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  size_t left_ = 0;
  bool ended_ = false;
};

// Writes colour indices into an indexed Image in the order the GIF gives them: rows from the top
// of the picture, which is the last row in memory, in interlace passes when asked.
class PixelSink {
 public:
  PixelSink(Image& image, int bits, bool interlaced)
      : pixels_(ImagePixels(image)),
        row_bytes_(size_t(ImageRowBytes(ImageWidth(image), bits))),
        width_(ImageWidth(image)),
        height_(ImageHeight(image)),
        bits_(bits),
        interlaced_(interlaced) {}

  bool full() const { return full_; }

  // Indices wider than the Image's depth keep only the bits it has.
  void Put(unsigned index) {
    if (full_) return;
    uint8_t* row = pixels_ + size_t(height_ - 1 - row_) * row_bytes_;
    if (bits_ == 8) {
      row[x_] = uint8_t(index);
    } else if (bits_ == 4) {
      row[x_ >> 1] |= uint8_t((index & 0x0F) << ((x_ & 1) ? 0 : 4));
    } else {
      row[x_ >> 3] |= uint8_t((index & 1) << (7 - (x_ & 7)));
    }
    if (++x_ < width_) return;
    x_ = 0;
    if (!interlaced_) {
      full_ = ++row_ >= height_;
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= height_) {
      if (++pass_ == 4) {
        full_ = true;
        return;
      }
      row_ = kStart[pass_];
    }
  }

 private:
  uint8_t* pixels_;
  size_t row_bytes_;
  int width_, height_, bits_;
  bool interlaced_;
  int x_ = 0, row_ = 0, pass_ = 0;
  bool full_ = false;
};

// Decodes the LZW stream into the sink until the end code, the end of the data, a full picture
// or a code that names no table entry; whatever was decoded before stays.
void DecodeLzw(SubBlockReader& in, int min_code_size, PixelSink& sink) {
  if (min_code_size < 1 || min_code_size >= kMaxCodeBits) return;
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  // Entries past the roots: a prefix entry plus one root, and the string's first root.
  std::vector<uint16_t> prefix(kMaxCodes), suffix(kMaxCodes), first(kMaxCodes);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = uint16_t(i);
  std::vector<uint16_t> string(kMaxCodes);

  int width = min_code_size + 1;
  int next = end + 1;
  int old = -1;
  uint32_t bits = 0;
  int bit_count = 0;
  auto emit = [&](int code) {
    int length = 0;
    for (; code > end; code = prefix[code]) string[length++] = suffix[code];
    string[length++] = uint16_t(code);
    while (length > 0 && !sink.full()) sink.Put(string[--length]);
  };

  while (!sink.full()) {
    while (bit_count < width) {
      const int byte = in.Next();
      if (byte < 0) return;
      bits |= uint32_t(byte) << bit_count;
      bit_count += 8;
    }
    const int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    bit_count -= width;

    if (code == clear) {
      width = min_code_size + 1;
      next = end + 1;
      old = -1;
      continue;
    }
    if (code == end) return;
    if (old < 0) {
      if (code > end) return;  // nothing is in the table yet
      emit(code);
      old = code;
      continue;
    }
    if (code < next) {
      if (next < kMaxCodes) {
        prefix[next] = uint16_t(old);
        suffix[next] = first[code];
        first[next] = first[old];
        ++next;
      }
    } else if (code == next && next < kMaxCodes) {
      // The code being defined right now: the previous string plus its own first root.
      prefix[next] = uint16_t(old);
      suffix[next] = first[old];
      first[next] = first[old];
      ++next;
    } else {
      return;
    }
    emit(code);
    if (next == (1 << width) && width < kMaxCodeBits) ++width;
    old = code;
  }
}

// Fills `count` colour-table entries from red, green, blue triples at `at`, as far as the data
// holds them.
void CopyTriples(const uint8_t* data, size_t size, size_t at, int count, uint8_t* table,
                 int table_entries) {
  for (int i = 0; i < count && i < table_entries; ++i) {
    const size_t p = at + 3 * size_t(i);
    if (p + 3 > size) break;
    table[4 * i] = data[p + 2];
    table[4 * i + 1] = data[p + 1];
    table[4 * i + 2] = data[p];
  }
}

struct ScreenInfo {
  bool has_global = false;
  int global_bits = 0;
  size_t global_at = 0;
};

struct Transparency {
  bool on = false;
  int index = kNoTransparency;
};

// Decodes the image whose descriptor follows the separator at `pos`. Returns the position after
// its data and sets `image` when the picture could be made.
size_t DecodeImage(const uint8_t* data, size_t size, size_t pos, const ScreenInfo& screen,
                   const Transparency& transparency, Image& image) {
  if (pos + kImageDescriptorSize > size) return size;
  const int width = LoadLE16(data + pos + 4);
  const int height = LoadLE16(data + pos + 6);
  const uint8_t packed = data[pos + 8];
  pos += kImageDescriptorSize;
  const bool has_local = packed & 0x80;
  const bool interlaced = packed & 0x40;
  const int local_bits = (packed & 7) + 1;
  const size_t local_at = pos;
  if (has_local) pos += 3 * (size_t(1) << local_bits);
  if (pos >= size) return size;
  const int min_code_size = data[pos++];
  const size_t codes_at = pos;
  uint64_t code_bytes = 0;
  pos = SkipSubBlocks(data, size, pos, &code_bytes);

  // Every code is at least 2 bits wide, and the k-th code after a clear paints at most k pixels
  // (each table entry is one longer than an earlier string), never more than the table holds.
  const uint64_t most_codes = code_bytes * 8 / 2;
  const uint64_t paintable =
      std::min(most_codes * (most_codes + 1) / 2, most_codes * uint64_t(kMaxCodes));
  if (uint64_t(width) * uint64_t(height) > std::max(kPlainPixels, paintable)) return pos;

  // The Image is as deep as the larger of the two tables needs, so no colour is lost; without
  // a global table the indices could be anything, so 8 bits.
  const int table_bits =
      std::max(screen.has_global ? screen.global_bits : 8, has_local ? local_bits : 0);
  const int depth = DepthForTableBits(table_bits);
  Image made = ImageCreate(width, height, depth);
  if (!made) return pos;
  const int entries = 1 << depth;
  uint8_t* table = ImageColorTable(made);
  if (screen.has_global)
    CopyTriples(data, size, screen.global_at, 1 << screen.global_bits, table, entries);
  if (has_local) CopyTriples(data, size, local_at, 1 << local_bits, table, entries);
  if (transparency.on && transparency.index < entries) {
    std::memset(table + 4 * transparency.index, 255, 3);
  }

  SubBlockReader codes(data, size, codes_at);
  PixelSink sink(made, depth, interlaced);
  DecodeLzw(codes, min_code_size, sink);
  image = std::move(made);
  return pos;
}

}  // namespace

Image DecodeGif(const uint8_t* data, size_t size, PictureState& picture) {
  if (!data || size < kScreenDescriptorEnd || std::memcmp(data, "GIF8", 4) != 0) return Image();
  ScreenInfo screen;
  const uint8_t packed = data[10];
  screen.has_global = packed & 0x80;
  screen.global_bits = (packed & 7) + 1;
  screen.global_at = kScreenDescriptorEnd;
  size_t pos = kScreenDescriptorEnd;
  if (screen.has_global) pos += 3 * (size_t(1) << screen.global_bits);

  Transparency transparency;
  Image result;
  int images = 0;
  // Nothing useful fits in the last 10 bytes.
  while (pos + 10 <= size && images < kMaxImages) {
    const uint8_t introducer = data[pos++];
    if (introducer == 0x21) {
      const uint8_t label = data[pos++];
      const size_t block = pos;  // the first sub-block's length byte
      const size_t length = data[block];
      if (label == 0xF9 && length >= 4 && block + 4 < size) {
        transparency.on = data[block + 1] & 1;
        transparency.index = data[block + 4];
      } else if (label == 0xFE) {
        const size_t n = std::min(length, size - block - 1);
        picture.SetComment(std::string_view(reinterpret_cast<const char*>(data + block + 1), n));
      }
      // Application, plain-text and unknown extensions are stepped over whole.
      pos = SkipSubBlocks(data, size, block);
    } else if (introducer == 0x2C) {
      ++images;
      Image image;
      pos = DecodeImage(data, size, pos, screen, transparency, image);
      if (image) result = std::move(image);
      // A graphic control extension speaks for the one image after it.
      transparency = Transparency();
    }
  }
  return result;
}

Image LoadGif(const std::string& path, PictureState& picture) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return Image();
  return DecodeGif(bytes.data(), bytes.size(), picture);
}

}  // namespace tavora
