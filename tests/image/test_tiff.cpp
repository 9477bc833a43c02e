/*
 * Tests the TIFF decoder by having libtiff write files from a TiffPlan and checking what the
 * decoder makes of them. EncodeTiff sets the tags from the plan, packs sample values with
 * PackPlane and writes them strip by strip to a temporary file, then reads the file back as bytes.
 * Expected colours are worked out separately from the same plan: grey levels are scaled to 8 bits,
 * MINISWHITE is inverted, CMYK inks are multiplied out, and any sample after the colour samples is
 * laid on white as alpha. The refusal tests alter plans, patch tags in the written bytes or cut
 * files short, and expect Decode to give back an empty image.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/file_bytes.h"
#include "image/tiff_decoder.h"
#include "test_support.h"
#include "tiff_test_support.h"

namespace tavora {
namespace {

using test::PatchTag;
constexpr auto Decode = test::DecodeTiffBytes;

using test::PixelAt;

// What the writer is asked to make. Samples are given by value; the writer packs them.
struct TiffPlan {
  uint32_t width = 1, height = 1;
  uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  // A predictor of 1 is the no-predictor value, so EncodeTiff writes the tag only for other
  // values.
  uint16_t compression = COMPRESSION_NONE, predictor = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT;
  uint32_t rows_per_strip = 0;  // 0: the whole picture in one strip
  bool big_endian = false;
  std::vector<uint16_t> colour_map;  // red, green and blue arrays of 2^bits entries
  // By default every sample of every pixel is 0.
  std::function<int(int x, int y, int sample)> sample = [](int, int, int) { return 0; };
};

// One plane's rows (all samples when they are interleaved), packed as the library takes them:
// most significant bits first, 16-bit samples in the machine's byte order.
std::vector<uint8_t> PackPlane(const TiffPlan& plan, int first, int count) {
  test::SamplePacker packer(plan.bits);
  for (uint32_t y = 0; y < plan.height; ++y) {
    for (uint32_t x = 0; x < plan.width; ++x)
      for (int c = first; c < first + count; ++c) packer.Add(plan.sample(int(x), int(y), c));
    // EncodeTiff checks that the packed size equals the library's scanline size times the height,
    // so each row must close on a whole byte, as in a 7-pixel 1-bit row.
    packer.EndRow();
  }
  return std::move(packer.bytes());
}

// The file the library writes for the plan, read back as bytes.
std::vector<uint8_t> EncodeTiff(const TiffPlan& plan) {
  test::TempDir dir;
  const std::string path = dir.File("picture.tif");
  // In the libtiff mode string, 'b' writes big-endian byte order and 'l' writes little-endian.
  TIFF* tif = TIFFOpen(path.c_str(), plan.big_endian ? "wb" : "wl");
  EXPECT_TRUE(tif);
  if (!tif) return {};
  const uint32_t per_strip = plan.rows_per_strip ? plan.rows_per_strip : plan.height;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, plan.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, plan.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, plan.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, plan.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, plan.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, plan.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, plan.planar);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, plan.format);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, per_strip);
  if (plan.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, plan.predictor);
  // Samples beyond the photometric's own colour samples are declared as unassociated alpha, so
  // rgba8 with 4 samples gets one extra sample and grey_alpha8 with 2 gets one.
  const int colour_samples = plan.photometric == PHOTOMETRIC_RGB         ? 3
                             : plan.photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                         : 1;
  if (plan.samples > colour_samples) {
    std::vector<uint16_t> extra(plan.samples - colour_samples, EXTRASAMPLE_UNASSALPHA);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
  }
  if (!plan.colour_map.empty()) {
    // The map holds three equal arrays, so n is 2^bits; for 2-bit palettes it is 12 / 3 = 4.
    const size_t n = plan.colour_map.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, plan.colour_map.data(), plan.colour_map.data() + n,
                 plan.colour_map.data() + 2 * n);
  }
  const bool separate = plan.planar == PLANARCONFIG_SEPARATE;
  const int planes = separate ? plan.samples : 1;
  // This must follow the tag calls, because the scanline size comes from width, bits, samples and
  // planar configuration; with separate planes it covers a single sample.
  const size_t scanline = size_t(TIFFScanlineSize64(tif));
  // A ceiling division: 5 rows in strips of 2 give 3 strips.
  const uint32_t strips = (plan.height + per_strip - 1) / per_strip;
  for (int plane = 0; plane < planes; ++plane) {
    const std::vector<uint8_t> rows =
        PackPlane(plan, separate ? plane : 0, separate ? 1 : plan.samples);
    EXPECT_EQ(rows.size(), scanline * plan.height);
    for (uint32_t s = 0; s < strips; ++s) {
      // Only the last strip can be short: with 5 rows in strips of 2, strip 2 gets min(2, 5 - 4) =
      // 1 row.
      const uint32_t count = std::min(per_strip, plan.height - s * per_strip);
      // The library may swap the bytes of what it is given.
      std::vector<uint8_t> strip(rows.begin() + std::ptrdiff_t(s * per_strip * scanline),
                                 rows.begin() + std::ptrdiff_t((s * per_strip + count) * scanline));
      // Strips are numbered plane by plane, so all strips of plane 0 come before those of plane 1.
      EXPECT_GE(TIFFWriteEncodedStrip(tif, uint32_t(plane) * strips + s, strip.data(),
                                      tmsize_t(strip.size())),
                0);
    }
  }
  return test::CloseTiffAndRead(tif, path);
}

// The picture as 24-bit pixels, whatever depth it was decoded to.
Image Widened(Image image) {
  if (ImageBitCount(image) == 24) return image;
  return ImageTo24Bit(nullptr, image);
}

// Packs into the 0xRRGGBB form that PixelAt results are compared with, so Rgb(255, 0, 255) is
// 0xFF00FF.
uint32_t Rgb(int r, int g, int b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A value in 0..max that differs from pixel to pixel and from sample to sample.
int Pattern(int x, int y, int c, int max) {
  // The modulo keeps the value in 0..max; at pixel (0, 0), sample 0 gives 777 % 256 = 9 for 8 bits
  // and 777 % 2 = 1 for 1 bit.
  return int((uint32_t(x) * 40503u + uint32_t(y) * 7919u + uint32_t(c) * 9973u + 777u) %
             uint32_t(max + 1));
}

// Builds red, then green, then blue arrays of 2^bits entries; a wide map uses the 16-bit range, a
// narrow one stays within 0..255.
std::vector<uint16_t> ColourMap(int bits, bool wide) {
  const int n = 1 << bits;
  std::vector<uint16_t> map(3 * size_t(n));
  for (int i = 0; i < n; ++i) {
    map[size_t(i)] = uint16_t(wide ? i * 4099 % 65536 : i * 37 % 256);
    map[size_t(n + i)] = uint16_t(wide ? 65535 - i * 257 : 255 - i);
    map[size_t(2 * n + i)] = uint16_t(wide ? i * 193 % 65536 : i * 11 % 256);
  }
  return map;
}

// Fields after samples keep their defaults unless a case lists them in this order; image_bits is
// the bit count the decoded image must have.
struct Case {
  const char* name;
  uint16_t photometric, bits, samples;
  uint16_t compression = COMPRESSION_NONE;
  int image_bits = 8;
  bool wide_map = true;
  bool big_endian = false;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t predictor = 1;
};

// Every accepted kind of file, 7 pixels wide (so packed rows end inside a byte) and 5 high in
// strips of 2, so the last strip is short: each pixel must come out as the file means it.
TEST(Tiff, EveryAcceptedKind) {
  constexpr uint16_t kWhite = PHOTOMETRIC_MINISWHITE, kBlack = PHOTOMETRIC_MINISBLACK,
                     kPalette = PHOTOMETRIC_PALETTE, kRgb = PHOTOMETRIC_RGB,
                     kCmyk = PHOTOMETRIC_SEPARATED;
  // Sub-byte grey and palette files keep 1 or 4 bits per pixel, while white_alpha16 becomes 24
  // bits because its alpha is laid on white.
  const Case cases[] = {
      {"white1", kWhite, 1, 1, COMPRESSION_NONE, 1},
      {"white1_fax3", kWhite, 1, 1, COMPRESSION_CCITTFAX3, 1},
      {"white4", kWhite, 4, 1, COMPRESSION_NONE, 4},
      {"white8", kWhite, 8, 1},
      {"black1_packbits", kBlack, 1, 1, COMPRESSION_PACKBITS, 1},
      {"black2", kBlack, 2, 1, COMPRESSION_NONE, 4},
      {"black4", kBlack, 4, 1, COMPRESSION_NONE, 4},
      {"black8_lzw", kBlack, 8, 1, COMPRESSION_LZW},
      {"black8_separate", kBlack, 8, 1, COMPRESSION_NONE, 8, true, false, PLANARCONFIG_SEPARATE},
      {"black16", kBlack, 16, 1},
      {"black16_big_endian", kBlack, 16, 1, COMPRESSION_NONE, 8, true, true},
      {"grey_alpha8", kBlack, 8, 2},
      {"white_alpha16", kWhite, 16, 2, COMPRESSION_NONE, 24},
      {"palette1", kPalette, 1, 1, COMPRESSION_NONE, 1},
      {"palette2", kPalette, 2, 1, COMPRESSION_NONE, 4},
      {"palette4", kPalette, 4, 1, COMPRESSION_NONE, 4},
      {"palette8_wide_map", kPalette, 8, 1, COMPRESSION_DEFLATE},
      {"palette8_narrow_map", kPalette, 8, 1, COMPRESSION_NONE, 8, false},
      {"rgb8", kRgb, 8, 3, COMPRESSION_NONE, 24},
      {"rgb8_lzw_predictor", kRgb, 8, 3, COMPRESSION_LZW, 24, true, false, PLANARCONFIG_CONTIG,
       PREDICTOR_HORIZONTAL},
      {"rgba8", kRgb, 8, 4, COMPRESSION_PACKBITS, 24},
      {"rgb16", kRgb, 16, 3, COMPRESSION_NONE, 24},
      {"rgb16_big_endian", kRgb, 16, 3, COMPRESSION_NONE, 24, true, true},
      {"cmyk8", kCmyk, 8, 4, COMPRESSION_NONE, 24},
      {"cmyk16", kCmyk, 16, 4, COMPRESSION_LZW, 24},
  };
  constexpr uint32_t kWidth = 7, kHeight = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example 15 for 4-bit samples and 65535 for 16-bit ones.
    const int max = (1 << c.bits) - 1;
    TiffPlan plan;
    plan.width = kWidth;
    plan.height = kHeight;
    plan.bits = c.bits;
    plan.samples = c.samples;
    plan.photometric = c.photometric;
    plan.compression = c.compression;
    plan.predictor = c.predictor;
    plan.planar = c.planar;
    plan.big_endian = c.big_endian;
    plan.rows_per_strip = 2;
    plan.sample = [max](int x, int y, int s) { return Pattern(x, y, s, max); };
    if (c.photometric == kPalette) plan.colour_map = ColourMap(c.bits, c.wide_map);

    // 8 bits of sample s of pixel (x, y).
    const auto byte = [&](int x, int y, int s) {
      const int v = Pattern(x, y, s, max);
      // 16-bit samples keep their high byte; smaller ones are scaled, so a 4-bit 5 gives 255 * 5 /
      // 15 = 85.
      return c.bits == 16 ? v >> 8 : 255 * v / max;
    };
    // Alpha, the sample after the colours, is laid on white.
    const int colours = c.photometric == kRgb ? 3 : c.photometric == kCmyk ? 4 : 1;
    const auto on_white = [&](int x, int y, uint32_t rgb) {
      // Alpha applies only when samples outnumber colour samples; palette files are passed through
      // unchanged.
      if (c.samples <= colours || c.photometric == kPalette) return rgb;
      const int a = byte(x, y, colours);
      // Blends with rounding: alpha 255 keeps v, alpha 0 gives 255, and v = 0 with alpha 128 gives
      // (0 + 32385 + 127) / 255 = 127.
      const auto lay = [a](uint32_t v) { return (int(v & 255) * a + 255 * (255 - a) + 127) / 255; };
      return Rgb(lay(rgb >> 16), lay(rgb >> 8), lay(rgb));
    };
    const auto opaque = [&](int x, int y) -> uint32_t {
      switch (c.photometric) {
        case kPalette: {
          const size_t i = size_t(Pattern(x, y, 0, max)), n = size_t(max) + 1;
          // Wide entries are scaled so 65535 becomes 255; narrow entries are already bytes.
          const auto v = [&](uint16_t m) { return c.wide_map ? m * 255 / 65535 : m; };
          return Rgb(v(plan.colour_map[i]), v(plan.colour_map[n + i]),
                     v(plan.colour_map[2 * n + i]));
        }
        case kRgb:
          return Rgb(byte(x, y, 0), byte(x, y, 1), byte(x, y, 2));
        case kCmyk: {
          // k is what the black ink leaves; each channel is (255 - ink) * k / 255, so no ink at
          // all gives white.
          const int k = 255 - byte(x, y, 3);
          return Rgb((255 - byte(x, y, 0)) * k / 255, (255 - byte(x, y, 1)) * k / 255,
                     (255 - byte(x, y, 2)) * k / 255);
        }
        default: {
          // MINISWHITE reads low values as light, so its byte is inverted.
          const int v = c.photometric == kWhite ? 255 - byte(x, y, 0) : byte(x, y, 0);
          return Rgb(v, v, v);
        }
      }
    };
    const auto expected = [&](int x, int y) { return on_white(x, y, opaque(x, y)); };

    const std::vector<uint8_t> file = EncodeTiff(plan);
    Image image = Decode(file);
    ASSERT_TRUE(image);
    ASSERT_TRUE(ImagePixelsInBlock(image));
    EXPECT_EQ(ImageBitCount(image), c.image_bits);
    const uint8_t* h = image.header();
    EXPECT_EQ(LoadLE32(h + dib::kXPels), 2834u);
    EXPECT_EQ(LoadLE32(h + dib::kYPels), 2834u);
    EXPECT_EQ(LoadLE32(h + dib::kImageSize), kWidth * c.image_bits * kHeight / 8);
    Image wide = Widened(std::move(image));
    ASSERT_TRUE(wide);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        EXPECT_EQ(PixelAt(wide, int(x), int(y)), expected(int(x), int(y)))
            << "pixel " << x << "," << y;
  }
}

TEST(Tiff, GreyTablesRunTheRightWay) {
  TiffPlan plan;
  plan.width = 2;
  plan.photometric = PHOTOMETRIC_MINISWHITE;
  // An 8-bit MINISWHITE picture whose two pixels use samples 0 and 255.
  plan.sample = [](int x, int, int) { return x == 0 ? 0 : 255; };
  Image image = Decode(EncodeTiff(plan));
  ASSERT_TRUE(image);
  const uint8_t* table = ImageColorTable(image);
  // Entries are four bytes each; in MINISWHITE, entry 0 is white and entry 255 is black.
  EXPECT_EQ(std::vector<uint8_t>(table, table + 4), (std::vector<uint8_t>{255, 255, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(table + 4 * 255, table + 4 * 256),
            (std::vector<uint8_t>{0, 0, 0, 0}));

  plan.photometric = PHOTOMETRIC_MINISBLACK;
  plan.bits = 4;
  image = Decode(EncodeTiff(plan));
  ASSERT_TRUE(image);
  table = ImageColorTable(image);
  // 4-bit grey levels are scaled to bytes, so level 1 gives 255 / 15 = 17 and level 15 gives 255.
  EXPECT_EQ(table[4 * 1], 17);
  EXPECT_EQ(table[4 * 15], 255);
}

TEST(Tiff, CmykInksGiveTheirColours) {
  TiffPlan plan;
  plan.width = 5;
  plan.samples = 4;
  plan.photometric = PHOTOMETRIC_SEPARATED;
  // Each row holds the cyan, magenta, yellow and black inks of one pixel.
  const int inks[5][4] = {
      {0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 255}, {128, 0, 0, 0}, {0, 0, 0, 128}};
  plan.sample = [&inks](int x, int, int s) { return inks[x][s]; };
  Image image = Decode(EncodeTiff(plan));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFu);
  // Full magenta removes all green and leaves 0xFF00FF.
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF00FFu);
  EXPECT_EQ(PixelAt(image, 2, 0), 0x000000u);
  // Half cyan leaves red at (255 - 128) * 255 / 255 = 127.
  EXPECT_EQ(PixelAt(image, 3, 0), Rgb(127, 255, 255));
  // Black 128 leaves k = 127, so each channel is 255 * 127 / 255 = 127.
  EXPECT_EQ(PixelAt(image, 4, 0), Rgb(127, 127, 127));
}

// Files the decoder cannot convert faithfully are refused, not turned into garbage rows.
TEST(Tiff, UnconvertibleFilesAreRefused) {
  struct Refused {
    const char* name;
    std::function<void(TiffPlan&)> change;
    // Changes made on the written bytes, for files the library is not asked to write directly.
    std::function<void(std::vector<uint8_t>&)> patch = nullptr;
  };
  const Refused cases[] = {
      {"JPEG compression", [](TiffPlan&) {},
       [](std::vector<uint8_t>& f) { PatchTag(f, TIFFTAG_COMPRESSION, COMPRESSION_JPEG); }},
      {"CIE Lab",
       [](TiffPlan& s) {
         s.photometric = PHOTOMETRIC_CIELAB;
         s.samples = 3;
       }},
      {"16-bit palette",
       [](TiffPlan& s) {
         s.photometric = PHOTOMETRIC_PALETTE;
         s.bits = 16;
         s.colour_map = ColourMap(16, true);
       }},
      {"float samples",
       [](TiffPlan& s) {
         s.bits = 32;
         s.format = SAMPLEFORMAT_IEEEFP;
       }},
      {"width beyond 65535", [](TiffPlan&) {},
       [](std::vector<uint8_t>& f) { PatchTag(f, TIFFTAG_IMAGEWIDTH, 70000); }},
      {"65535 x 65535 RGB", [](TiffPlan& s) { s.photometric = PHOTOMETRIC_RGB, s.samples = 3; },
       [](std::vector<uint8_t>& f) {
         PatchTag(f, TIFFTAG_IMAGEWIDTH, 65535);
         PatchTag(f, TIFFTAG_IMAGELENGTH, 65535);
         PatchTag(f, TIFFTAG_ROWSPERSTRIP, 65535);
       }},
  };
  for (const Refused& r : cases) {
    SCOPED_TRACE(r.name);
    TiffPlan plan;
    plan.width = 3;
    plan.height = 2;
    // Every case starts from a 3 x 2 8-bit grey plan, and its change is applied on top.
    plan.sample = [](int x, int, int) { return x; };
    r.change(plan);
    std::vector<uint8_t> file = EncodeTiff(plan);
    // Makes sure the write succeeded, so an empty result can only come from the decoder.
    ASSERT_FALSE(file.empty());
    if (r.patch) r.patch(file);
    EXPECT_FALSE(Decode(file));
  }
}

// Every cut of a file, and a strip that runs past the end, are refused.
TEST(Tiff, DamagedFilesAreRefused) {
  TiffPlan plan;
  plan.width = 4;
  plan.height = 3;
  plan.rows_per_strip = 1;
  plan.photometric = PHOTOMETRIC_RGB;
  plan.samples = 3;
  plan.compression = COMPRESSION_LZW;
  plan.sample = [](int x, int y, int s) { return Pattern(x, y, s, 255); };
  const std::vector<uint8_t> file = EncodeTiff(plan);
  ASSERT_TRUE(Decode(file));
  // Tries every prefix, from no bytes up to one byte short of the whole file.
  for (size_t size = 0; size < file.size(); ++size) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(Decode(cut)) << size << " of " << file.size() << " bytes";
  }

  TiffPlan one_strip;
  one_strip.width = 16;
  one_strip.height = 4;
  std::vector<uint8_t> overrun = EncodeTiff(one_strip);
  ASSERT_TRUE(Decode(overrun));
  // The single strip is 16 x 4 = 64 bytes of 8-bit grey, so starting 10 bytes before the end runs
  // it past the file.
  PatchTag(overrun, TIFFTAG_STRIPOFFSETS, uint32_t(overrun.size() - 10));
  EXPECT_FALSE(Decode(overrun));

  // A little-endian header pointing to a directory at offset 8 that has zero entries.
  const std::vector<uint8_t> not_tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  EXPECT_FALSE(Decode(not_tiff));
  // A GIF signature rather than a TIFF byte-order mark.
  EXPECT_FALSE(Decode({'G', 'I', 'F', '8', '9', 'a', 0, 0}));
  EXPECT_FALSE(DecodeTiff(nullptr, 0));
}

TEST(Tiff, LoadReadsTheFile) {
  test::TempDir dir;
  TiffPlan plan;
  plan.photometric = PHOTOMETRIC_RGB;
  plan.samples = 3;
  // The single pixel's samples are 10, 20 and 30, read back as red, green and blue.
  plan.sample = [](int, int, int s) { return 10 * (s + 1); };
  dir.Write("left.tif", EncodeTiff(plan));
  Image image = LoadTiff(dir.File("left.tif"));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelAt(image, 0, 0), Rgb(10, 20, 30));
  // Loading a file that does not exist gives an empty image.
  EXPECT_FALSE(LoadTiff(dir.File("missing.tif")));
}

}  // namespace
}  // namespace tavora
