// Pictures whose headers claim more pixels than may be opened are refused before anything is
// allocated for them, and the user is told the size they claimed.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/decode_cancel.h"
#include "image/file_bytes.h"
#include "image/image.h"
#include "image/jpeg_decoder.h"
#include "image/picture_limits.h"
#include "image/picture_loader.h"
#include "jpeg_encode.h"
#include "png_test_support.h"
#include "test_support.h"
#include "tiff_test_support.h"

namespace tavora {
namespace {

using test::EncodeJpeg;
using test::JpegOptions;

// Side of the square claims for most formats: 37000 x 37000 is 1,369,000,000 pixels, over five
// times kNormalLimit and above the 500,000,000 ceiling the last test checks the default against.
constexpr int kHuge = 37000;
// Side used for the JPEG and MPO claims: 23000 x 23000 is 529,000,000 pixels, still over
// kNormalLimit and small enough for the 16-bit sides of a JPEG frame header.
constexpr int kLarge = 23000;
// A limit such as a machine with a few gigabytes free would have.
constexpr uint64_t kNormalLimit = 250 * 1000 * 1000;
// A refusal that decoded even part of a picture this size would take far longer than this bound.
constexpr auto kSlowest = std::chrono::seconds(2);
// Allowed rise of the peak resident size during one refusal, in KiB (100 MiB), far below the
// hundreds of megabytes a claimed picture would fill.
constexpr long kMaxGrowthKib = 100 * 1024;

// JPEG segment lengths and frame sizes are big-endian, read and written by these helpers.
uint16_t LoadBE16(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}
void StoreBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
}
// High half first, so 0x01020304 is stored as bytes 01 02 03 04, the order PNG header fields use.
void StoreBE32(uint8_t* p, uint32_t v) {
  StoreBE16(p, uint16_t(v >> 16));
  StoreBE16(p + 2, uint16_t(v));
}

// Colour 0xRRGGBB from the coordinates, so neighbouring pixels differ and the encoders have real
// detail to code; e.g. Busy(5, 7): red (185 + 77) & 0xFF = 6, green 35, blue 26, giving 0x06231A.
uint32_t Busy(int x, int y) {
  return uint32_t((x * 37 + y * 11) & 0xFF) << 16 | uint32_t((x * y) & 0xFF) << 8 |
         uint32_t((x + 3 * y) & 0xFF);
}

// Rewrites the sides of the first frame header of a JPEG.
void PatchJpegSize(std::vector<uint8_t>& jpeg, int width, int height) {
  // Starts after the two-byte start-of-image marker; each segment is 0xFF, a marker byte and a
  // big-endian length that counts itself but not the marker, hence the step of 2 + length, and i +
  // 9 keeps bytes up to i + 8 in range.
  for (size_t i = 2; i + 9 < jpeg.size();) {
    ASSERT_EQ(jpeg[i], 0xFF) << "marker expected at " << i;
    const uint8_t marker = jpeg[i + 1];
    // Markers C0 to C2 are the baseline, extended and progressive frame headers; after marker (2),
    // length (2) and precision (1) come height at offset 5 and width at 7.
    if (marker >= 0xC0 && marker <= 0xC2) {
      StoreBE16(&jpeg[i + 5], uint16_t(height));
      StoreBE16(&jpeg[i + 7], uint16_t(width));
      return;
    }
    i += 2 + LoadBE16(&jpeg[i + 2]);
  }
  // Reached only when the walk runs off the data without meeting a frame header.
  FAIL() << "no frame header";
}

// The 16 x 16 picture is really encoded; only its frame header then claims width x height, so the
// decoder meets a valid header with far too few bytes behind it.
std::vector<uint8_t> Jpeg(bool progressive, int width, int height) {
  JpegOptions options;
  options.progressive = progressive;
  options.quality = 90;
  std::vector<uint8_t> jpeg = EncodeJpeg(16, 16, options, Busy);
  PatchJpegSize(jpeg, width, height);
  return jpeg;
}

// APP2 payload: the identifier with its terminating zero, then a big-endian ('MM') TIFF-style
// header whose value 42 is followed by a first directory offset of 8, with no directory after it.
std::vector<uint8_t> MpfHeader() {
  return {'M', 'P', 'F', 0, 'M', 'M', 0, '*', 0, 0, 0, 8};
}

// Two camera pictures, each with its multi-picture segment, both claiming the given size.
std::vector<uint8_t> Mpo(int width, int height) {
  JpegOptions options;
  options.jfif = false;
  options.quality = 90;
  const std::vector<uint8_t> mpf = MpfHeader();
  // Both streams carry the segment as APP2; the second is then appended right after the first, the
  // form SplitMpo is given in the test.
  options.markers.push_back({JPEG_APP0 + 2, std::string(mpf.begin(), mpf.end())});
  std::vector<uint8_t> first = EncodeJpeg(16, 16, options, Busy);
  std::vector<uint8_t> second = EncodeJpeg(16, 16, options, Busy);
  PatchJpegSize(first, width, height);
  PatchJpegSize(second, width, height);
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A 16 x 16 colour PNG whose header (and its checksum) is rewritten to the given size.
std::vector<uint8_t> Png(int width, int height) {
  std::vector<uint8_t> out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, test::WriteError, nullptr);
  png_infop info = png_create_info_struct(png);
  // Any libpng error during the write comes back here; an empty vector then stops the test at
  // ASSERT_FALSE(bytes.empty()).
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write";
    return {};
  }
  png_set_write_fn(png, &out, test::WriteToVector, test::FlushNothing);
  png_set_IHDR(png, info, 16, 16, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One mid-grey row of 16 RGB pixels, 48 bytes, written 16 times.
  std::vector<uint8_t> row(3 * 16, 0x80);
  for (int y = 0; y < 16; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Signature (8), length (4), "IHDR" (4), width, height, ..., checksum of type and body.
  StoreBE32(&out[16], uint32_t(width));
  StoreBE32(&out[20], uint32_t(height));
  // The checksum covers the 4 type bytes and the 13 body bytes from offset 12, 17 bytes; left
  // stale, libpng would reject the chunk as corrupt before any size check.
  StoreBE32(&out[29], uint32_t(crc32(0, &out[12], 17)));
  return out;
}

// An image filling its screen, both of the given size, with as many bytes of codes as a real file
// that big might carry (about 85 KB for 37000 x 37000): enough codes to paint it all.
std::vector<uint8_t> Gif(int width, int height) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9',  'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0,
                              0,   255, 255, 255, 0x2C, 0,   0, 0, 0, 0, 0,    0, 0, 0, 2};
  // Offsets 6 and 8 hold the screen's sides and 24 and 26 the image's, little-endian as GIF stores
  // them.
  StoreLE16(&gif[6], uint16_t(width));
  StoreLE16(&gif[8], uint16_t(height));
  StoreLE16(&gif[24], uint16_t(width));
  StoreLE16(&gif[26], uint16_t(height));
  constexpr int kSubBlock = 255;
  // Integer division in this order; for 37000 x 37000: 1,369,000,000 / 4096 = 334228, x 2 =
  // 668456, / 8 = 83557, / 255 = 327, + 2 = 329 sub-blocks of 256 bytes, about 84 KB.
  const uint64_t sub_blocks = uint64_t(width) * uint64_t(height) / 4096 * 2 / 8 / kSubBlock + 2;
  for (uint64_t i = 0; i < sub_blocks; ++i) {
    gif.push_back(kSubBlock);
    // Varying filler bytes; k * 7 + i wraps at 256 through the cast.
    for (int k = 0; k < kSubBlock; ++k) gif.push_back(uint8_t(k * 7 + i));
  }
  // A zero-length sub-block ends the image data and 0x3B ends the file.
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

std::vector<uint8_t> Bmp24(int width, int height) {
  std::vector<uint8_t> bmp = test::EncodeBmp24(test::MakeImage(16, 16, Busy));
  // Offsets 18 and 22 are the info header's width and height; the 16 x 16 pixel bytes behind them
  // are left as they are.
  StoreLE32(&bmp[18], uint32_t(width));
  StoreLE32(&bmp[22], uint32_t(height));
  return bmp;
}

// An 8-bit run-length bitmap of a few runs.
std::vector<uint8_t> BmpRle8(int width, int height) {
  // Pixels begin after the 14-byte file header, the 40-byte info header and 256 four-byte table
  // entries: 14 + 40 + 1024 = 1078.
  constexpr uint32_t kTable = 256 * 4, kPixelsAt = 14 + 40 + kTable;
  // Two runs of 16 pixels, each closed by an end-of-line escape, then the end-of-bitmap escape:
  // two rows of data for any claimed height.
  const std::vector<uint8_t> runs = {16, 1, 0, 0, 16, 2, 0, 0, 0, 1};
  std::vector<uint8_t> bmp(kPixelsAt + runs.size());
  bmp[0] = 'B', bmp[1] = 'M';
  StoreLE32(&bmp[2], uint32_t(bmp.size()));
  StoreLE32(&bmp[10], kPixelsAt);
  StoreLE32(&bmp[14], 40);
  StoreLE32(&bmp[18], uint32_t(width));
  StoreLE32(&bmp[22], uint32_t(height));
  StoreLE16(&bmp[26], 1);
  StoreLE16(&bmp[28], 8);
  StoreLE32(&bmp[30], 1);  // BI_RLE8
  // Entry i gets value i in its first byte; the other three bytes stay zero.
  for (uint32_t i = 0; i < 256; ++i) bmp[54 + 4 * i] = uint8_t(i);
  std::copy(runs.begin(), runs.end(), bmp.begin() + kPixelsAt);
  return bmp;
}

// A Deflate TIFF of the given size in one strip per plane, of which only the first rows are
// written: 1-bit grey (read row by row) or 8-bit RGB in separate planes (read as RGBA).
std::vector<uint8_t> Tiff(bool planes, int width, int height) {
  test::TempDir dir;
  const std::string path = dir.File("claim.tif");
  // "wl" writes little-endian.
  TIFF* tif = TIFFOpen(path.c_str(), "wl");
  if (!tif) {
    ADD_FAILURE() << "libtiff could not write";
    return {};
  }
  const int samples = planes ? 3 : 1;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, planes ? 8 : 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, planes ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // One strip holds the whole claimed height, so each strip's declared size is as large as a full
  // plane.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  // Only four scanlines of zeros go into each strip; Deflate keeps them to a few bytes while the
  // header claims kHuge rows.
  const std::vector<uint8_t> rows(size_t(TIFFScanlineSize(tif)) * 4, 0);
  // Separate planes give one strip per sample, numbered 0 to 2; grey has only strip 0.
  for (int s = 0; s < samples; ++s)
    TIFFWriteEncodedStrip(tif, uint32_t(s), const_cast<uint8_t*>(rows.data()),
                          tmsize_t(rows.size()));
  return test::CloseTiffAndRead(tif, path);
}

// ru_maxrss is a peak in KiB on Linux; it never falls, so a difference shows only a new high
// reached in between.
long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One format's case: a builder for its bytes, the size its header claims, and whether it goes
// through SplitMpo instead of the loader.
struct ClaimCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  int width, height;
  bool mpo = false;
};

class HugeClaim : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(HugeClaim, IsRefusedQuicklyWithItsSizeRecorded) {
  const ClaimCase& c = GetParam();
  const std::vector<uint8_t> bytes = c.make();
  ASSERT_FALSE(bytes.empty());
  // Set after the bytes are built and undone when the scope ends, as the last test checks.
  const ScopedPixelLimitForTests limit(kNormalLimit);
  test::RecordingShell shell;
  PictureState picture;
  // Taken after the input exists, so only the refusal's own memory counts.
  const long rss_before = PeakRssKib();
  const auto start = std::chrono::steady_clock::now();
  if (c.mpo) {
    Image left, right;
    // SplitMpo gets no shell, so only its 0 result and two empty views are checked here.
    EXPECT_EQ(SplitMpo(bytes.data(), bytes.size(), picture, left, right), 0);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
  } else {
    const Image shown = LoadPictureFromMemory(&shell, bytes.data(), bytes.size(), picture);
    EXPECT_FALSE(shown);
    EXPECT_EQ(picture.load_failure, LoadFailure::kTooLarge);
    // Exactly one message box, the refusal with its size.
    EXPECT_EQ(shell.boxes.size(), 1u);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const long growth = PeakRssKib() - rss_before;
  std::printf("%s: %zu bytes refused in %.2f ms, peak memory grew %ld KiB\n", c.name, bytes.size(),
              std::chrono::duration<double, std::milli>(elapsed).count(), growth);
  // Checked on both paths, so SplitMpo must record the claimed size too.
  EXPECT_EQ(picture.refused_width, c.width);
  EXPECT_EQ(picture.refused_height, c.height);
  EXPECT_LT(elapsed, kSlowest);
  EXPECT_LT(growth, kMaxGrowthKib);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, HugeClaim,
    ::testing::Values(
        ClaimCase{"JpegBaseline", [] { return Jpeg(false, kLarge, kLarge); }, kLarge, kLarge},
        ClaimCase{"JpegProgressive", [] { return Jpeg(true, kLarge, kLarge); }, kLarge, kLarge},
        ClaimCase{"Png", [] { return Png(kHuge, kHuge); }, kHuge, kHuge},
        ClaimCase{"Gif", [] { return Gif(kHuge, kHuge); }, kHuge, kHuge},
        ClaimCase{"BmpPlain", [] { return Bmp24(kHuge, kHuge); }, kHuge, kHuge},
        ClaimCase{"BmpRle8", [] { return BmpRle8(kHuge, kHuge); }, kHuge, kHuge},
        ClaimCase{"TiffOneBitDeflate", [] { return Tiff(false, kHuge, kHuge); }, kHuge, kHuge},
        ClaimCase{"TiffSeparatePlanes", [] { return Tiff(true, kHuge, kHuge); }, kHuge, kHuge},
        ClaimCase{"MpoOfTwo", [] { return Mpo(kLarge, kLarge); }, kLarge, kLarge, true}),
    [](const ::testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

// Right at the limit a picture decodes; one row more and it is refused.
TEST(PixelLimit, DecodesUpToTheLimitAndRefusesBeyond) {
  // 4096 pixels: 64 x 64 is exactly at the limit and 64 x 65 = 4160 is one row over.
  const ScopedPixelLimitForTests limit(64 * 64);
  JpegOptions options;
  for (bool progressive : {false, true}) {
    options.progressive = progressive;
    PictureState fits, beyond;
    const std::vector<uint8_t> small = EncodeJpeg(64, 64, options, Busy);
    const std::vector<uint8_t> big = EncodeJpeg(64, 65, options, Busy);
    const Image image = DecodeJpeg(small.data(), small.size(), fits);
    ASSERT_TRUE(image) << "progressive " << progressive;
    EXPECT_EQ(ImageWidth(image), 64);
    // A picture that fits leaves refused_width at 0.
    EXPECT_EQ(fits.refused_width, 0);
    EXPECT_FALSE(DecodeJpeg(big.data(), big.size(), beyond));
    EXPECT_EQ(beyond.refused_width, 64);
    EXPECT_EQ(beyond.refused_height, 65);
  }
  PictureState picture;
  const std::vector<uint8_t> bmp = test::EncodeBmp24(test::MakeImage(64, 64, Busy));
  const Image image = LoadPictureFromMemory(nullptr, bmp.data(), bmp.size(), picture);
  // A BMP exactly at the limit loads through the loader with its pixels intact; Busy(5, 7) is
  // 0x06231A.
  EXPECT_EQ(test::PixelAt(image, 5, 7), Busy(5, 7));
  EXPECT_EQ(picture.refused_width, 0);
}

// A progressive picture far bigger than its bytes could ever fill, though within the pixel
// limit, fails at once instead of allocating its whole coefficient buffer; it is damaged, not
// too big, so no size is recorded.
TEST(PixelLimit, ProgressiveJpegItsBytesCannotFillFailsFast) {
  // 8000 x 8000 = 64,000,000 pixels is under kNormalLimit, yet only a 16 x 16 picture's bytes
  // follow the header.
  const std::vector<uint8_t> bytes = Jpeg(true, 8000, 8000);
  const ScopedPixelLimitForTests limit(kNormalLimit);
  PictureState picture;
  const long rss_before = PeakRssKib();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DecodeJpeg(bytes.data(), bytes.size(), picture));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kSlowest);
  EXPECT_LT(PeakRssKib() - rss_before, kMaxGrowthKib);
  EXPECT_EQ(picture.refused_width, 0);
}

TEST(PixelLimit, LoaderNamesTheFileAndTheSizeAndForgetsItNextTime) {
  // 2,000,000 pixels; the 4000 x 1000 PNG claims 4,000,000, and the message states the limit in
  // megapixels.
  const ScopedPixelLimitForTests limit(2 * 1000 * 1000);
  test::TempDir dir;
  const std::string name = dir.File("wide.png");
  dir.Write("wide.png", Png(4000, 1000));
  test::RecordingShell shell;
  PictureState picture;
  const Image shown = LoadPicture(&shell, name, picture);
  EXPECT_FALSE(shown);
  EXPECT_EQ(picture.load_failure, LoadFailure::kTooLarge);
  EXPECT_EQ(picture.failed_name, name);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].text,
            name +
                " claims a picture of 4000 x 1000 pixels, more than Tavora can open on this "
                "machine (at most 2 megapixels).");
  EXPECT_EQ(shell.boxes[0].caption, "Tavora");
  EXPECT_EQ(shell.boxes[0].icon, MessageIcon::kWarning);

  // A refusal left by a decoder without the picture state is not carried to the next picture.
  const std::vector<uint8_t> bmp = Bmp24(3000, 1000);
  // 3000 x 1000 = 3,000,000 pixels, also over the limit, so this refusal raises the second box and
  // records its width.
  LoadPictureFromMemory(&shell, bmp.data(), bmp.size(), picture);
  EXPECT_EQ(picture.refused_width, 3000);
  const std::vector<uint8_t> fine = test::EncodeBmp24(test::MakeImage(8, 8, Busy));
  // The fitting picture on the same state must clear the size and failure kind and raise no box,
  // so the count stays at two.
  EXPECT_TRUE(LoadPictureFromMemory(&shell, fine.data(), fine.size(), picture));
  EXPECT_EQ(picture.refused_width, 0);
  EXPECT_EQ(picture.refused_height, 0);
  EXPECT_EQ(picture.load_failure, LoadFailure::kNone);
  EXPECT_EQ(shell.boxes.size(), 2u);
}

// A decode no longer wanted gives up like a damaged file; wanted, the same bytes decode.
TEST(DecodeCancel, ADroppedDecodeGivesUpAndAWantedOneDecodes) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"progressive JPEG", Jpeg(true, 16, 16)},
      {"baseline JPEG", Jpeg(false, 16, 16)},
      {"PNG", Png(16, 16)},
      {"TIFF", Tiff(false, 16, 4)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    // Each file is tried first with the cancel flag set, then clear.
    for (const bool dropped : {true, false}) {
      const std::atomic<bool> flag{dropped};
      // The flag stays in effect until this object leaves the scope at the end of each pass.
      const ScopedDecodeCancel cancel(flag);
      PictureState picture;
      const Image image =
          LoadPictureFromMemory(nullptr, file.bytes.data(), file.bytes.size(), picture);
      EXPECT_EQ(bool(image), !dropped);
    }
  }
  // Once every scope has ended, no cancel is left pending.
  EXPECT_FALSE(DecodeCancelled());
}

TEST(PixelLimit, DefaultStaysWithinTheCeilingAndTheTestLimitIsUndone) {
  const uint64_t before = MaxPicturePixels();
  EXPECT_GT(before, 0u);
  // The default must be positive and at most 500,000,000 pixels.
  EXPECT_LE(before, uint64_t(500) * 1000 * 1000);
  {
    const ScopedPixelLimitForTests limit(1234);
    EXPECT_EQ(MaxPicturePixels(), 1234u);
    // 1234 x 1 is exactly the limit and allowed; 1235 x 1 is one over.
    EXPECT_TRUE(PicturePixelsAllowed(1234, 1));
    EXPECT_FALSE(PicturePixelsAllowed(1235, 1));
    // A product that overflows 64 bits must still be refused, not wrap to a small value.
    EXPECT_FALSE(PicturePixelsAllowed(UINT64_MAX, UINT64_MAX));
  }
  EXPECT_LE(MaxPicturePixels(), uint64_t(500) * 1000 * 1000);
}

}  // namespace
}  // namespace tavora
