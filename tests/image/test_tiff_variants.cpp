// TIFF files outside the plain strip-by-strip layouts: other codecs, tiles, separate planes,
// YCbCr, packed samples and alpha. Each is written by libtiff from known pixels and must come out
// as those pixels, laid on white where they are transparent.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

constexpr uint32_t kWidth = 37, kHeight = 21;  // neither a whole number of tiles nor of strips
constexpr uint32_t kTile = 16;

struct Variant {
  const char* name;
  uint16_t photometric = PHOTOMETRIC_RGB, samples = 3, bits = 8;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t extra = EXTRASAMPLE_UNSPECIFIED;  // what any sample after the colours holds
  bool tiled = false;
  bool smooth = false;  // a gentle ramp a lossy codec keeps close
  int tolerance = 0;
  int image_bits = 24;
  uint32_t rows_per_strip = 0;  // 0: 2, or 16 for JPEG
};

int ColourSamples(uint16_t photometric) {
  return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
}

// Sample c of pixel (x, y) in 0..2^bits-1, before any multiplying by alpha.
int SourceSample(const Variant& v, int x, int y, int c) {
  const int max = (1 << v.bits) - 1;
  if (v.smooth) return (25 + 3 * x + 2 * y + 35 * c) * max / 255;
  return int((uint32_t(x) * 40503u + uint32_t(y) * 7919u + uint32_t(c) * 9973u + 777u) %
             uint32_t(max + 1));
}

// Sample c as the file holds it: colours carry their alpha already when it is associated.
int StoredSample(const Variant& v, int x, int y, int c) {
  const int colours = ColourSamples(v.photometric);
  const int s = SourceSample(v, x, y, c);
  if (v.extra != EXTRASAMPLE_ASSOCALPHA || c >= colours) return s;
  const int max = (1 << v.bits) - 1;
  return (s * SourceSample(v, x, y, colours) + max / 2) / max;
}

// The samples of planes [first, first + count) of the block of w x h pixels at (x0, y0), packed
// as the library takes them. Pixels beyond the picture repeat its edge, so that a lossy codec
// sees no false edge there.
std::vector<uint8_t> PackBlock(const Variant& v, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                               int first, int count) {
  test::SamplePacker packer(v.bits);
  for (uint32_t y = y0; y < y0 + h; ++y) {
    for (uint32_t x = x0; x < x0 + w; ++x)
      for (int c = first; c < first + count; ++c)
        packer.Add(StoredSample(v, int(std::min(x, kWidth - 1)), int(std::min(y, kHeight - 1)), c));
    packer.EndRow();
  }
  return std::move(packer.bytes());
}

bool Lossy(const Variant& v) {
  return v.compression == COMPRESSION_JPEG;
}

std::vector<uint8_t> WriteTiff(const Variant& v) {
  test::TempDir dir;
  const std::string path = dir.File("variant.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_TRUE(tif);
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, v.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, v.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, v.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, v.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, v.planar);
  if (Lossy(v)) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
  // The library turns the red, green and blue it is given into YCbCr itself.
  if (v.photometric == PHOTOMETRIC_YCBCR)
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  const int colours = ColourSamples(v.photometric);
  if (v.samples > colours) {
    std::vector<uint16_t> extra(size_t(v.samples - colours), v.extra);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
  }
  const bool separate = v.planar == PLANARCONFIG_SEPARATE;
  const int planes = separate ? v.samples : 1, per_plane = separate ? 1 : v.samples;
  if (v.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
    for (int plane = 0; plane < planes; ++plane)
      for (uint32_t y = 0; y < kHeight; y += kTile)
        for (uint32_t x = 0; x < kWidth; x += kTile) {
          std::vector<uint8_t> tile =
              PackBlock(v, x, y, kTile, kTile, separate ? plane : 0, per_plane);
          EXPECT_GE(TIFFWriteTile(tif, tile.data(), x, y, 0, uint16_t(plane)), 0);
        }
  } else {
    // JPEG strips hold whole blocks of 16 rows; the last one is short either way.
    const uint32_t per_strip = v.rows_per_strip ? v.rows_per_strip : Lossy(v) ? 16 : 2;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, per_strip);
    const uint32_t strips = (kHeight + per_strip - 1) / per_strip;
    for (int plane = 0; plane < planes; ++plane)
      for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t rows = std::min(per_strip, kHeight - s * per_strip);
        std::vector<uint8_t> strip =
            PackBlock(v, 0, s * per_strip, kWidth, rows, separate ? plane : 0, per_plane);
        EXPECT_GE(TIFFWriteEncodedStrip(tif, uint32_t(plane) * strips + s, strip.data(),
                                        tmsize_t(strip.size())),
                  0);
      }
  }
  return test::CloseTiffAndRead(tif, path);
}

// A channel of straight colour c (8 bits) at alpha a over white, rounded.
int OverWhite(int c, int a) {
  return (c * a + 255 * (255 - a) + 127) / 255;
}

// What pixel (x, y) should look like, as 0xRRGGBB, worked out from the source samples.
uint32_t Expected(const Variant& v, int x, int y) {
  const int max = (1 << v.bits) - 1;
  const auto byte = [&](int c) { return (SourceSample(v, x, y, c) * 255 + max / 2) / max; };
  const int colours = ColourSamples(v.photometric);
  int rgb[3];
  for (int c = 0; c < 3; ++c) rgb[c] = byte(colours == 3 ? c : 0);
  if (v.photometric == PHOTOMETRIC_MINISWHITE)
    std::for_each(rgb, rgb + 3, [](int& c) { c = 255 - c; });
  if (v.samples > colours && v.extra != EXTRASAMPLE_UNSPECIFIED)
    for (int& c : rgb) c = OverWhite(c, byte(colours));
  return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
}

int Channel(uint32_t rgb, int shift) {
  return int((rgb >> shift) & 0xFF);
}

TEST(TiffVariants, EachComesOutAsItsSourcePixels) {
  constexpr uint16_t kRgb = PHOTOMETRIC_RGB, kBlack = PHOTOMETRIC_MINISBLACK,
                     kWhite = PHOTOMETRIC_MINISWHITE, kSeparate = PLANARCONFIG_SEPARATE,
                     kContig = PLANARCONFIG_CONTIG, kNone = COMPRESSION_NONE,
                     kStraight = EXTRASAMPLE_UNASSALPHA, kAssociated = EXTRASAMPLE_ASSOCALPHA,
                     kOther = EXTRASAMPLE_UNSPECIFIED;
  // Rounding of 16-bit samples and of alpha differs by at most one between the two readers.
  const Variant variants[] = {
      {"deflate_code_8_rgb", kRgb, 3, 8, COMPRESSION_ADOBE_DEFLATE},
      {"deflate_code_8_grey", kBlack, 1, 8, COMPRESSION_ADOBE_DEFLATE, kContig, kOther, false,
       false, 0, 8},
      {"g4_fax", kWhite, 1, 1, COMPRESSION_CCITTFAX4, kContig, kOther, false, false, 0, 1},
      {"jpeg_rgb", kRgb, 3, 8, COMPRESSION_JPEG, kContig, kOther, false, true, 6},
      {"jpeg_grey_tiled", kBlack, 1, 8, COMPRESSION_JPEG, kContig, kOther, true, true, 6, 8},
      {"ycbcr_jpeg", PHOTOMETRIC_YCBCR, 3, 8, COMPRESSION_JPEG, kContig, kOther, false, true, 8},
      {"ycbcr_jpeg_tiled", PHOTOMETRIC_YCBCR, 3, 8, COMPRESSION_JPEG, kContig, kOther, true, true,
       8},
      {"tiled_rgb", kRgb, 3, 8, kNone, kContig, kOther, true},
      {"tiled_grey_lzw", kBlack, 1, 8, COMPRESSION_LZW, kContig, kOther, true, false, 0, 8},
      {"tiled_white_1_bit", kWhite, 1, 1, kNone, kContig, kOther, true, false, 0, 1},
      {"planar_rgb", kRgb, 3, 8, kNone, kSeparate},
      {"planar_rgb_16_deflate", kRgb, 3, 16, COMPRESSION_ADOBE_DEFLATE, kSeparate, kOther, false,
       false, 1},
      {"tiled_rgb_16", kRgb, 3, 16, kNone, kContig, kOther, true, false, 1},
      {"rgb_4_bit", kRgb, 3, 4, COMPRESSION_PACKBITS},
      {"rgb_2_bit", kRgb, 3, 2},
      {"grey_alpha_4_bit", kBlack, 2, 4, kNone, kContig, kStraight},
      {"rgba_straight", kRgb, 4, 8, COMPRESSION_LZW, kContig, kStraight},
      {"rgba_associated", kRgb, 4, 8, kNone, kContig, kAssociated, false, false, 1},
      {"rgba_16_straight", kRgb, 4, 16, kNone, kContig, kStraight, false, false, 1},
      {"rgba_straight_planar", kRgb, 4, 8, kNone, kSeparate, kStraight, false, false, 1},
      {"rgba_associated_tiled", kRgb, 4, 8, kNone, kContig, kAssociated, true, false, 1},
      {"rgba_associated_planar_tiled", kRgb, 4, 8, kNone, kSeparate, kAssociated, true, false, 1},
      {"grey_alpha_straight", kBlack, 2, 8, kNone, kContig, kStraight, false, false, 0, 8},
      {"white_alpha_straight", kWhite, 2, 8, kNone, kContig, kStraight, false, false, 0, 8},
      {"grey_alpha_16_straight", kBlack, 2, 16, kNone, kContig, kStraight, false, false, 1},
      {"grey_alpha_straight_tiled", kBlack, 2, 8, kNone, kContig, kStraight, true, false, 0, 8},
      {"grey_alpha_associated_tiled", kBlack, 2, 8, kNone, kContig, kAssociated, true, false, 1, 8},
      {"grey_alpha_straight_planar", kBlack, 2, 8, kNone, kSeparate, kStraight, false, false, 1},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Image image = Decode(WriteTiff(v));
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageBitCount(image), v.image_bits);
    EXPECT_EQ(LoadLE32(image.header() + dib::kXPels), 2834u);
    EXPECT_EQ(LoadLE32(image.header() + dib::kImageSize), kWidth * v.image_bits * kHeight / 8);
    if (ImageBitCount(image) != 24) image = ImageTo24Bit(nullptr, image);
    ASSERT_TRUE(image);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t got = PixelAt(image, int(x), int(y)), want = Expected(v, int(x), int(y));
        for (int shift : {0, 8, 16}) {
          const int error = std::abs(Channel(got, shift) - Channel(want, shift));
          if (error > v.tolerance)
            ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not "
                          << want;
        }
      }
    if (HasFailure()) return;  // one broken variant, not hundreds of pixels per variant
  }
}

// The same picture through the row conversions and through the RGBA reading agrees.
TEST(TiffVariants, InterleavedAndPlanarAgree) {
  Variant interleaved{"rgba_interleaved",  PHOTOMETRIC_RGB,       4, 8, COMPRESSION_LZW,
                      PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA};
  Variant planar = interleaved;
  planar.planar = PLANARCONFIG_SEPARATE;
  Image a = Decode(WriteTiff(interleaved)), b = Decode(WriteTiff(planar));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(Channel(PixelAt(a, int(x), int(y)), shift) -
                           Channel(PixelAt(b, int(x), int(y)), shift)),
                  1)
            << x << "," << y;
}

// A damaged file the RGBA reading takes is refused rather than shown in part, and a picture whose
// raster would pass 1 GiB or whose side passes 65535 is refused.
TEST(TiffVariants, DamagedOrHugeFilesAreRefused) {
  Variant v{"planar", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_SEPARATE};
  v.rows_per_strip = kHeight;  // one strip a plane, whatever the height is patched to
  const std::vector<uint8_t> file = WriteTiff(v);
  ASSERT_TRUE(Decode(file));
  for (size_t size = 0; size < file.size(); size += 7) {
    const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(Decode(cut)) << size << " of " << file.size() << " bytes";
  }
  // The library writes the pixels first: spoil the start of the first compressed plane.
  std::vector<uint8_t> spoilt = file;
  std::fill(spoilt.begin() + 8, spoilt.begin() + 40, uint8_t(0xFF));
  EXPECT_FALSE(Decode(spoilt));

  for (const auto& [width, height] : {std::pair{16384u, 16385u}, std::pair{65535u, 65535u},
                                      std::pair{70000u, 16u}, std::pair{16u, 0u}}) {
    std::vector<uint8_t> huge = file;
    PatchTag(huge, TIFFTAG_IMAGEWIDTH, width);
    PatchTag(huge, TIFFTAG_IMAGELENGTH, height);
    PatchTag(huge, TIFFTAG_ROWSPERSTRIP, std::max(height, 1u));
    EXPECT_FALSE(Decode(huge)) << width << " x " << height;
  }
}

}  // namespace
}  // namespace tavora
