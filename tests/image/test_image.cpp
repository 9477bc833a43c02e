/*
 * Tests for Image, a single block holding a bitmap header, then an optional colour table or
 * channel masks, then padded bottom-up pixel rows. They check how ImageRowBytes pads rows, what
 * ImageCreate writes and what it refuses, and how the colours-used field sizes the table. They
 * also check how ImageTo24Bit widens indexed and masked pixels, or refuses with one warning box
 * while leaving its source untouched. HandMade builds blocks that no constructor produces, writing
 * only size, sides, planes, depth and compression, so each test stores the rest by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/image.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::PixelAt;
using test::RecordingShell;

// A block holding a 40-byte header (or a longer one), the given number of colour-table bytes and
// pixel bytes, for Images no constructor makes.
Image HandMade(int width, int height, int bits, size_t table_and_pixel_bytes,
               uint32_t header_size = 40, uint32_t compression = 0) {
  // The block is sized for the header plus whatever the caller asks for, and only the six fields
  // below are written. A test that needs a colours-used count or masks must store them itself.
  Image image = Image::Allocate(header_size + table_and_pixel_bytes);
  uint8_t* h = image.header();
  StoreLE32(h + dib::kSize, header_size);
  StoreLE32(h + dib::kWidth, uint32_t(width));
  StoreLE32(h + dib::kHeight, uint32_t(height));
  StoreLE16(h + dib::kPlanes, 1);
  StoreLE16(h + dib::kBitCount, uint16_t(bits));
  StoreLE32(h + dib::kCompression, compression);
  return image;
}

// Rows pad to four bytes. Width 5 at 24 bits is 15 bytes, rounded to 16; width 33 at 1 bit is 33
// bits, 5 bytes, rounded to 8. Depths of 16 and 2 bits give 0 here.
TEST(Image, RowBytes) {
  struct Case {
    int width, bits, bytes;
  };
  const Case cases[] = {{1, 24, 4}, {5, 24, 16}, {33, 1, 8}, {32, 1, 4}, {9, 4, 8},
                        {5, 8, 8},  {3, 32, 12}, {7, 16, 0}, {7, 2, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ImageRowBytes(c.width, c.bits), c.bytes) << c.width << " x " << c.bits;
}

TEST(Image, CreateFillsTheHeaderAndPlacesThePixels) {
  struct Case {
    int bits, made_bits;
    size_t pixel_offset;
  };
  // Requests for 16 and 32 bits come out as 24-bit. The pixel offset is 40 plus four bytes per
  // table entry: 2 entries (8 bytes) at 1 bit, 16 (64 bytes) at 4 bits, 256 (1024 bytes) at 8
  // bits, and none at 24.
  const Case cases[] = {{1, 1, 40 + 8}, {4, 4, 40 + 64}, {8, 8, 40 + 1024},
                        {16, 24, 40},   {24, 24, 40},    {32, 24, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Image image = ImageCreate(7, 3, c.bits);
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageBitCount(image), c.made_bits);
    EXPECT_EQ(ImageHeaderSize(image), 40u);
    EXPECT_EQ(ImageWidth(image), 7);
    EXPECT_EQ(ImageHeight(image), 3);
    EXPECT_EQ(LoadLE16(image.header() + dib::kPlanes), 1);
    EXPECT_EQ(LoadLE32(image.header() + dib::kImageSize),
              uint32_t(ImageRowBytes(7, c.made_bits) * 3));
    EXPECT_EQ(size_t(ImagePixels(image) - image.header()), c.pixel_offset);
    EXPECT_TRUE(ImagePixelsInBlock(image));
    // Everything past the header starts as zero, table and pixels alike.
    const uint8_t* begin = image.header() + 40;
    const uint8_t* end = image.header() + image.block_size();
    EXPECT_TRUE(std::all_of(begin, end, [](uint8_t b) { return b == 0; }));
  }
}

TEST(Image, CreateRefusesSizesItCannotHold) {
  struct Case {
    int width, height, bits;
  };
  // The cases are zero, negative and 65536-long sides, a 2-bit depth, and two sides that are each
  // allowed alone but too big together.
  const Case cases[] = {{0, 5, 24},  {5, 0, 24}, {65536, 1, 8},     {1, 65536, 8},
                        {-3, 5, 24}, {5, 5, 2},  {65535, 65535, 24}};  // 12 GiB of pixels
  for (const Case& c : cases)
    EXPECT_FALSE(ImageCreate(c.width, c.height, c.bits))
        << c.width << " x " << c.height << " x " << c.bits;
  // A side of 65535 is accepted when the total stays small.
  EXPECT_TRUE(ImageCreate(65535, 1, 24));
}

TEST(Image, ColoursUsedSetsTheTableSize) {
  // The block holds 16 entries of 4 bytes, then one row of four 8-bit pixels, which is already a
  // multiple of four bytes. A colours-used count of 16 shrinks the table from 256 entries, so the
  // pixels start at 40 + 64.
  Image image = HandMade(4, 1, 8, 16 * 4 + 4);
  StoreLE32(image.header() + dib::kClrUsed, 16);
  EXPECT_EQ(size_t(ImagePixels(image) - image.header()), 40u + 64u);
  EXPECT_TRUE(ImagePixelsInBlock(image));
}

TEST(Image, SidesReadBackAsTheirLow16Bits) {
  // 70000 is 65536 + 4464, so a width field with bits above the low 16 reads back as 4464.
  Image image = ImageCreate(2, 2, 24);
  StoreLE32(image.header() + dib::kWidth, 70000);
  EXPECT_EQ(ImageWidth(image), 4464);
}

TEST(ImageTo24Bit, LeavesA24BitSourceAlone) {
  RecordingShell shell;
  // A source already at 24 bits gives no new Image and shows no message box. It is left byte for
  // byte as it was.
  Image source = test::MakeImage(3, 2, [](int x, int y) { return uint32_t(x * 16 + y); });
  const std::vector<uint8_t> before(source.header(), source.header() + source.block_size());
  EXPECT_FALSE(ImageTo24Bit(&shell, source));
  EXPECT_TRUE(shell.boxes.empty());
  EXPECT_EQ(std::vector<uint8_t>(source.header(), source.header() + source.block_size()), before);
}

TEST(ImageTo24Bit, IndexedPixelsTakeTheirTableColours) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    // Two table entries in use; any other index has no colour and comes out black.
    const int width = 11;
    // ImageCreate leaves room for a full table of 2, 16 or 256 entries. A colours-used count of 2
    // moves the pixel rows forward to just after the second entry.
    Image source = ImageCreate(width, 2, bits);
    StoreLE32(source.header() + dib::kClrUsed, 2);
    uint8_t* table = ImageColorTable(source);
    // Table entries are stored blue, green, red, then a spare byte.
    table[0] = 0x30, table[1] = 0x20, table[2] = 0x10;  // 0x102030
    table[4] = 0x60, table[5] = 0x50, table[6] = 0x40;  // 0x405060
    // Rows now start after the two entries; the block still has room for them.
    const int max_index = (1 << bits) - 1;
    // Indices run 0, 1, then the top index along each diagonal. At 1 bit the top index is 1, so
    // only the 4- and 8-bit passes test an index past the two entries.
    const auto index = [&](int x, int y) { return (x + y) % 3 == 2 ? max_index : (x + y) % 3; };
    const size_t row_bytes = size_t(ImageRowBytes(width, bits));
    for (int y = 0; y < 2; ++y) {
      // Rows are stored bottom-up, so top row 0 is the second row in the block.
      uint8_t* row = ImagePixels(source) + size_t(1 - y) * row_bytes;
      for (int x = 0; x < width; ++x) {
        // Pixels pack from the high bits of each byte. At 4 bits, x = 1 gives shift 8 - 4 - 4 = 0,
        // the low nibble of byte 0.
        const int shift = 8 - bits - (x * bits) % 8;
        row[x * bits / 8] |= uint8_t(index(x, y) << shift);
      }
    }
    // What lies past the rows must not be taken for colours.
    uint8_t* rows_end = ImagePixels(source) + 2 * row_bytes;
    // The room freed by the shrunken table sits at the block's end. It is filled with 0x77, so a
    // lookup for index 15 or 255 would find 0x77 bytes instead of the expected black.
    std::fill(rows_end, source.header() + source.block_size(), 0x77);
    const std::vector<uint8_t> before(source.header(), source.header() + source.block_size());

    Image wide = ImageTo24Bit(nullptr, source);
    ASSERT_TRUE(wide);
    EXPECT_EQ(ImageBitCount(wide), 24);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < width; ++x) {
        const int i = index(x, y);
        const uint32_t expected = i == 0 ? 0x102030 : i == 1 ? 0x405060 : 0;
        EXPECT_EQ(PixelAt(wide, x, y), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(std::vector<uint8_t>(source.header(), source.header() + source.block_size()), before);
  }
}

TEST(ImageTo24Bit, ChannelsWidenToEightBits) {
  struct Case {
    const char* what;
    int bits;
    uint32_t header_size, compression;
    std::vector<uint32_t> masks;
    uint32_t pixel, colour;
  };
  // 5-5-5 widens by repeating the high bits: red 31 gives 0xFF, green 16 gives 0x84, blue 1 gives
  // 0x08. With compression 3 the 52-byte header holds red, green and blue masks. Channels of 12
  // bits keep their top eight bits, so 0xABC gives 0xAB and 0x123 gives 0x12. BGRX drops the top
  // byte.
  const Case cases[] = {
      {"5-5-5", 16, 40, 0, {}, (31u << 10) | (16u << 5) | 1, 0xFF8408},
      {"5-6-5", 16, 52, 3, {0xF800, 0x07E0, 0x001F}, (1u << 11) | (63u << 5), 0x08FF00},
      // A 1-bit channel is either off or full; a missing one is black.
      {"1-bit and missing channels", 16, 52, 3, {0x8000, 0, 0x0001}, 0x8001, 0xFF00FF},
      {"BGRX", 32, 40, 0, {}, 0xEE123456, 0x123456},
      {"12-bit channels",
       32,
       52,
       3,
       {0xFFF00000, 0x000FFF00, 0x000000FF},
       (0xABCu << 20) | (0x123u << 8) | 0x45,
       0xAB1245},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int width = 3;
    // Rows are padded to four bytes: three 16-bit pixels take 8 bytes, and three 32-bit pixels
    // take 12.
    const size_t row_bytes = ((width * c.bits + 31) / 32) * 4;
    Image source = HandMade(width, 2, c.bits, 2 * row_bytes, c.header_size, c.compression);
    // Masks go straight after the 40-byte header. The cases with a 40-byte header write none.
    for (size_t i = 0; i < c.masks.size(); ++i) StoreLE32(source.header() + 40 + 4 * i, c.masks[i]);
    for (int r = 0; r < 2; ++r) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = ImagePixels(source) + r * row_bytes + x * c.bits / 8;
        if (c.bits == 16) {
          StoreLE16(p, uint16_t(c.pixel));
        } else {
          StoreLE32(p, c.pixel);
        }
      }
    }
    Image wide = ImageTo24Bit(nullptr, source);
    ASSERT_TRUE(wide);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(PixelAt(wide, x, y), c.colour) << x << "," << y;
  }
}

TEST(ImageTo24Bit, ToldWhenTheSourceCannotBeDrawn) {
  struct Case {
    const char* what;
    Image source;
  };
  // Each case must show exactly one warning box and leave its source unchanged. The first case
  // holds a 1024-byte table and 8 pixel bytes, which is two padded rows of four 8-bit pixels.
  Case cases[] = {
      {"pixels past the block", HandMade(4, 3, 8, 1024 + 8)},  // room for 2 of 3 rows
      {"too wide for an Image", HandMade(70000, 1, 32, 70000 * 4)},
      {"top-down", HandMade(2, -2, 32, 16)},
      {"masks with no room in the header", HandMade(2, 2, 16, 16, 40, 3)},
      {"run-length compressed", HandMade(2, 2, 8, 1024 + 8, 40, 1)},
      {"2 bits per pixel", HandMade(2, 2, 2, 64)},
      {"block shorter than a header", Image::Allocate(20)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingShell shell;
    const std::vector<uint8_t> before(c.source.header(), c.source.header() + c.source.block_size());
    EXPECT_FALSE(ImageTo24Bit(&shell, c.source));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, "Cannot make a BitMaps");
    EXPECT_EQ(shell.boxes[0].caption, "Error");
    EXPECT_EQ(shell.boxes[0].icon, MessageIcon::kWarning);
    EXPECT_EQ(std::vector<uint8_t>(c.source.header(), c.source.header() + c.source.block_size()),
              before);
  }
}

}  // namespace
}  // namespace tavora
