// CMYK and YCCK JPEG pictures against the inks they were made from, and against the same
// separation saved as TIFF.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "image/jpeg_decoder.h"
#include "image/tiff_decoder.h"
#include "jpeg_encode.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::EncodeJpeg;
using test::JpegOptions;
using test::PixelAt;

struct Inks {
  int c, m, y, k;
};

// One flat patch per block of 8 x 8 pixels, so the lossy steps keep each patch's inks.
constexpr int kPatch = 8;
constexpr int kAcross = 4;
constexpr Inks kPatches[] = {
    {0, 0, 0, 0},          // paper
    {0, 0, 0, 255},        // full black ink
    {255, 255, 255, 255},  // every ink
    {255, 255, 255, 0},    // black from the colours alone
    {255, 0, 0, 0},       {0, 255, 0, 0},    {0, 0, 255, 0},      {0, 0, 0, 128},
    {128, 64, 32, 0},     {32, 200, 96, 64}, {10, 240, 128, 192}, {200, 100, 50, 25},
};
constexpr int kPatchCount = int(std::size(kPatches));
constexpr int kWidth = kAcross * kPatch;
constexpr int kHeight = (kPatchCount + kAcross - 1) / kAcross * kPatch;
// Quality 100 with flat blocks leaves only the rounding of the colour transforms.
constexpr int kTolerance = 3;
constexpr int kFull = 255;

// The modulo only matters if the grid had more cells than patches; with 12 patches in 3 rows of 4,
// the index runs 0 to 11 (x = 9, y = 17 gives 2 * 4 + 1 = 9).
const Inks& InksAt(int x, int y) {
  return kPatches[(y / kPatch * kAcross + x / kPatch) % kPatchCount];
}

// Paper left under an ink times paper left under black.
uint32_t ExpectedRgb(const Inks& i) {
  // Each channel keeps the paper left by its own ink, scaled by what black leaves, e.g. ink 128
  // with black 64 gives 127 * 191 / 255 = 95.
  auto channel = [&i](int ink) { return uint32_t((kFull - ink) * (kFull - i.k) / kFull); };
  // Packed as 0xRRGGBB with nothing above bit 23, matching the three bytes Near compares.
  return channel(i.c) << 16 | channel(i.m) << 8 | channel(i.y);
}

// Compares only the low three bytes, so whatever a decoder puts in the top byte is ignored; each
// channel may differ by at most kTolerance.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kTolerance) return false;
  return true;
}

// The separation as an uncompressed 8-bit TIFF with contiguous inks (0 is no ink).
std::vector<uint8_t> EncodeTiffSeparation() {
  // The directory lives until return, so the file is read back before it is removed.
  test::TempDir dir;
  const std::string path = dir.File("separation.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_TRUE(tif);
  // On failure the bytes are empty and the caller's ASSERT_TRUE on the decoded TIFF stops the
  // test.
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
  TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  // The whole picture is a single strip, written one scanline at a time below.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
  std::vector<uint8_t> row(size_t(kWidth) * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Inks& i = InksAt(x, y);
      const uint8_t pixel[4] = {uint8_t(i.c), uint8_t(i.m), uint8_t(i.y), uint8_t(i.k)};
      std::copy(pixel, pixel + 4, row.begin() + 4 * x);
    }
    // TIFFWriteScanline returns 1 on success.
    EXPECT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
  }
  // Closing first flushes the file so the bytes read next are complete.
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct CmykCase {
  const char* name;
  // Also picks the inversion the test applies to the inks before encoding.
  bool adobe;  // an Adobe segment, inks stored inverted as Photoshop does
  bool ycck;
};

// gtest uses this to name the case in failure output instead of dumping its bytes.
void PrintTo(const CmykCase& c, std::ostream* out) {
  *out << c.name;
}

class JpegCmyk : public ::testing::TestWithParam<CmykCase> {};

TEST_P(JpegCmyk, ShowsTheInksAsTheirTiffDoes) {
  const CmykCase& c = GetParam();
  JpegOptions options;
  // CMYK carries no JFIF segment, so that is switched off.
  options.space = JCS_CMYK;
  options.jfif = false;
  options.adobe_marker = c.adobe;
  options.ycck = c.ycck;
  // Sampling factors of 1 keep every component at full size, so each 8-pixel patch stays inside
  // one block of each component.
  options.luma_h = options.luma_v = 1;
  // With an Adobe segment the stored byte is the inverse, so 0 ink becomes 255; the decoder is
  // expected to undo this.
  const auto stored = [&c](int ink) { return uint32_t(c.adobe ? kFull - ink : ink); };
  const auto jpeg = EncodeJpeg(kWidth, kHeight, options, [&](int x, int y) {
    const Inks& i = InksAt(x, y);
    // The callback packs C, M, Y and K from the highest byte to the lowest.
    return stored(i.c) << 24 | stored(i.m) << 16 | stored(i.y) << 8 | stored(i.k);
  });
  PictureState picture;
  const Image image = DecodeJpeg(jpeg.data(), jpeg.size(), picture);
  ASSERT_TRUE(image);
  ASSERT_EQ(ImageWidth(image), kWidth);
  ASSERT_EQ(ImageHeight(image), kHeight);
  const auto tiff_bytes = EncodeTiffSeparation();
  const Image tiff = DecodeTiff(tiff_bytes.data(), tiff_bytes.size());
  ASSERT_TRUE(tiff);

  // Each pixel must match both the computed colour and the TIFF of the same inks, so the JPEG and
  // TIFF paths are held to one rendering; ASSERT stops at the first mismatch.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t got = PixelAt(image, x, y);
      ASSERT_TRUE(Near(got, ExpectedRgb(InksAt(x, y))))
          << std::hex << got << " for " << ExpectedRgb(InksAt(x, y)) << std::dec << " at " << x
          << "," << y;
      ASSERT_TRUE(Near(got, PixelAt(tiff, x, y)))
          << std::hex << got << " TIFF " << PixelAt(tiff, x, y) << std::dec << " at " << x << ","
          << y;
    }
  }
}

// The third argument names each instance by its case name.
INSTANTIATE_TEST_SUITE_P(Kinds, JpegCmyk,
                         ::testing::Values(CmykCase{"PlainCmyk", false, false},
                                           CmykCase{"AdobeCmyk", true, false},
                                           CmykCase{"AdobeYcck", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavora
