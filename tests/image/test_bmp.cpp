/*
 * Writes small BMP files byte by byte and checks what DecodeBmp makes of them. Rows packs pixel
 * values into padded rows, and Bmp::Bytes wraps them in a file header, an info or core header,
 * optional masks and a colour table, with any pixel offset. Decode24 brings decoded images to 24
 * bits, and ExpectPicture compares them pixel by pixel, with y counted from the top while file
 * rows count from the bottom. Other tests read the decoded header and raw indices, or feed input
 * the decoder must refuse or survive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/bmp_decoder.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::PixelAt;

// The low 16 bits of v, little-endian.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
}
// All 32 bits of v, little-endian.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// Rows as a file stores them, each padded to 4 bytes. value(x, row) is an index, a 16- or
// 32-bit pixel, or 0xRRGGBB for 24 bits.
std::vector<uint8_t> Rows(int width, int rows, int bits,
                          const std::function<uint32_t(int, int)>& value) {
  // Below 8 bits, pixels are packed from the high bits down: at 4 bits the values 1 and 2 give the
  // byte 0x12.
  std::vector<uint8_t> out;
  for (int r = 0; r < rows; ++r) {
    std::vector<uint8_t> row;
    uint32_t acc = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t v = value(x, r);
      if (bits < 8) {
        acc = (acc << bits) | v;
        filled += bits;
        // A byte is pushed once 8 bits are filled, which needs bits to divide 8.
        if (filled == 8) row.push_back(uint8_t(acc)), acc = 0, filled = 0;
      } else if (bits == 8) {
        row.push_back(uint8_t(v));
      } else if (bits == 16) {
        Put16(row, v);
      } else if (bits == 24) {
        // 24-bit pixels go out blue, green, red: the low byte of 0xRRGGBB first.
        row.insert(row.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
      } else {
        Put32(row, v);
      }
    }
    // A part-filled last byte is shifted to its high bits: 5 pixels at 4 bits leave the fifth in
    // the high nibble of a third byte.
    if (filled > 0) row.push_back(uint8_t(acc << (8 - filled)));
    while (row.size() % 4) row.push_back(0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// A BMP file to be written. The defaults give a 40-byte info header, no compression, no masks or
// table, and pixels right after the headers.
struct Bmp {
  Bmp(int width, int height, int bits, uint32_t compression = 0, uint32_t header_size = 40)
      : width(width),
        height(height),
        bits(bits),
        compression(compression),
        header_size(header_size) {}

  int width;
  int height;  // negative for top-down
  int bits;
  uint32_t compression;
  uint32_t header_size;
  // Written as is to the colours-used field, whatever the table holds.
  uint32_t colours_used = 0;
  std::vector<uint32_t> table;  // 0xRRGGBB, written as is
  std::vector<uint32_t> masks;  // red, green, blue: in a header of 52+ bytes, else after it
  // The pixel bytes exactly as stored, compressed or not.
  std::vector<uint8_t> pixels;
  int64_t pixel_offset = -1;  // -1: right after the table
  // The two bytes the file starts with.
  const char* magic = "BM";

  // The info part is built first, so the pixel offset can be derived from its size; the file
  // header is then put in front.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> info;
    Put32(info, header_size);
    // A 12-byte core header holds a 16-bit width and height and no compression or size fields.
    if (header_size == 12) {
      Put16(info, uint32_t(width));
      Put16(info, uint32_t(height));
      Put16(info, 1);
      Put16(info, uint32_t(bits));
    } else {
      Put32(info, uint32_t(width));
      Put32(info, uint32_t(height));
      Put16(info, 1);
      Put16(info, uint32_t(bits));
      Put32(info, compression);
      // The image-size field counts the pixel bytes as given.
      Put32(info, uint32_t(pixels.size()));
      Put32(info, 2835);
      Put32(info, 2835);
      Put32(info, colours_used);
      Put32(info, 0);
      // From 52 bytes on, the masks sit inside the header, right after its first 40 bytes.
      if (header_size >= 52)
        for (uint32_t m : masks) Put32(info, m);
      // Pads the header with zeros to header_size. A size below 40 cuts fields already written,
      // which is how the "header size 13" case is made.
      info.resize(header_size, 0);
      // With a smaller header, the masks follow it.
      if (header_size < 52)
        for (uint32_t m : masks) Put32(info, m);
    }
    // Table entries go out blue, green, red, with a fourth zero byte except in a core header.
    for (uint32_t c : table) {
      info.insert(info.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      if (header_size != 12) info.push_back(0);
    }
    // By default the pixels follow the 14-byte file header, the info part and the table.
    const size_t offset = pixel_offset >= 0 ? size_t(pixel_offset) : 14 + info.size();
    std::vector<uint8_t> out = {uint8_t(magic[0]), uint8_t(magic[1])};
    // The size field counts the headers even when pixel_offset points into them.
    Put32(out, uint32_t(std::max(offset, 14 + info.size()) + pixels.size()));
    Put32(out, 0);
    Put32(out, uint32_t(offset));
    out.insert(out.end(), info.begin(), info.end());
    // An offset past the headers leaves a gap of 0xEE bytes that the decoder must skip. An offset
    // inside them is written as given, while the pixels still follow the headers.
    if (out.size() < offset) out.resize(offset, 0xEE);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

Image Decode(const std::vector<uint8_t>& bytes) {
  return DecodeBmp(bytes.data(), bytes.size());
}

// The decoded picture at 24 bits, so every depth can be compared the same way.
Image Decode24(const std::vector<uint8_t>& bytes) {
  // A refused image is returned as it is, for the caller's own check.
  Image image = Decode(bytes);
  if (!image) return image;
  EXPECT_TRUE(ImagePixelsInBlock(image));
  if (ImageBitCount(image) == 24) return image;
  // Lower depths and 32 bits go through ImageTo24Bit.
  return ImageTo24Bit(nullptr, image);
}

// 53 is odd, so the red channel alone tells all 256 entries apart, and neighbouring entries differ
// in every channel.
std::vector<uint32_t> Palette(int entries) {
  std::vector<uint32_t> colours;
  for (int i = 0; i < entries; ++i)
    colours.push_back(uint32_t((i * 53 + 17) & 255) << 16 | uint32_t((i * 29 + 90) & 255) << 8 |
                      uint32_t((i * 71 + 5) & 255));
  return colours;
}

// 5 or 6 bits widened to 8 the way the conversion does it.
uint32_t Widen(uint32_t v, int bits) {
  // The top bits are repeated into the low ones. At 5 bits, 31 gives 248 | 7 = 255 and 16 gives
  // 128 | 4 = 132; at 6 bits, 32 gives 128 | 2 = 130.
  return (v << (8 - bits)) | (v >> (2 * bits - 8));
}

void ExpectPicture(const Image& image, int width, int height,
                   const std::function<uint32_t(int, int)>& colour) {
  // A failed ASSERT in this helper returns only from the helper; the calling test goes on.
  ASSERT_TRUE(image);
  ASSERT_EQ(ImageBitCount(image), 24);
  ASSERT_EQ(ImageWidth(image), width);
  ASSERT_EQ(ImageHeight(image), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(PixelAt(image, x, y), colour(x, y)) << "at " << x << "," << y;
}

// 16-bit pixels are widened to 24 bits while decoding; the other depths keep theirs.
TEST(Bmp, EveryBitDepthDecodes) {
  const int w = 5, h = 3;  // odd width, so rows carry padding
  struct Case {
    int bits, decoded_bits;
  };
  for (Case c : {Case{1, 1}, {4, 4}, {8, 8}, {16, 24}, {24, 24}, {32, 32}}) {
    SCOPED_TRACE(c.bits);
    Bmp bmp{w, h, c.bits};
    std::function<uint32_t(int, int)> stored, colour;  // by file row, and by (x, y from the top)
    if (c.bits <= 8) {
      // A full table for the depth: 2, 16 or 256 entries.
      bmp.table = Palette(1 << c.bits);
      const int n = 1 << c.bits;
      // File row r counts from the bottom, so the top row y holds file row h - 1 - y.
      stored = [n](int x, int r) { return uint32_t(x * 3 + r * 7) % n; };
      colour = [&, n](int x, int y) { return bmp.table[(x * 3 + (h - 1 - y) * 7) % n]; };
    } else if (c.bits == 16) {
      // 5-5-5: red in bits 10-14.
      stored = [](int x, int r) { return uint32_t(x * 7 % 32) << 10 | uint32_t(r * 11) << 5 | 31; };
      // Red cycles through x * 7 % 32, green r * 11 stays at most 22, and blue 31 widens to 0xFF.
      colour = [](int x, int y) {
        return Widen(x * 7 % 32, 5) << 16 | Widen((h - 1 - y) * 11, 5) << 8 | 0xFF;
      };
    } else {
      // The fourth byte of a 32-bit pixel is not colour.
      stored = [&](int x, int r) {
        // Red x * 50 and green r * 90 stay below 256, and blue is 7. The top byte 0xAB must not
        // reach the decoded colour.
        return uint32_t(x * 50) << 16 | uint32_t(r * 90) << 8 | 0xAB000007;
      };
      colour = [](int x, int y) {
        return uint32_t(x * 50) << 16 | uint32_t((h - 1 - y) * 90) << 8 | 7;
      };
    }
    bmp.pixels = Rows(w, h, c.bits, stored);
    // The native depth is checked on one decode, and the colours on a second one through Decode24.
    Image image = Decode(bmp.Bytes());
    ASSERT_TRUE(image);
    EXPECT_TRUE(ImagePixelsInBlock(image));
    EXPECT_EQ(ImageBitCount(image), c.decoded_bits);
    ExpectPicture(Decode24(bmp.Bytes()), w, h, colour);
  }
}

TEST(Bmp, TopDownRowsAreTurnedBottomUp) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    // A negative height marks a top-down file of 4 rows.
    Bmp bmp{3, -4, bits};
    if (bits == 8) bmp.table = Palette(256);
    // In a top-down file the first row is the top one.
    const auto colour = [&](int x, int y) {
      // Indices x + 10 * y stay below 32, inside the 256-entry table.
      return bits == 8 ? bmp.table[x + 10 * y] : uint32_t(x * 80) << 16 | uint32_t(y * 60);
    };
    // In a top-down file, row r is y from the top, so the stored values come from the same colour
    // function.
    bmp.pixels = Rows(
        3, 4, bits, [&](int x, int r) { return bits == 8 ? uint32_t(x + 10 * r) : colour(x, r); });
    Image image = Decode(bmp.Bytes());
    ASSERT_TRUE(image);
    // After decoding, the header holds a positive height, so the rows were reordered bottom-up.
    EXPECT_EQ(int32_t(LoadLE32(image.header() + dib::kHeight)), 4);
    ExpectPicture(Decode24(bmp.Bytes()), 3, 4, colour);
  }
}

TEST(Bmp, CoreHeaderBecomesAnInfoHeader) {
  for (int bits : {4, 24}) {
    SCOPED_TRACE(bits);
    Bmp bmp{3, 2, bits};
    bmp.header_size = 12;
    if (bits == 4) bmp.table = Palette(16);  // 3 bytes an entry in this header
    const auto stored = [&](int x, int r) {
      // The 4-bit indices x + 4 * r reach at most 6; the 24-bit values are green only.
      return bits == 4 ? uint32_t(x + 4 * r) : uint32_t(x * 70 + r) << 8;
    };
    bmp.pixels = Rows(3, 2, bits, stored);
    Image image = Decode(bmp.Bytes());
    ASSERT_TRUE(image);
    // The 12-byte header is replaced by a 40-byte one.
    EXPECT_EQ(ImageHeaderSize(image), 40u);
    ExpectPicture(Decode24(bmp.Bytes()), 3, 2, [&](int x, int y) {
      // With two rows, top row y is file row 1 - y.
      const uint32_t v = stored(x, 1 - y);
      return bits == 4 ? bmp.table[v] : v;
    });
  }
}

TEST(Bmp, BitFieldMasksAreApplied) {
  struct Case {
    const char* what;
    int bits;
    uint32_t header_size;
    std::vector<uint32_t> masks;
    uint32_t pixel, colour;
  };
  // Each field is brought to 8 bits. Fields of 4 to 6 bits repeat their top bits, so 4-bit 0x8
  // becomes 0x88. Wider fields keep their top 8 bits, so 10-bit 0x200 gives 0x80 and 0x004 gives
  // 0x01. Under the top three byte masks, 0x12345678 gives 0x12, 0x34 and 0x56.
  const Case cases[] = {
      {"5-6-5", 16, 40, {0xF800, 0x07E0, 0x001F}, 0xF81F, 0xFF00FF},
      {"5-6-5 mid",
       16,
       40,
       {0xF800, 0x07E0, 0x001F},
       (16 << 11) | (32 << 5) | 1,
       Widen(16, 5) << 16 | Widen(32, 6) << 8 | Widen(1, 5)},
      {"4-4-4 in a V5 header", 16, 124, {0x0F00, 0x00F0, 0x000F}, 0x0F80, 0xFF8800},
      {"red in the top byte", 32, 40, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0x12345678, 0x123456},
      {"10-10-10 in a V4 header",
       32,
       108,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       (0x3FFu << 20) | (0x200u << 10) | 0x004,
       0xFF8001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compression 3 asks for bit fields; the 40-byte header takes its masks after it, and the 108-
    // and 124-byte headers inside.
    Bmp bmp{3, 2, c.bits, 3, c.header_size};
    bmp.masks = c.masks;
    bmp.pixels = Rows(3, 2, c.bits, [&](int, int) { return c.pixel; });
    ExpectPicture(Decode24(bmp.Bytes()), 3, 2, [&](int, int) { return c.colour; });
  }
}

TEST(Bmp, BitField32KeepsItsMasksForTheConversion) {
  Bmp bmp{2, 1, 32, 3};
  // Red is bits 8-15, green bits 16-23 and blue bits 24-31, so 0xAABBCCDD gives red 0xCC, green
  // 0xBB and blue 0xAA.
  bmp.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
  bmp.pixels = Rows(2, 1, 32, [](int x, int) { return x ? 0x11223344u : 0xAABBCCDDu; });
  Image image = Decode(bmp.Bytes());
  ASSERT_TRUE(image);
  EXPECT_TRUE(ImagePixelsInBlock(image));
  // A 32-bit bit-field picture stays at 32 bits and keeps compression 3 and its masks, red right
  // after the 40-byte header, so ImageTo24Bit can apply them.
  EXPECT_EQ(ImageBitCount(image), 32);
  EXPECT_EQ(LoadLE32(image.header() + dib::kCompression), 3u);
  EXPECT_EQ(LoadLE32(image.header() + 40), 0x0000FF00u);
  Image wide = ImageTo24Bit(nullptr, image);
  ASSERT_TRUE(wide);
  EXPECT_EQ(PixelAt(wide, 0, 0), 0xCCBBAAu);
  EXPECT_EQ(PixelAt(wide, 1, 0), 0x332211u);
}

// Indices of a decoded indexed picture, rows from the bottom as stored.
std::vector<std::string> IndexRows(const Image& image) {
  const int bits = ImageBitCount(image);
  std::vector<std::string> rows;
  for (int r = 0; r < ImageHeight(image); ++r) {
    // Each row starts a whole padded row after the one before.
    const uint8_t* row = ImagePixels(image) + size_t(r) * ImageRowBytes(ImageWidth(image), bits);
    std::string text;
    for (int x = 0; x < ImageWidth(image); ++x) {
      // At 4 bits, the even pixel is the high nibble.
      const unsigned v = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
      text += "0123456789ABCDEF"[v & 15];
    }
    rows.push_back(text);
  }
  return rows;
}

TEST(Bmp, RunLengthDataIsUnpacked) {
  struct Case {
    const char* what;
    int bits;
    std::vector<uint8_t> data;
    std::vector<std::string> rows;  // bottom row first
  };
  // RLE4 runs alternate the two nibbles of their byte. Its absolute run of 5 nibbles fills 3
  // bytes, so a pad byte comes before the end of bitmap. A run longer than the row stops at the
  // row's end rather than wrapping. Data that ends early leaves the rest black, and nothing after
  // a delta past the top row is drawn.
  const Case cases[] = {
      {"rle8 runs, absolute, delta",
       8,
       {3, 5, 0, 3, 1, 2, 3, 0, 0, 0,  // run, odd absolute run with its pad byte, end of line
        0, 2, 2, 1,                    // delta: 2 right, 1 up
        2, 7, 0, 1},                   // run, end of bitmap
       {"555123", "000000", "007700"}},
      {"rle4 runs alternate nibbles",
       4,
       {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1},
       {"12121", "34567", "00000"}},
      {"rle8 run past the row end is clipped",
       8,
       {9, 4, 0, 0, 1, 3, 0, 1},
       {"444444", "300000", "000000"}},
      {"rle8 without end of bitmap", 8, {2, 9}, {"990000", "000000", "000000"}},
      {"rle8 cut inside an absolute run", 8, {0, 6, 1, 2}, {"120000", "000000", "000000"}},
      {"rle8 delta past the top", 8, {1, 1, 0, 2, 0, 200, 1, 2}, {"100000", "000000", "000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compression 1 is RLE8 on 6 columns; 2 is RLE4 on 5 columns, an odd width for packed nibbles.
    Bmp bmp{c.bits == 4 ? 5 : 6, 3, c.bits, c.bits == 8 ? 1u : 2u};
    // 16 entries cover every index the cases use.
    bmp.table = Palette(16);
    bmp.pixels = c.data;
    Image image = Decode(bmp.Bytes());
    ASSERT_TRUE(image);
    EXPECT_TRUE(ImagePixelsInBlock(image));
    EXPECT_EQ(ImageBitCount(image), c.bits);
    // The runs are unpacked into a plain indexed picture, so the compression reads 0.
    EXPECT_EQ(LoadLE32(image.header() + dib::kCompression), 0u);
    EXPECT_EQ(IndexRows(image), c.rows);
  }
}

TEST(Bmp, ColourTableSizeFollowsColoursUsed) {
  // 3 colours at 8 bits: the pixels follow the third entry, and index 5 has no colour.
  Bmp three{2, 1, 8};
  three.colours_used = 3;
  three.table = {0x102030, 0x405060, 0x708090};
  // Indices 2 and 5, then two padding bytes.
  three.pixels = {2, 5, 0, 0};
  // Index 5 lies past the three entries and comes out black.
  ExpectPicture(Decode24(three.Bytes()), 2, 1, [](int x, int) { return x ? 0 : 0x708090u; });

  // A count larger than 1 bit allows means the full table.
  Bmp lying{2, 1, 1};
  lying.colours_used = 1000;
  lying.table = {0x112233, 0x445566};
  // 0x40 holds the bits 0 then 1, so the pixels take the first entry, then the second.
  lying.pixels = {0x40, 0, 0, 0};
  lying.pixel_offset = 0;  // so the pixels are found from the table size
  ExpectPicture(Decode24(lying.Bytes()), 2, 1,
                [](int x, int) { return x ? 0x445566u : 0x112233u; });
}

TEST(Bmp, PixelOffsetOfTheFileHeaderIsUsed) {
  Bmp plain{1, 1, 24};
  // Stored blue, green, red, this reads as 0x102030.
  plain.pixels = {0x30, 0x20, 0x10, 0};
  Bmp masked{1, 1, 16, 3};  // the masks follow the 40-byte header
  masked.masks = {0xF800, 0x07E0, 0x001F};
  masked.pixels = {0x82, 0x10, 0, 0};  // 0x1082: 2, 4, 2 in 5-6-5
  for (const Bmp& bmp : {plain, masked}) {
    SCOPED_TRACE(bmp.bits);
    // 2, 4 and 2 each widen to 0x10: Widen(2, 5) is 16 | 0 and Widen(4, 6) is 16 | 0.
    const uint32_t colour = bmp.bits == 24 ? 0x102030 : 0x101010;
    // 14 + 52 + 100 lies past the headers of both files, whose masked one has 40 bytes plus 12 of
    // masks.
    for (int64_t offset : {14 + 52 + 100, 0}) {
      // Unused bytes between the headers and the pixels, or an offset pointing into the
      // headers, which leaves the pixels right after them.
      Bmp moved = bmp;
      moved.pixel_offset = offset;
      ExpectPicture(Decode24(moved.Bytes()), 1, 1, [&](int, int) { return colour; });
    }
  }
}

TEST(Bmp, RefusesWhatWindowsWouldNotDraw) {
  Bmp good{3, 2, 24};
  good.pixels = Rows(3, 2, 24, [](int x, int) { return uint32_t(x); });
  ASSERT_TRUE(Decode(good.Bytes()));
  Bmp swapped = good;
  swapped.magic = "MB";
  // The two magic bytes are accepted in either order.
  EXPECT_TRUE(Decode(swapped.Bytes()));

  struct Case {
    const char* what;
    std::function<void(Bmp&)> change;
  };
  // Each change on its own must make the decoder refuse the file.
  const Case cases[] = {
      {"other magic", [](Bmp& b) { b.magic = "BA"; }},
      {"a pixel short", [](Bmp& b) { b.pixels.erase(b.pixels.end() - 4, b.pixels.end()); }},
      {"width 0", [](Bmp& b) { b.width = 0; }},
      {"width 70000", [](Bmp& b) { b.width = 70000; }},
      {"height 0", [](Bmp& b) { b.height = 0; }},
      {"height -70000", [](Bmp& b) { b.height = -70000; }},
      {"header size 13", [](Bmp& b) { b.header_size = 13; }},
      {"2 bits", [](Bmp& b) { b.bits = 2; }},
      {"JPEG inside", [](Bmp& b) { b.compression = 4; }},
      {"RLE8 at 24 bits", [](Bmp& b) { b.compression = 1; }},
      {"bit fields at 24 bits",
       [](Bmp& b) {
         b.compression = 3, b.masks = {1, 2, 4};
       }},
      {"pixels past the end", [](Bmp& b) { b.pixel_offset = 1000, b.pixels.clear(); }},
  };
  for (const Case& c : cases) {
    Bmp bmp = good;
    c.change(bmp);
    EXPECT_FALSE(Decode(bmp.Bytes())) << c.what;
  }

  std::vector<uint8_t> long_header = good.Bytes();
  // The info header's size field, right after the 14-byte file header.
  StoreLE32(long_header.data() + 14, 4000);  // longer than the whole file
  EXPECT_FALSE(Decode(long_header));

  // Run-length data in a top-down file is refused.
  Bmp top_down_rle{2, -2, 8, 1};
  top_down_rle.table = Palette(256);
  top_down_rle.pixels = {2, 1, 0, 1};
  EXPECT_FALSE(Decode(top_down_rle.Bytes()));
  // Empty input.
  EXPECT_FALSE(Decode({}));
}

TEST(Bmp, LastRowMayLackItsPadding) {
  Bmp bmp{3, 2, 24};
  bmp.pixels = Rows(3, 2, 24, [](int x, int r) { return uint32_t(x + r); });
  std::vector<uint8_t> bytes = bmp.Bytes();
  // Rows of 3 pixels take 9 bytes padded to 12; only the last row's 3 padding bytes are dropped.
  bytes.resize(bytes.size() - 3);  // 9 bytes of pixels, 3 of padding
  EXPECT_TRUE(Decode(bytes));
  // One pixel byte less is refused.
  bytes.pop_back();
  EXPECT_FALSE(Decode(bytes));
}

TEST(Bmp, EveryCutAndEveryByteFlipIsSafe) {
  Bmp indexed{7, 3, 4};
  indexed.table = Palette(16);
  indexed.pixels = Rows(7, 3, 4, [](int x, int r) { return uint32_t(x + r) % 16; });
  Bmp rle{6, 3, 8, 1};
  rle.table = Palette(256);
  rle.pixels = {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 7, 0, 1};
  Bmp masked{3, 2, 16, 3};
  masked.masks = {0xF800, 0x07E0, 0x001F};
  masked.pixels = Rows(3, 2, 16, [](int x, int) { return uint32_t(x * 999); });
  Bmp core{3, 2, 8};
  core.header_size = 12;
  core.table = Palette(256);
  core.pixels = Rows(3, 2, 8, [](int x, int) { return uint32_t(x); });

  // Four layouts: packed 4-bit indices, RLE8, 16-bit bit fields and a core header.
  for (const Bmp* bmp : {&indexed, &rle, &masked, &core}) {
    const std::vector<uint8_t> whole = bmp->Bytes();
    // The file is cut at every length from empty to whole, then each byte in turn is set to four
    // values. Whatever still decodes must keep its pixels in its block and go through the
    // conversion.
    for (size_t size = 0; size <= whole.size(); ++size) {
      Image image = DecodeBmp(whole.data(), size);
      if (image) {
        EXPECT_TRUE(ImagePixelsInBlock(image)) << size;
        ImageTo24Bit(nullptr, image);
      }
    }
    for (size_t at = 0; at < whole.size(); ++at) {
      for (uint8_t value : {0x00, 0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> bytes = whole;
        bytes[at] = value;
        Image image = Decode(bytes);
        if (image) {
          EXPECT_TRUE(ImagePixelsInBlock(image)) << at;
          ImageTo24Bit(nullptr, image);
        }
      }
    }
  }
}

TEST(Bmp, LoadBmpReadsTheFile) {
  test::TempDir dir;
  Bmp bmp{2, 2, 24};
  bmp.pixels = Rows(2, 2, 24, [](int x, int r) { return uint32_t(0x010101 * (x + 2 * r)); });
  dir.Write("a.bmp", bmp.Bytes());
  Image image = LoadBmp(dir.File("a.bmp"));
  ASSERT_TRUE(image);
  // PixelAt's top row is file row 1, so pixel (1, 0) is 0x010101 * (1 + 2).
  EXPECT_EQ(PixelAt(image, 1, 0), 0x030303u);
  // A missing file yields an empty image.
  EXPECT_FALSE(LoadBmp(dir.File("missing.bmp")));
}

}  // namespace
}  // namespace tavora
