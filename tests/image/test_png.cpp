/*
 * Exercises DecodePng and LoadPng on files written by libpng itself. A PngPlan says what to write;
 * EncodePng turns it into a PngWriteJob of pointer arrays and RunPngWriter hands that to libpng,
 * so the only work after the jump point is library calls. Each test decodes the bytes and compares
 * pixels, depth, the image block's size and the comment with values traced by hand: every colour
 * type and depth, transparency laid on white, 16-bit transparent colours, gamma, which text
 * becomes the comment, and refusal of wrong, cut-off and oversized input.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/png_decoder.h"
#include "png_test_support.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::FlushNothing;
using test::WriteError;
using test::WriteToVector;

using test::PixelAt;

struct PngText {
  // Selects tEXt, zTXt or iTXt for this entry.
  int compression;  // PNG_TEXT_COMPRESSION_NONE, _zTXt or PNG_ITXT_COMPRESSION_NONE
  std::string text;
};

// What the writer is asked to make. Rows are packed as the file stores them, top row first,
// 16-bit samples big-endian.
struct PngPlan {
  int width = 1, height = 1;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  // Bytes exactly as png_write_image takes them; the row length is derived from their count.
  std::vector<uint8_t> rows;
  std::vector<png_color> palette;
  std::vector<uint8_t> palette_alpha;
  // A single transparent colour, written as tRNS when set; grey uses its gray field, RGB its red,
  // green and blue.
  bool has_trans_colour = false;
  png_color_16 trans_colour{};
  // 0 writes no gAMA chunk.
  double gamma = 0;
  std::vector<PngText> texts;
};

// The plan in the library's own terms, set up before any library call can jump.
struct PngWriteJob {
  const PngPlan* plan;
  std::vector<png_text> texts;
  // One pointer per row into plan->rows, the form png_write_image takes.
  std::vector<png_bytep> rows;
  std::vector<uint8_t>* out;
};

// Replaces libpng's default warning handler, so warnings print nothing.
void WriteWarning(png_structp, png_const_charp) {}

// Only library calls after the jump point, and no local that needs destroying.
bool RunPngWriter(PngWriteJob* job) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriteError, WriteWarning);
  // Fails before writing anything if libpng cannot create its structures.
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error during writing returns here; the structures are freed and EncodePng's EXPECT_TRUE
  // fails.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PngPlan& s = *job->plan;
  png_set_write_fn(png, job->out, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bit_depth, s.color_type,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(png, info, const_cast<png_colorp>(s.palette.data()), int(s.palette.size()));
  if (!s.palette_alpha.empty() || s.has_trans_colour) {
    // tRNS holds either palette alphas or one transparent colour; the part the plan lacks is
    // passed as nullptr.
    png_set_tRNS(png, info, s.palette_alpha.empty() ? nullptr : s.palette_alpha.data(),
                 int(s.palette_alpha.size()),
                 s.has_trans_colour ? const_cast<png_color_16p>(&s.trans_colour) : nullptr);
  }
  if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
  if (!job->texts.empty()) png_set_text(png, info, job->texts.data(), int(job->texts.size()));
  png_write_info(png, info);
  // Lets png_write_image pass the full rows through all seven passes itself.
  if (s.interlaced) png_set_interlace_handling(png);
  png_write_image(png, job->rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> EncodePng(const PngPlan& plan) {
  std::vector<uint8_t> out;
  PngWriteJob job{&plan, {}, {}, &out};
  // png_text wants a writable char* key; one static array gives every entry the keyword and
  // outlives the write.
  static char key[] = "Comment";
  for (const PngText& t : plan.texts) {
    png_text text{};
    text.compression = t.compression;
    text.key = key;
    text.text = const_cast<char*>(t.text.c_str());
    // iTXt takes its length in itxt_length, the other kinds in text_length.
    if (t.compression == PNG_ITXT_COMPRESSION_NONE)
      text.itxt_length = t.text.size();
    else
      text.text_length = t.text.size();
    job.texts.push_back(text);
  }
  // Requires height > 0 and rows holding height rows of equal length.
  const size_t row_bytes = plan.rows.size() / size_t(plan.height);
  for (int y = 0; y < plan.height; ++y)
    job.rows.push_back(const_cast<uint8_t*>(plan.rows.data()) + size_t(y) * row_bytes);
  EXPECT_TRUE(RunPngWriter(&job));
  return out;
}

// Grey and palette pixels are one sample each.
int Channels(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Rows packed most significant bits first, 16-bit samples big-endian; sample(x, y, c).
std::vector<uint8_t> PackRows(int width, int height, int depth, int channels,
                              const std::function<int(int, int, int)>& sample) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    // acc gathers samples under 8 bits and filled counts its bits; a byte is pushed each time it
    // reaches 8.
    uint32_t acc = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int v = sample(x, y, c);
        if (depth == 16) {
          out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
        } else {
          acc = (acc << depth) | uint32_t(v);
          filled += depth;
          if (filled == 8) out.push_back(uint8_t(acc)), acc = 0, filled = 0;
        }
      }
    }
    // A row ending inside a byte is padded with zero bits on the right: 11 one-bit samples give
    // one full byte, then 3 bits shifted left by 5.
    if (filled > 0) out.push_back(uint8_t(acc << (8 - filled)));
  }
  return out;
}

uint32_t Rgb(int r, int g, int b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr uint32_t kWhite = 0xFFFFFF;

// The picture as 24-bit pixels, whatever depth it was decoded to.
Image Widened(Image image) {
  if (ImageBitCount(image) == 24) return image;
  return ImageTo24Bit(nullptr, image);
}

Image Decode(const std::vector<uint8_t>& bytes, PictureState& picture) {
  return DecodePng(bytes.data(), bytes.size(), picture);
}
// For tests that do not look at the picture state.
Image Decode(const std::vector<uint8_t>& bytes) {
  PictureState picture;
  return Decode(bytes, picture);
}

// kPaletteAlpha writes alphas for palette entries; kColour writes one transparent colour.
enum class Trns { kNone, kPaletteAlpha, kColour };

struct ColourCase {
  const char* name;
  int color_type, depth;
  Trns trns;
  bool interlaced;
  // Bit count the decoded picture must have; 2-bit files come out as 4-bit, 16-bit grey as 8-bit.
  int image_bits;
};

// Every colour type and bit depth the format allows, with and without transparency: each pixel
// of a picture 11 wide (so packed rows end inside a byte) must come out as the file means it.
TEST(Png, EveryColourTypeAndDepth) {
  const ColourCase cases[] = {
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, Trns::kNone, false, 1},
      {"grey2", PNG_COLOR_TYPE_GRAY, 2, Trns::kNone, false, 4},
      {"grey2_interlaced", PNG_COLOR_TYPE_GRAY, 2, Trns::kNone, true, 4},
      {"grey4", PNG_COLOR_TYPE_GRAY, 4, Trns::kNone, false, 4},
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, Trns::kNone, false, 8},
      {"grey16", PNG_COLOR_TYPE_GRAY, 16, Trns::kNone, false, 8},
      // A transparent grey level is laid on white, so the picture comes in colour.
      {"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, Trns::kColour, false, 24},
      {"grey16_trns", PNG_COLOR_TYPE_GRAY, 16, Trns::kColour, false, 24},
      {"palette1", PNG_COLOR_TYPE_PALETTE, 1, Trns::kNone, false, 1},
      {"palette2", PNG_COLOR_TYPE_PALETTE, 2, Trns::kNone, false, 4},
      {"palette2_trns", PNG_COLOR_TYPE_PALETTE, 2, Trns::kPaletteAlpha, false, 4},
      {"palette4", PNG_COLOR_TYPE_PALETTE, 4, Trns::kNone, false, 4},
      {"palette8", PNG_COLOR_TYPE_PALETTE, 8, Trns::kNone, false, 8},
      {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, Trns::kPaletteAlpha, false, 8},
      {"palette8_interlaced", PNG_COLOR_TYPE_PALETTE, 8, Trns::kPaletteAlpha, true, 8},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, Trns::kNone, false, 24},
      {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, Trns::kNone, true, 24},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16, Trns::kNone, false, 24},
      {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, Trns::kColour, false, 24},
      {"rgb16_trns", PNG_COLOR_TYPE_RGB, 16, Trns::kColour, false, 24},
      {"rgb16_trns_interlaced", PNG_COLOR_TYPE_RGB, 16, Trns::kColour, true, 24},
      {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, Trns::kNone, false, 24},
      {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, Trns::kNone, false, 24},
      {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, Trns::kNone, false, 24},
      {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, Trns::kNone, false, 24},
  };
  // 11 wide, so 1-, 2- and 4-bit rows of 11, 22 and 44 bits end part way through a byte.
  constexpr int kWidth = 11, kHeight = 3;
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Largest sample value: 3 at depth 2, 65535 at depth 16.
    const int max = (1 << c.depth) - 1;
    const int channels = Channels(c.color_type);
    const bool has_alpha = channels == 2 || channels == 4;
    // Five different pixels in turn, so a transparent colour repeats; alpha is 0 on every third.
    const auto sample = [&](int x, int y, int ch) {
      const int i = (x + 2 * y) % 5;
      if (has_alpha && ch == channels - 1) return (x + y) % 3 == 0 ? 0 : max;
      return int((uint32_t(i) * 40503u + uint32_t(ch) * 9973u + 777u) % uint32_t(max + 1));
    };
    const auto palette_colour = [](int i) {
      return png_color{uint8_t(i * 41 + 7), uint8_t(250 - i * 13), uint8_t(i * 97)};
    };
    const auto palette_alpha = [](int i) { return uint8_t(i % 3 == 0 ? 0 : 255); };
    // Expected 8-bit level: the high byte at depth 16, otherwise scaled to 0 to 255, e.g. 2 at
    // depth 2 gives 255 x 2 / 3 = 170.
    const auto byte = [&](int v) { return c.depth == 16 ? v >> 8 : 255 * v / max; };

    PngPlan plan;
    plan.width = kWidth;
    plan.height = kHeight;
    plan.color_type = c.color_type;
    plan.bit_depth = c.depth;
    plan.interlaced = c.interlaced;
    plan.rows = PackRows(kWidth, kHeight, c.depth, channels, sample);
    if (c.color_type == PNG_COLOR_TYPE_PALETTE) {
      // One palette entry for every index the depth allows.
      for (int i = 0; i <= max; ++i) plan.palette.push_back(palette_colour(i));
      // Shorter than the palette: the entries beyond it are opaque.
      if (c.trns == Trns::kPaletteAlpha)
        for (int i = 0; i <= max / 2; ++i) plan.palette_alpha.push_back(palette_alpha(i));
    }
    if (c.trns == Trns::kColour) {
      plan.has_trans_colour = true;
      // The transparent colour is pixel (0, 0); expected() treats every pixel with (x + 2y) % 5 ==
      // 0 as that colour.
      plan.trans_colour.gray = uint16_t(sample(0, 0, 0));
      plan.trans_colour.red = uint16_t(sample(0, 0, 0));
      plan.trans_colour.green = uint16_t(sample(0, 0, 1));
      plan.trans_colour.blue = uint16_t(sample(0, 0, 2));
    }
    const auto expected = [&](int x, int y) -> uint32_t {
      const int v = sample(x, y, 0);
      switch (c.color_type) {
        case PNG_COLOR_TYPE_GRAY:
          return c.trns == Trns::kColour && (x + 2 * y) % 5 == 0 ? kWhite
                                                                 : Rgb(byte(v), byte(v), byte(v));
        case PNG_COLOR_TYPE_PALETTE: {
          // An index is clear only inside the shorter alpha list (v <= max / 2) and with alpha 0,
          // i.e. a multiple of 3.
          const bool clear = c.trns == Trns::kPaletteAlpha && v <= max / 2 && palette_alpha(v) == 0;
          const png_color p = palette_colour(v);
          return clear ? kWhite : Rgb(p.red, p.green, p.blue);
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          // Grey with alpha: alpha 0 on every third pixel gives white, any other alpha is full.
          return sample(x, y, 1) == 0 ? kWhite : Rgb(byte(v), byte(v), byte(v));
        default: {
          const bool clear = (has_alpha && sample(x, y, 3) == 0) ||
                             (c.trns == Trns::kColour && (x + 2 * y) % 5 == 0);
          return clear ? kWhite : Rgb(byte(v), byte(sample(x, y, 1)), byte(sample(x, y, 2)));
        }
      }
    };

    Image image = Decode(EncodePng(plan));
    ASSERT_TRUE(image);
    ASSERT_TRUE(ImagePixelsInBlock(image));
    EXPECT_EQ(ImageBitCount(image), c.image_bits);
    // Header, colour table and rows, with no slack.
    const size_t entries = c.image_bits <= 8 ? size_t(1) << c.image_bits : 0;
    EXPECT_EQ(image.block_size(),
              40 + 4 * entries + size_t(ImageRowBytes(kWidth, c.image_bits)) * kHeight);
    Image wide = Widened(std::move(image));
    ASSERT_TRUE(wide);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(PixelAt(wide, x, y), expected(x, y)) << "pixel " << x << "," << y;
  }
}

TEST(Png, PartialAlphaIsBlendedOntoWhite) {
  PngPlan rgba;
  rgba.width = 3;
  rgba.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.rows = {255, 0, 0, 128, 0, 0, 0, 64, 10, 20, 30, 255};
  Image image = Decode(EncodePng(rgba));
  ASSERT_TRUE(image);
  // Red at alpha 128 on white: green and blue become 255 x 127 / 255 = 127; black at alpha 64
  // gives 255 x 191 / 255 = 191 in each channel; full alpha is unchanged.
  EXPECT_EQ(PixelAt(image, 0, 0), Rgb(255, 127, 127));
  EXPECT_EQ(PixelAt(image, 1, 0), Rgb(191, 191, 191));
  EXPECT_EQ(PixelAt(image, 2, 0), Rgb(10, 20, 30));

  // Palette entries are laid over white with truncating arithmetic instead.
  PngPlan palette;
  palette.width = 2;
  palette.color_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{255, 0, 0}, {255, 0, 0}};
  palette.palette_alpha = {0, 128};
  palette.rows = {0, 1};
  image = Decode(EncodePng(palette));
  ASSERT_TRUE(image);
  const uint8_t* table = ImageColorTable(image);
  // Entries are blue, green, red and a zero byte: index 0 at alpha 0 becomes white, index 1 is red
  // with 127 in green and blue.
  EXPECT_EQ(std::vector<uint8_t>(table, table + 8),
            (std::vector<uint8_t>{255, 255, 255, 0, 127, 127, 255, 0}));
}

// A 16-bit file with a transparent colour is stripped to 8 bits by the library; the colour still
// matches at full depth only, and every other pixel keeps its high bytes.
TEST(Png, SixteenBitTransparentColourMatchesExactly) {
  PngPlan plan;
  plan.width = 3;
  plan.bit_depth = 16;
  plan.has_trans_colour = true;
  plan.trans_colour.red = 0x1234;
  plan.trans_colour.green = 0x5678;
  plan.trans_colour.blue = 0x9ABC;
  plan.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,   // the transparent colour
               0x12, 0x99, 0x56, 0x78, 0x9A, 0xBC,   // same high bytes
               0xFE, 0x01, 0x02, 0x03, 0x80, 0x00};  // anything else
  Image image = Decode(EncodePng(plan));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelAt(image, 0, 0), kWhite);
  // The red low byte differs (0x99), so this pixel is not transparent and keeps its high bytes.
  EXPECT_EQ(PixelAt(image, 1, 0), Rgb(0x12, 0x56, 0x9A));
  EXPECT_EQ(PixelAt(image, 2, 0), Rgb(0xFE, 0x02, 0x80));
}

TEST(Png, GammaIsCorrectedForTheScreen) {
  PngPlan plan;
  plan.width = 3;
  plan.color_type = PNG_COLOR_TYPE_GRAY;
  plan.rows = {0, 128, 255};
  const auto decoded_middle = [&](double gamma) {
    plan.gamma = gamma;
    Image image = Widened(Decode(EncodePng(plan)));
    EXPECT_EQ(PixelAt(image, 0, 0), 0u);
    EXPECT_EQ(PixelAt(image, 2, 0), kWhite);
    return int(PixelAt(image, 1, 0) & 0xFF);
  };
  // No gAMA chunk, so no correction.
  EXPECT_EQ(decoded_middle(0), 128);
  EXPECT_EQ(decoded_middle(1 / 2.2), 128);   // already encoded for such a screen
  EXPECT_NEAR(decoded_middle(1.0), 186, 1);  // linear: 255 x (128 / 255)^(1 / 2.2)
}

TEST(Png, FirstShortTextBecomesTheComment) {
  // 249 characters are kept and 250 are not.
  const std::string long_text(250, 'x'), longest_kept(249, 'y');
  struct Case {
    const char* name;
    std::vector<PngText> texts;
    std::string comment;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"plain", {{PNG_TEXT_COMPRESSION_NONE, "left eye first"}}, "left eye first"},
      {"international", {{PNG_ITXT_COMPRESSION_NONE, "caf\xC3\xA9"}}, "caf\xC3\xA9"},
      {"first of two",
       {{PNG_TEXT_COMPRESSION_NONE, "one"}, {PNG_TEXT_COMPRESSION_NONE, "two"}},
       "one"},
      {"249 characters", {{PNG_TEXT_COMPRESSION_NONE, longest_kept}}, longest_kept},
      {"250 characters", {{PNG_TEXT_COMPRESSION_NONE, long_text}}, ""},
      {"long first, short second",
       {{PNG_TEXT_COMPRESSION_NONE, long_text}, {PNG_TEXT_COMPRESSION_NONE, "short"}},
       ""},
      // The zTXt chunk near the start is taken out before decoding, so the next text is first.
      {"zTXt first",
       {{PNG_TEXT_COMPRESSION_zTXt, "squeezed"}, {PNG_TEXT_COMPRESSION_NONE, "plain"}},
       "plain"},
      {"zTXt alone", {{PNG_TEXT_COMPRESSION_zTXt, "squeezed"}}, ""},
      {"zTXt second",
       {{PNG_TEXT_COMPRESSION_NONE, "plain"}, {PNG_TEXT_COMPRESSION_zTXt, "squeezed"}},
       "plain"},
      // The chunk type's letters inside another chunk's text cut nothing out.
      {"zTXt in a text",
       {{PNG_TEXT_COMPRESSION_NONE, "made with zTXt chunks"}},
       "made with zTXt chunks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPlan plan;
    plan.width = 2;
    plan.rows = {1, 2, 3, 4, 5, 6};
    plan.texts = c.texts;
    PictureState picture;
    // A stale comment that every successful decode must replace, with an empty one when no text
    // qualifies.
    picture.comment = "from the previous picture";
    Image image = Decode(EncodePng(plan), picture);
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelAt(image, 1, 0), Rgb(4, 5, 6));
    EXPECT_EQ(picture.comment, c.comment);
  }
}

TEST(Png, AnythingButAPngIsRefusedAndKeepsTheComment) {
  PngPlan plan;
  plan.rows = {1, 2, 3};
  std::vector<uint8_t> png = EncodePng(plan);
  std::vector<uint8_t> wrong_signature = png;
  // Changes the 'P' of the signature to 'p'.
  wrong_signature[1] = 'p';
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {0x89, 'P', 'N', 'G'}, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, wrong_signature};
  for (const auto& bytes : inputs) {
    PictureState picture;
    picture.comment = "kept";
    EXPECT_FALSE(Decode(bytes, picture));
    // A refused file leaves the previous comment as it was.
    EXPECT_EQ(picture.comment, "kept");
  }
  PictureState picture;
  // Null data with zero length is refused as well.
  EXPECT_FALSE(DecodePng(nullptr, 0, picture));
}

// Every cut of a file, zTXt chunk included, is refused without reading past the bytes.
TEST(Png, CutOffFilesAreRefused) {
  PngPlan plan;
  plan.width = 5;
  plan.height = 4;
  plan.color_type = PNG_COLOR_TYPE_PALETTE;
  plan.bit_depth = 2;
  plan.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  plan.rows = PackRows(5, 4, 2, 1, [](int x, int y, int) { return (x + y) % 4; });
  plan.texts = {{PNG_TEXT_COMPRESSION_zTXt, "squeezed"}, {PNG_TEXT_COMPRESSION_NONE, "plain"}};
  const std::vector<uint8_t> png = EncodePng(plan);
  // The whole file decodes, so each failure below comes from the cut alone.
  ASSERT_TRUE(Decode(png));
  // Every length from 0 to one byte short of the whole file.
  for (size_t size = 0; size < png.size(); ++size) {
    std::vector<uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(Decode(cut)) << size << " of " << png.size() << " bytes";
  }
}

void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Length (4), type (4), data, and a checksum of type and data (4): 12 bytes around the data.
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(12 + data.size());
  StoreBE32(out.data(), uint32_t(data.size()));
  std::memcpy(out.data() + 4, type, 4);
  std::copy(data.begin(), data.end(), out.begin() + 8);
  StoreBE32(out.data() + 8 + data.size(),
            uint32_t(crc32(0, out.data() + 4, uInt(4 + data.size()))));
  return out;
}

// A file that is only a header claiming the given size, with an empty end.
std::vector<uint8_t> HeaderOnly(uint32_t width, uint32_t height, int depth, int color_type) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::vector<uint8_t> ihdr = {uint8_t(width >> 24),
                                     uint8_t(width >> 16),
                                     uint8_t(width >> 8),
                                     uint8_t(width),
                                     uint8_t(height >> 24),
                                     uint8_t(height >> 16),
                                     uint8_t(height >> 8),
                                     uint8_t(height),
                                     uint8_t(depth),
                                     uint8_t(color_type),
                                     0,
                                     0,
                                     0};
  // Header, an empty data chunk and the end chunk, each with a valid checksum.
  for (const auto& chunk : {Chunk("IHDR", ihdr), Chunk("IDAT", {}), Chunk("IEND", {})})
    out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

TEST(Png, AbsurdSizesAreRefused) {
  // 70000 on either side is refused even when the other side is 1.
  EXPECT_FALSE(Decode(HeaderOnly(70000, 1, 8, PNG_COLOR_TYPE_GRAY)));
  EXPECT_FALSE(Decode(HeaderOnly(1, 70000, 8, PNG_COLOR_TYPE_GRAY)));
  // 65535 x 65535 x 8 bytes of decoded rows.
  EXPECT_FALSE(Decode(HeaderOnly(65535, 65535, 16, PNG_COLOR_TYPE_RGB_ALPHA)));
}

TEST(Png, LoadReadsTheFile) {
  test::TempDir dir;
  PngPlan plan;
  plan.rows = {9, 8, 7};
  plan.texts = {{PNG_TEXT_COMPRESSION_NONE, "from disk"}};
  dir.Write("pair.pns", EncodePng(plan));
  PictureState picture;
  // The name's .pns extension does not stop LoadPng from reading the file as a PNG.
  Image image = LoadPng(dir.File("pair.pns"), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelAt(image, 0, 0), Rgb(9, 8, 7));
  EXPECT_EQ(picture.comment, "from disk");
  // A missing file gives no picture.
  EXPECT_FALSE(LoadPng(dir.File("missing.png"), picture));
}

}  // namespace
}  // namespace tavora
