/*
 * Tests the GIF decoder by building GIF byte streams in memory and checking what it returns. An
 * LZW encoder and a raw code writer pack codes least significant bit first through BitWriter.
 * Helpers append the header, colour tables, image descriptors, graphic control and comment
 * extensions, and Gif joins them into a whole file ending in the trailer. Decoded Images are
 * checked by reading indices straight from rows stored bottom first and looking colours up in the
 * table after the header. The tests cover depth choice, interlacing, transparency, local tables,
 * truncation, corrupted bytes, bad codes, refused input and loading from disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/gif_decoder.h"
#include "test_support.h"

namespace tavora {
namespace {

// Codes packed least significant bit first, as GIF stores them.
class BitWriter {
 public:
  // Each code is ORed in above the bits still pending, and whole bytes are flushed low byte first.
  // For example, Put(4, 3) then Put(1, 3) leaves bits_ = 4 | 1 << 3 = 12 with count_ 6, and no
  // byte is written yet. The code must fit in width bits.
  void Put(int code, int width) {
    bits_ |= uint32_t(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(uint8_t(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Pads a pending partial byte with zero bits above its used ones.
  std::vector<uint8_t> Finish() {
    if (count_ > 0) bytes_.push_back(uint8_t(bits_));
    count_ = 0;
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// A plain LZW encoder. Without clear_when_full it keeps going with a full table, which decoders
// must also accept.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& indices, int min_code_size,
                              bool clear_when_full = true) {
  BitWriter out;
  // With min_code_size 2, clear is 4, end is 5, the first free table entry is 6, and codes start 3
  // bits wide.
  const int clear = 1 << min_code_size, end = clear + 1;
  int width = min_code_size + 1, next = end + 1;
  // Maps (prefix code, next index) to the code for that longer string.
  std::map<std::pair<int, int>, int> table;
  out.Put(clear, width);
  // A prefix of -1 means no string is pending yet.
  int prefix = -1;
  for (uint8_t c : indices) {
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    // If prefix + c is already known, the string keeps growing and nothing is emitted.
    if (auto it = table.find({prefix, c}); it != table.end()) {
      prefix = it->second;
      continue;
    }
    // Emits the longest known string, then defines prefix + c as a new entry if there is room
    // below the 12-bit limit.
    out.Put(prefix, width);
    if (next < 4096) {
      table[{prefix, c}] = next;
      // Width grows after the entry equal to 1 << width is assigned, which matches a decoder that
      // defines each entry one code later. With width 3, assigning entry 8 makes every later code
      // 4 bits wide.
      if (next == (1 << width) && width < 12) ++width;
      ++next;
    } else if (clear_when_full) {
      out.Put(clear, width);
      table.clear();
      width = min_code_size + 1;
      next = end + 1;
    }
    prefix = c;
  }
  // Flushes the last string. The width bump repeats the one a decoder makes when it defines an
  // entry on reading this code, so the end code is read at the right width.
  if (prefix >= 0) {
    out.Put(prefix, width);
    if (next == (1 << width) && width < 12) ++width;
  }
  out.Put(end, width);
  return out.Finish();
}

// Codes of the given widths, for streams no encoder would write.
std::vector<uint8_t> RawCodes(const std::vector<std::pair<int, int>>& codes_and_widths) {
  // Adds no clear or end code; the caller lists every code, in order, with its width.
  BitWriter out;
  for (auto [code, width] : codes_and_widths) out.Put(code, width);
  return out.Finish();
}

// Splits bytes into sub-blocks of at most 255 bytes, each led by its length, then adds the zero
// terminator. For example, 600 bytes become blocks of 255, 255 and 90. Empty input gives only the
// terminator.
void AppendSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + n);
  }
  out.push_back(0);
}

// Smallest bit count of at least 1 whose power of two covers entries: 0 to 2 entries give 1, 3
// gives 2, 32 gives 5, and 256 gives 8.
int TableBits(size_t entries) {
  int bits = 1;
  while ((size_t(1) << bits) < entries) ++bits;
  return bits;
}

// Pads the table to a power of two with black entries of 3 bytes each, red first. For example, 3
// colours are written as 4 entries in 12 bytes.
void AppendTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& colours) {
  const size_t entries = size_t(1) << TableBits(colours.size());
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t c = i < colours.size() ? colours[i] : 0;
    out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
}

// The header and logical screen; an empty global table leaves it out.
std::vector<uint8_t> GifHeader(const std::vector<uint32_t>& global) {
  // Signature, then a logical screen width and height of 1 as little-endian 16-bit values.
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  // The table flag and colour resolution bits are 0xF0, and the low three bits hold the table bits
  // minus one.
  out.push_back(global.empty() ? 0 : uint8_t(0xF0 | (TableBits(global.size()) - 1)));
  // Background index and aspect ratio, both zero.
  out.insert(out.end(), {0, 0});
  if (!global.empty()) AppendTable(out, global);
  return out;
}

// One image of a file. The setters return *this so that calls chain.
struct Frame {
  Frame(int width, int height, std::vector<uint8_t> indices, int min_code_size = 8)
      : width(width), height(height), indices(std::move(indices)), min_code_size(min_code_size) {}
  Frame& Local(std::vector<uint32_t> colours) {
    local = std::move(colours);
    return *this;
  }
  Frame& Interlaced() {
    interlaced = true;
    return *this;
  }
  Frame& Codes(std::vector<uint8_t> bytes) {
    codes = std::move(bytes);
    return *this;
  }

  int width, height;
  std::vector<uint8_t> indices;  // display order, top row first
  int min_code_size;
  std::vector<uint32_t> local;  // 0xRRGGBB; empty for none
  bool interlaced = false;
  std::vector<uint8_t> codes;  // LZW data as is; empty to compress `indices`
};

void AppendImage(std::vector<uint8_t>& out, const Frame& frame) {
  // Image separator 0x2C, left and top at zero, then width and height as little-endian values.
  out.insert(out.end(), {0x2C, 0, 0, 0, 0, uint8_t(frame.width), uint8_t(frame.width >> 8),
                         uint8_t(frame.height), uint8_t(frame.height >> 8)});
  // 0x40 marks interlacing. 0x80 marks a local table, whose size goes in the low bits as with the
  // global one.
  uint8_t packed = frame.interlaced ? 0x40 : 0;
  if (!frame.local.empty()) packed |= uint8_t(0x80 | (TableBits(frame.local.size()) - 1));
  out.push_back(packed);
  if (!frame.local.empty()) AppendTable(out, frame.local);
  out.push_back(uint8_t(frame.min_code_size));
  std::vector<uint8_t> order = frame.indices;
  // Interlaced rows are stored in four passes: every 8th row from 0, every 8th from 4, every 4th
  // from 2, then every 2nd from 1. For a height of 5, the order is rows 0, 4, 2, 1, 3.
  if (frame.interlaced) {
    order.clear();
    const std::pair<int, int> passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (auto [start, step] : passes)
      for (int y = start; y < frame.height; y += step)
        order.insert(order.end(), frame.indices.begin() + y * frame.width,
                     frame.indices.begin() + (y + 1) * frame.width);
  }
  // Bytes given through Codes skip Compress, which otherwise runs with clear codes on.
  AppendSubBlocks(out, frame.codes.empty() ? Compress(order, frame.min_code_size) : frame.codes);
}

void AppendTransparency(std::vector<uint8_t>& out, int index, bool on = true) {
  // Graphic control extension with block size 4. Bit 0 of the packed byte turns transparency on,
  // the delay is zero, and then come the transparent index and the terminator.
  out.insert(out.end(), {0x21, 0xF9, 4, uint8_t(on ? 1 : 0), 0, 0, uint8_t(index), 0});
}

// Each string becomes one sub-block, so each must be at most 255 bytes.
void AppendComment(std::vector<uint8_t>& out, const std::vector<std::string>& sub_blocks) {
  out.insert(out.end(), {0x21, 0xFE});
  for (const std::string& text : sub_blocks) {
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  out.push_back(0);
}

std::vector<uint8_t> Gif(const std::vector<uint32_t>& global, const std::vector<Frame>& frames) {
  std::vector<uint8_t> out = GifHeader(global);
  for (const Frame& frame : frames) AppendImage(out, frame);
  // 0x3B is the trailer.
  out.push_back(0x3B);
  return out;
}

Image Decode(const std::vector<uint8_t>& bytes, PictureState& picture) {
  return DecodeGif(bytes.data(), bytes.size(), picture);
}
Image Decode(const std::vector<uint8_t>& bytes) {
  PictureState picture;
  return Decode(bytes, picture);
}

// The colour index at (x, y), y from the top, read straight from the rows.
unsigned IndexAt(const Image& image, int x, int y) {
  const int bits = ImageBitCount(image);
  const uint8_t* row = ImagePixels(image) + size_t(ImageHeight(image) - 1 - y) *
                                                size_t(ImageRowBytes(ImageWidth(image), bits));
  if (bits == 8) return row[x];
  if (bits == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

uint32_t TableColour(const Image& image, unsigned index) {
  // Table entries are 4 bytes each, right after the header, stored blue, green, red. The result is
  // 0xRRGGBB.
  const uint8_t* entry = image.header() + ImageHeaderSize(image) + 4 * index;
  return (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) | entry[0];
}

uint32_t ColourAt(const Image& image, int x, int y) {
  return TableColour(image, IndexAt(image, x, y));
}

std::vector<uint32_t> Palette(int entries) {
  std::vector<uint32_t> colours;
  for (int i = 0; i < entries; ++i)
    colours.push_back(uint32_t((i * 37 + 11) & 255) << 16 | uint32_t((i * 91 + 3) & 255) << 8 |
                      uint32_t((i * 13 + 200) & 255));
  return colours;
}

// Indices below `colours` in runs of random length, so LZW builds long strings as well.
std::vector<uint8_t> Scribble(int count, int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out;
  // Runs are 1 to 6 long, and the last one is cut to count. The same seed always gives the same
  // indices.
  while (int(out.size()) < count) {
    const uint8_t index = uint8_t(random() % colours);
    out.insert(out.end(), std::min<int>(1 + random() % 6, count - int(out.size())), index);
  }
  return out;
}

// colours is indexed by the frame's indices, so it must cover every index used.
void ExpectPixels(const Image& image, const Frame& frame, const std::vector<uint32_t>& colours) {
  ASSERT_TRUE(image);
  ASSERT_EQ(ImageWidth(image), frame.width);
  ASSERT_EQ(ImageHeight(image), frame.height);
  ASSERT_TRUE(ImagePixelsInBlock(image));
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      ASSERT_EQ(ColourAt(image, x, y), colours[frame.indices[y * frame.width + x]])
          << "at " << x << "," << y;
}

TEST(Gif, DepthFollowsTheGlobalTableAndEveryPixelDecodes) {
  struct Case {
    int table_bits, expected_bits, width, height;
    bool clear_when_full;
  };
  // The expected depth is the table's bit count rounded up to 1, 4 or 8. A table of 2 bits gives a
  // 4-bit image, and one of 5 bits gives an 8-bit image.
  const Case cases[] = {
      {1, 1, 37, 5, true},
      {2, 4, 13, 9, true},
      {4, 4, 8, 3, true},
      {5, 8, 7, 7, true},
      {8, 8, 33, 17, true},
      // Big enough to fill the 4096-entry table: once with clear codes, once without.
      {8, 8, 300, 200, true},
      {8, 8, 300, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "table bits " << c.table_bits << ", " << c.width << "x"
                                    << c.height << (c.clear_when_full ? "" : ", no clear"));
    const std::vector<uint32_t> colours = Palette(1 << c.table_bits);
    // min_code_size is at least 2 even for a 1-bit table.
    Frame frame(c.width, c.height, Scribble(c.width * c.height, 1 << c.table_bits, 7),
                std::max(2, c.table_bits));
    // Replacing the codes makes the clear_when_full choice take effect, because AppendImage alone
    // always clears.
    frame.Codes(Compress(frame.indices, frame.min_code_size, c.clear_when_full));
    Image image = Decode(Gif(colours, {frame}));
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageBitCount(image), c.expected_bits);
    ExpectPixels(image, frame, colours);
  }
}

TEST(Gif, RunsOfOneColourDecode) {
  // A plain picture makes the encoder use each code right after defining it.
  const std::vector<uint32_t> colours = Palette(4);
  // Ten thousand pixels of index 3.
  const Frame frame(200, 50, std::vector<uint8_t>(200 * 50, 3), 2);
  ExpectPixels(Decode(Gif(colours, {frame})), frame, colours);
}

TEST(Gif, CommentExtensionBecomesThePictureComment) {
  std::vector<uint8_t> bytes = GifHeader(Palette(2));
  AppendComment(bytes, {"Lake at dawn, ", "second block"});
  AppendImage(bytes, Frame(2, 1, {0, 1}, 2));
  bytes.push_back(0x3B);
  PictureState picture;
  Image image = Decode(bytes, picture);
  ASSERT_TRUE(image);
  // Only the first sub-block is expected as the comment.
  EXPECT_EQ(picture.comment, "Lake at dawn, ");
}

// The images of an animation are laid on one another; a last one covering the screen is all
// that shows (the screen here is the first image's size, the header claiming 1 x 1).
TEST(Gif, ALastImageCoveringTheScreenIsTheResult) {
  const std::vector<uint32_t> colours = Palette(4);
  const Frame last(3, 2, Scribble(6, 4, 1), 2);
  Image image = Decode(Gif(colours, {Frame(3, 2, std::vector<uint8_t>(6, 1), 2),
                                     Frame(2, 2, std::vector<uint8_t>(4, 2), 2), last}));
  ASSERT_TRUE(image);
  // A picture with more than one image comes back as 24 bits, so pixels are read through
  // test::PixelAt, not the table.
  ASSERT_EQ(ImageBitCount(image), 24);
  ASSERT_EQ(ImageWidth(image), 3);
  ASSERT_EQ(ImageHeight(image), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(test::PixelAt(image, x, y), colours[last.indices[size_t(y * 3 + x)]])
          << x << "," << y;
}

TEST(Gif, InterlacedRowsLandInPlace) {
  const std::vector<uint32_t> colours = Palette(256);
  for (int height : {1, 2, 3, 4, 5, 8, 9, 17, 30}) {
    SCOPED_TRACE(height);
    std::vector<uint8_t> rows;
    // Row y holds index y, so a row put in the wrong place shows up as a wrong colour.
    for (int y = 0; y < height; ++y) rows.insert(rows.end(), 3, uint8_t(y));
    const Frame frame = Frame(3, height, rows).Interlaced();
    ExpectPixels(Decode(Gif(colours, {frame})), frame, colours);
  }
}

TEST(Gif, TransparentEntryTurnsWhite) {
  const std::vector<uint32_t> colours = Palette(16);
  const Frame frame(4, 1, {0, 1, 2, 3}, 4);
  struct Case {
    const char* what;
    int index;
    bool on;
    uint32_t expected[4];
  };
  // A transparent index of 200 is outside the 16-entry table and changes nothing.
  const Case cases[] = {
      {"on", 2, true, {colours[0], colours[1], 0xFFFFFF, colours[3]}},
      {"off", 2, false, {colours[0], colours[1], colours[2], colours[3]}},
      {"index past the table", 200, true, {colours[0], colours[1], colours[2], colours[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = GifHeader(colours);
    AppendTransparency(bytes, c.index, c.on);
    AppendImage(bytes, frame);
    bytes.push_back(0x3B);
    Image image = Decode(bytes);
    ASSERT_TRUE(image);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ColourAt(image, x, 0), c.expected[x]) << x;
  }
}

// The second image covers the first and has no control block of its own. Index 1 at (0, 0)
// therefore keeps its colour.
TEST(Gif, TransparencyHoldsOnlyForTheNextImage) {
  const std::vector<uint32_t> colours = Palette(4);
  std::vector<uint8_t> bytes = GifHeader(colours);
  AppendTransparency(bytes, 1);
  AppendImage(bytes, Frame(2, 1, {0, 1}, 2));
  AppendImage(bytes, Frame(2, 1, {1, 0}, 2));
  bytes.push_back(0x3B);
  Image image = Decode(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(test::PixelAt(image, 0, 0), colours[1]);
}

TEST(Gif, LocalTableColoursAreAllKept) {
  const std::vector<uint32_t> wide = Palette(256);
  const std::vector<uint32_t> black_white = {0x000000, 0xFFFFFF};
  struct Case {
    const char* what;
    std::vector<uint32_t> global, local;
    int expected_bits;
  };
  const Case cases[] = {
      {"local deeper than global", black_white, wide, 8},
      {"no global table", {}, wide, 8},
      {"no global table, small local", {}, black_white, 8},
      {"local smaller than global", wide, black_white, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int colours = int(c.local.size());
    const Frame frame =
        Frame(16, 16, Scribble(256, colours, 3), std::max(2, TableBits(c.local.size())))
            .Local(c.local);
    // Entries the local table leaves out keep the global ones.
    std::vector<uint32_t> expected(std::max(c.global.size(), c.local.size()));
    std::copy(c.global.begin(), c.global.end(), expected.begin());
    std::copy(c.local.begin(), c.local.end(), expected.begin());
    Image image = Decode(Gif(c.global, {frame}));
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageBitCount(image), c.expected_bits);
    ExpectPixels(image, frame, expected);
    if (c.global.size() > c.local.size()) {
      EXPECT_EQ(TableColour(image, 200), c.global[200]);
    }
  }
}

TEST(Gif, IndicesPastTheTableAreHarmless) {
  // A 2-colour picture whose codes carry index 3: the 1-bit Image keeps its low bit. An 8-bit one
  // keeps the index, which has no colour.
  const Frame two(4, 1, {0, 1, 2, 3}, 2);
  // A 2-entry global table gives a 1-bit image, so indices 2 and 3 are kept as 0 and 1.
  Image one_bit = Decode(Gif({0x000000, 0xFFFFFF}, {two}));
  ASSERT_TRUE(one_bit);
  EXPECT_EQ(ImageBitCount(one_bit), 1);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAt(one_bit, x, 0), unsigned(x & 1)) << x;

  // Default min_code_size of 8 with a 32-entry table. Index 200 is kept, and its table entry is
  // zero.
  const Frame eight(2, 1, {5, 200});
  Image image = Decode(Gif(Palette(32), {eight}));
  ASSERT_TRUE(image);
  EXPECT_EQ(IndexAt(image, 1, 0), 200u);
  EXPECT_EQ(ColourAt(image, 1, 0), 0u);
}

TEST(Gif, CutOffFileKeepsTheRowsDecoded) {
  const std::vector<uint32_t> colours = Palette(256);
  const Frame frame(40, 40, Scribble(1600, 256, 9));
  const std::vector<uint8_t> whole = Gif(colours, {frame});
  // Keeps only the first half of the bytes. Row 0 must decode, and pixels never reached stay at
  // index 0.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
  Image image = Decode(cut);
  ASSERT_TRUE(image);
  ASSERT_EQ(ImageHeight(image), 40);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(ColourAt(image, x, 0), colours[frame.indices[x]]);
  EXPECT_EQ(IndexAt(image, 39, 39), 0u);
}

// Tries every prefix length and every byte replaced by each of four values. Any image that comes
// back must have its pixels in its block.
TEST(Gif, EveryCutAndEveryByteFlipIsSafe) {
  std::vector<uint8_t> whole = GifHeader(Palette(16));
  AppendComment(whole, {"note"});
  AppendTransparency(whole, 3);
  const Frame frame = Frame(9, 7, Scribble(63, 16, 5), 5).Local(Palette(32)).Interlaced();
  AppendImage(whole, frame);
  AppendImage(whole, Frame(3, 3, Scribble(9, 4, 2), 2));
  whole.push_back(0x3B);
  for (size_t size = 0; size <= whole.size(); ++size) {
    PictureState picture;
    Image image = DecodeGif(whole.data(), size, picture);
    if (image) {
      EXPECT_TRUE(ImagePixelsInBlock(image)) << size;
    }
  }
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t value : {0x00, 0xFF, 0x2C, 0x21}) {
      std::vector<uint8_t> bytes = whole;
      bytes[at] = value;
      Image image = Decode(bytes);
      if (image) {
        EXPECT_TRUE(ImagePixelsInBlock(image)) << at;
      }
    }
  }
}

TEST(Gif, BadCodesStopDecodingAndKeepWhatCameBefore) {
  const std::vector<uint32_t> colours = Palette(4);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> codes;
    int min_code_size;
    std::vector<uint8_t> expected;  // the picture's 4 pixels
  };
  // With min_code_size 2, clear is 4, end is 5, and entry 6 is defined only on the second code
  // after a clear. Too many pixels: 1, 2, 3 define entries 6 and 7, so the width becomes 4, and
  // then 1, 2, 3 again give six pixels, of which the first four are kept.
  const Case cases[] = {
      // Code 7 is past the next free entry (6).
      {"code past the table", {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {2, 3}}, 2, {1, 0, 0, 0}},
      {"table code before any entry", {{4, 3}, {6, 3}, {1, 3}}, 2, {0, 0, 0, 0}},
      {"code size 0", {{1, 1}, {1, 1}}, 0, {0, 0, 0, 0}},
      {"code size 12", {{1, 13}}, 12, {0, 0, 0, 0}},
      // More pixels than the picture has: the rest are dropped.
      {"too many pixels",
       {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}},
       2,
       {1, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame frame = Frame(4, 1, c.expected, c.min_code_size).Codes(RawCodes(c.codes));
    ExpectPixels(Decode(Gif(colours, {frame})), frame, colours);
  }
}

TEST(Gif, RefusesWhatIsNotAPicture) {
  std::vector<uint8_t> comment_only = GifHeader(Palette(2));
  AppendComment(comment_only, {"nothing else"});
  comment_only.push_back(0x3B);
  // Empty input, a signature alone, a wrong signature, a header with no image, and a file with
  // only a comment.
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      {'G', 'I', 'F', '8', '9', 'a'},
      {'P', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0},
      GifHeader(Palette(2)),
      comment_only,
  };
  for (size_t i = 0; i < std::size(inputs); ++i) EXPECT_FALSE(Decode(inputs[i])) << i;
}

TEST(Gif, HugePictureWithoutTheDataForItIsSkipped) {
  const Frame small(2, 1, {1, 0}, 2);
  // A 65535 x 65535 image carrying only three codes. The earlier 2 x 1 image is expected as the
  // result.
  const Frame huge = Frame(65535, 65535, {}, 2).Codes(RawCodes({{4, 3}, {1, 3}, {5, 3}}));
  Image image = Decode(Gif(Palette(4), {small, huge}));
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image), 2);
}

TEST(Gif, LoadGifReadsTheFile) {
  test::TempDir dir;
  std::vector<uint8_t> bytes = GifHeader(Palette(2));
  AppendComment(bytes, {"from disk"});
  AppendImage(bytes, Frame(2, 2, {0, 1, 1, 0}, 2));
  bytes.push_back(0x3B);
  dir.Write("a.gif", bytes);
  PictureState picture;
  // Reads the file into the same picture state; a missing file gives no image.
  Image image = LoadGif(dir.File("a.gif"), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image), 2);
  EXPECT_EQ(picture.comment, "from disk");
  EXPECT_FALSE(LoadGif(dir.File("missing.gif"), picture));
}

}  // namespace
}  // namespace tavora
