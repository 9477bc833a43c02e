// GIF pictures: a walk over the blocks of a file held in memory and our own LZW decoder. The
// images are laid on their logical screen; one image filling it is given as it is. Damaged files
// give what could be decoded of them; every read is bounds-checked.
#include "image/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "image/file_bytes.h"
#include "image/gif_canvas.h"
#include "image/picture_limits.h"

namespace tavora {
namespace {

constexpr size_t kScreenDescriptorEnd = 13;  // "GIF89a" and the logical screen descriptor
constexpr size_t kImageDescriptorSize = 9;   // after the 0x2C separator
constexpr int kNoTransparency = 1000;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
// A picture can claim far more pixels than its data ever paints. Up to this many are made
// regardless; beyond it the LZW codes must be able to cover the picture, so a few bytes cannot
// make us allocate gigabytes (a cut-off file of any real size still passes).
constexpr uint64_t kPlainPixels = uint64_t(1) << 22;
constexpr int64_t kMaxCanvasSide = 65535;
// Painting is paid for by the codes; restoring areas between images is not, so a file may make
// that many pixels of such work, and that many more for each of its bytes: an animation of
// thousands of tiny images then costs no more than its size warrants.
constexpr uint64_t kWorkBase = uint64_t(1) << 26;
constexpr uint64_t kWorkPerByte = 1024;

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
// of the picture, which is the last row in memory.
class PixelSink {
 public:
  PixelSink(Image& image, int bits, bool interlaced)
      : pixels_(ImagePixels(image)),
        row_bytes_(size_t(ImageRowBytes(ImageWidth(image), bits))),
        height_(ImageHeight(image)),
        bits_(bits),
        scan_(ImageWidth(image), ImageHeight(image), interlaced) {}

  bool full() const { return scan_.full(); }

  // Indices wider than the Image's depth keep only the bits it has.
  void Put(unsigned index) {
    if (scan_.full()) return;
    uint8_t* row = pixels_ + size_t(height_ - 1 - scan_.row()) * row_bytes_;
    const int x = scan_.x();
    if (bits_ == 8) {
      row[x] = uint8_t(index);
    } else if (bits_ == 4) {
      row[x >> 1] |= uint8_t((index & 0x0F) << ((x & 1) ? 0 : 4));
    } else {
      row[x >> 3] |= uint8_t((index & 1) << (7 - (x & 7)));
    }
    scan_.Advance();
  }

 private:
  uint8_t* pixels_;
  size_t row_bytes_;
  int height_, bits_;
  GifScan scan_;
};

// The string table, made once for all the images of a file. Every code below the table size
// starts as its own one-root string, so only the entries a stream defines are ever written.
struct LzwTable {
  LzwTable() : prefix(kMaxCodes), suffix(kMaxCodes), first(kMaxCodes), string(kMaxCodes) {
    for (int i = 0; i < kMaxCodes; ++i) suffix[i] = first[i] = uint16_t(i);
  }
  // Entries past the roots: a prefix entry plus one root, and the string's first root.
  std::vector<uint16_t> prefix, suffix, first;
  std::vector<uint16_t> string;  // one string, last root first
};

// Decodes the LZW stream into the sink until the end code, the end of the data, a full picture
// or a code that names no table entry; whatever was decoded before stays.
template <class Sink>
void DecodeLzw(SubBlockReader& in, int min_code_size, LzwTable& table, Sink& sink) {
  if (min_code_size < 1 || min_code_size >= kMaxCodeBits) return;
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  std::vector<uint16_t>& prefix = table.prefix;
  std::vector<uint16_t>& suffix = table.suffix;
  std::vector<uint16_t>& first = table.first;
  std::vector<uint16_t>& string = table.string;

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

// Fills `count` colour-table entries of `stride` bytes (blue, green, red first) from red, green,
// blue triples at `at`, as far as the data holds them.
void CopyTriples(const uint8_t* data, size_t size, size_t at, int count, uint8_t* table,
                 int table_entries, int stride) {
  for (int i = 0; i < count && i < table_entries; ++i) {
    const size_t p = at + 3 * size_t(i);
    if (p + 3 > size) break;
    table[stride * i] = data[p + 2];
    table[stride * i + 1] = data[p + 1];
    table[stride * i + 2] = data[p];
  }
}

struct ScreenInfo {
  int width = 0, height = 0;
  bool has_global = false;
  int global_bits = 0;
  size_t global_at = 0;
};

// What a graphic control extension says of the one image after it.
struct GraphicControl {
  bool transparency_on = false;
  int transparent_index = kNoTransparency;
  GifDisposal disposal = GifDisposal::kKeep;
};

// An image descriptor and where its parts lie.
struct ImageBlock {
  int left = 0, top = 0, width = 0, height = 0;
  bool has_local = false, interlaced = false;
  int local_bits = 0;
  size_t local_at = 0;
  int min_code_size = 0;
  size_t codes_at = 0;
  size_t end = 0;  // the position after its data
  // False for a descriptor cut off or a picture far larger than its data could paint.
  bool decodable = false;
};

// Every code is at least 2 bits wide, and the k-th code after a clear paints at most k pixels
// (each table entry is one longer than an earlier string), never more than the table holds.
uint64_t PaintablePixels(uint64_t code_bytes) {
  const uint64_t most_codes = code_bytes * 8 / 2;
  if (most_codes >= 2 * uint64_t(kMaxCodes)) return most_codes * uint64_t(kMaxCodes);
  return most_codes * (most_codes + 1) / 2;
}

// Reads the image whose descriptor follows the separator at `pos`.
ImageBlock ReadImageBlock(const uint8_t* data, size_t size, size_t pos) {
  ImageBlock block;
  block.end = size;
  if (pos + kImageDescriptorSize > size) return block;
  block.left = LoadLE16(data + pos);
  block.top = LoadLE16(data + pos + 2);
  block.width = LoadLE16(data + pos + 4);
  block.height = LoadLE16(data + pos + 6);
  const uint8_t packed = data[pos + 8];
  pos += kImageDescriptorSize;
  block.has_local = packed & 0x80;
  block.interlaced = packed & 0x40;
  block.local_bits = (packed & 7) + 1;
  block.local_at = pos;
  if (block.has_local) pos += 3 * (size_t(1) << block.local_bits);
  if (pos >= size) return block;
  block.min_code_size = data[pos++];
  block.codes_at = pos;
  uint64_t code_bytes = 0;
  block.end = SkipSubBlocks(data, size, pos, &code_bytes);
  block.decodable = uint64_t(block.width) * uint64_t(block.height) <=
                    std::max(kPlainPixels, PaintablePixels(code_bytes));
  return block;
}

// Calls on_image(ImageBlock, GraphicControl) for each image, in file order, with the graphic
// control extension that speaks for it; comment extensions become the picture comment when
// `picture` is given. Stops when on_image returns false.
template <class OnImage>
void WalkBlocks(const uint8_t* data, size_t size, PictureState* picture, OnImage on_image) {
  size_t pos = kScreenDescriptorEnd;
  if (data[10] & 0x80) pos += 3 * (size_t(1) << ((data[10] & 7) + 1));
  GraphicControl control;
  // Nothing useful fits in the last 10 bytes; bytes that start no block are stepped over.
  while (pos + 10 <= size) {
    const uint8_t introducer = data[pos++];
    if (introducer == 0x21) {
      const uint8_t label = data[pos++];
      const size_t block = pos;  // the first sub-block's length byte
      const size_t length = data[block];
      if (label == 0xF9 && length >= 4 && block + 4 < size) {
        control.transparency_on = data[block + 1] & 1;
        control.transparent_index = data[block + 4];
        control.disposal = GifDisposalFromField((data[block + 1] >> 2) & 7);
      } else if (label == 0xFE && picture) {
        const size_t n = std::min(length, size - block - 1);
        picture->SetComment(std::string_view(reinterpret_cast<const char*>(data + block + 1), n));
      }
      // Application, plain-text and unknown extensions are stepped over whole.
      pos = SkipSubBlocks(data, size, block);
    } else if (introducer == 0x2C) {
      const ImageBlock image = ReadImageBlock(data, size, pos);
      pos = image.end;
      if (!on_image(image, control)) return;
      control = GraphicControl();
    }
  }
}

// One image on its own, as an Image as deep as the larger of the two colour tables needs (so no
// colour is lost; without a global table the indices could be anything, so 8 bits), with the
// transparent entry white.
Image DecodeAlone(const uint8_t* data, size_t size, const ScreenInfo& screen,
                  const ImageBlock& block, const GraphicControl& control, LzwTable& table) {
  const int table_bits =
      std::max(screen.has_global ? screen.global_bits : 8, block.has_local ? block.local_bits : 0);
  const int depth = DepthForTableBits(table_bits);
  Image made = ImageCreate(block.width, block.height, depth);
  if (!made) return made;
  const int entries = 1 << depth;
  uint8_t* colours = ImageColorTable(made);
  if (screen.has_global)
    CopyTriples(data, size, screen.global_at, 1 << screen.global_bits, colours, entries, 4);
  if (block.has_local)
    CopyTriples(data, size, block.local_at, 1 << block.local_bits, colours, entries, 4);
  if (control.transparency_on && control.transparent_index < entries)
    std::memset(colours + 4 * control.transparent_index, 255, 3);

  SubBlockReader codes(data, size, block.codes_at);
  PixelSink sink(made, depth, block.interlaced);
  DecodeLzw(codes, block.min_code_size, table, sink);
  return made;
}

// The canvas: the logical screen, grown to hold the first image (some writers leave the screen
// 0 by 0 or smaller than their picture). A screen bigger than the file's data could ever justify,
// or with more pixels than may be opened, is dropped for the first image's own rectangle.
struct CanvasPlace {
  int origin_x = 0, origin_y = 0;  // of the canvas on the screen
  int width = 0, height = 0;
};

CanvasPlace PlaceCanvas(const ScreenInfo& screen, const ImageBlock& first, size_t file_size) {
  CanvasPlace place;
  const int64_t width = std::max<int64_t>(screen.width, int64_t(first.left) + first.width);
  const int64_t height = std::max<int64_t>(screen.height, int64_t(first.top) + first.height);
  if (width <= kMaxCanvasSide && height <= kMaxCanvasSide &&
      uint64_t(width * height) <= std::max(kPlainPixels, PaintablePixels(file_size)) &&
      PicturePixelsAllowed(uint64_t(width), uint64_t(height))) {
    place.width = int(width);
    place.height = int(height);
    return place;
  }
  place.origin_x = first.left;
  place.origin_y = first.top;
  place.width = first.width;
  place.height = first.height;
  return place;
}

// The animation laid on its canvas, each image after the previous one's disposal.
Image Compose(const uint8_t* data, size_t size, PictureState& picture, const ScreenInfo& screen,
              const CanvasPlace& place, LzwTable& table) {
  GifCanvas canvas;
  if (!canvas.Open(place.width, place.height, kWorkBase + kWorkPerByte * uint64_t(size)))
    return Image();
  // Colours not given by the tables are black.
  uint8_t global[3 * kGifColours] = {};
  if (screen.has_global)
    CopyTriples(data, size, screen.global_at, 1 << screen.global_bits, global, kGifColours, 3);
  uint8_t colours[3 * kGifColours];
  bool stopped = false;
  WalkBlocks(data, size, &picture, [&](const ImageBlock& block, const GraphicControl& control) {
    if (stopped || !block.decodable) return true;
    std::memcpy(colours, global, sizeof colours);
    if (block.has_local)
      CopyTriples(data, size, block.local_at, 1 << block.local_bits, colours, kGifColours, 3);
    GifFrame frame;
    frame.left = block.left - place.origin_x;
    frame.top = block.top - place.origin_y;
    frame.width = block.width;
    frame.height = block.height;
    frame.interlaced = block.interlaced;
    frame.transparent = control.transparency_on ? control.transparent_index : kGifNoTransparency;
    frame.disposal = control.disposal;
    frame.colours = colours;
    // Past the work budget the animation stays as it stands; comments are still read.
    stopped = !canvas.Begin(frame);
    if (stopped) return true;
    SubBlockReader codes(data, size, block.codes_at);
    DecodeLzw(codes, block.min_code_size, table, canvas);
    return true;
  });
  return canvas.Take();
}

}  // namespace

Image DecodeGif(const uint8_t* data, size_t size, PictureState& picture) {
  if (!data || size < kScreenDescriptorEnd || std::memcmp(data, "GIF8", 4) != 0) return Image();
  ScreenInfo screen;
  screen.width = LoadLE16(data + 6);
  screen.height = LoadLE16(data + 8);
  const uint8_t packed = data[10];
  screen.has_global = packed & 0x80;
  screen.global_bits = (packed & 7) + 1;
  screen.global_at = kScreenDescriptorEnd;

  // The first image that can be decoded, and whether another follows it.
  ImageBlock first;
  int decodable = 0;
  WalkBlocks(data, size, nullptr, [&](const ImageBlock& block, const GraphicControl&) {
    if (!block.decodable) return true;
    if (decodable++ == 0) first = block;
    return decodable < 2;
  });

  LzwTable table;
  if (decodable == 0) {
    WalkBlocks(data, size, &picture, [](const ImageBlock&, const GraphicControl&) { return true; });
    return Image();
  }
  const CanvasPlace place = PlaceCanvas(screen, first, size);
  // Later images are clipped to the canvas, so its size is all the pixels the file can cost.
  if (!PicturePixelsAllowed(uint64_t(place.width), uint64_t(place.height))) {
    picture.refused_width = place.width;
    picture.refused_height = place.height;
    return Image();
  }
  const bool alone = decodable == 1 && first.left == place.origin_x &&
                     first.top == place.origin_y && first.width == place.width &&
                     first.height == place.height;
  if (!alone) return Compose(data, size, picture, screen, place, table);

  // A single image filling the screen keeps its own colour table and depth.
  Image result;
  WalkBlocks(data, size, &picture, [&](const ImageBlock& block, const GraphicControl& control) {
    if (block.decodable) result = DecodeAlone(data, size, screen, block, control, table);
    return true;
  });
  return result;
}

Image LoadGif(const std::string& path, PictureState& picture) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return Image();
  return DecodeGif(bytes.data(), bytes.size(), picture);
}

}  // namespace tavora
