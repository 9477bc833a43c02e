/*
 * DecodeJpeg turns JPEG bytes into a 24-bit bottom-up Image, tested here against libjpeg's own
 * decode. The tests also check that it refuses bytes that are not a picture, absurd claimed sizes
 * and files with too many scans. ReadJpegComment walks marker segments up to the scan and sets
 * PictureState's comment. Decoding fills that comment only when it is empty and only when a
 * picture results. SplitMpo and LoadMpoPair split two concatenated pictures and crop both by a
 * parallax read from the second picture's maker note, and CropImage is tested alone. Fixtures come
 * from test::EncodeJpeg and are then edited byte by byte.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/jpeg_decoder.h"
#include "jpeg_encode.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::EncodeJpeg;
using test::JpegOptions;
using test::MakeImage;
using test::Marker;
using test::PixelAt;

// ---------------------------------------------------------------------------------------------
// Fixtures: JPEGs made with libjpeg's compressor into memory.

// The bare library's decode into top-down rows of `out_space` samples.
struct Decoded {
  // Samples are packed with no row padding, `components` bytes per pixel, in the order libjpeg
  // outputs for the chosen space.
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> samples;
  // Rows count from the top, as libjpeg emits them.
  const uint8_t* At(int x, int y) const { return &samples[(size_t(y) * width + x) * components]; }
};

// This uses libjpeg's standard error manager, whose fatal-error handler exits the process. It is
// only fed files these tests encoded whole.
Decoded DecodeBare(const std::vector<uint8_t>& bytes, J_COLOR_SPACE out_space) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  // The space is set after jpeg_read_header, which picks a default output space from the file. It
  // must also come before decompression starts, which is when it takes effect.
  cinfo.out_color_space = out_space;
  jpeg_start_decompress(&cinfo);
  Decoded d;
  d.width = int(cinfo.output_width);
  d.height = int(cinfo.output_height);
  d.components = cinfo.output_components;
  d.samples.resize(size_t(d.width) * d.height * d.components);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each call writes one scanline at the row that output_scanline names, and the call then
    // advances output_scanline.
    JSAMPROW rows[1] = {&d.samples[size_t(cinfo.output_scanline) * d.width * d.components]};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  // Finishing comes before destroying, and destroying frees the library's memory.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

std::vector<uint8_t> Segment(uint8_t marker, const std::string& payload) {
  // The length field counts its own two bytes and the payload, but not the marker. Payload "late"
  // gives length 6 and the bytes FF FE 00 06 followed by the text.
  const size_t length = payload.size() + 2;
  std::vector<uint8_t> s(4 + payload.size());
  s[0] = 0xFF;
  s[1] = marker;
  s[2] = uint8_t(length >> 8);
  s[3] = uint8_t(length);
  std::memcpy(s.data() + 4, payload.data(), payload.size());
  return s;
}

// Position of the start-of-scan marker of a JPEG we made (walking its header segments).
size_t ScanStart(const std::vector<uint8_t>& jpeg) {
  // The walk starts just past the start-of-image marker and steps over each segment by its
  // big-endian length plus the two marker bytes. It stops at FF DA, at a byte that does not begin
  // a marker, or at the end.
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA)
    p += 2 + ((size_t(jpeg[p + 2]) << 8) | jpeg[p + 3]);
  return p;
}

std::vector<uint8_t> Insert(std::vector<uint8_t> bytes, size_t at,
                            const std::vector<uint8_t>& what) {
  bytes.insert(bytes.begin() + std::ptrdiff_t(at), what.begin(), what.end());
  return bytes;
}

uint32_t Noise(int x, int y) {
  // Unsigned multiplication wraps modulo 2^32, so the hash is well defined for any x and y.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// A picture with detail everywhere: gradients plus noise.
uint32_t Busy(int x, int y) {
  const uint32_t n = Noise(x, y);
  // Each channel is a gradient plus a few bits of noise, masked to eight bits. Every block
  // therefore has detail, and colours wrap around on wide or tall pictures.
  const uint32_t r = uint32_t(x * 5 + (n & 15)) & 0xFF;
  const uint32_t g = uint32_t(y * 3 + ((n >> 4) & 31)) & 0xFF;
  const uint32_t b = uint32_t((x + y) * 2 + ((n >> 9) & 7)) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

// Row y (from the top) of a 24-bit Image, without its padding.
std::vector<uint8_t> RowAt(const Image& image, int top_y) {
  // ImageRow24 takes a row index counted from the bottom of the stored picture, so top row 0 is
  // stored row height - 1.
  const uint8_t* row = ImageRow24(image, ImageHeight(image) - 1 - top_y);
  // This takes three bytes per pixel and leaves out the padding to four bytes.
  return std::vector<uint8_t>(row, row + 3 * size_t(ImageWidth(image)));
}

// Shift 16 picks red, 8 picks green and 0 picks blue from 0xRRGGBB.
int Channel(uint32_t c, int shift) {
  return int((c >> shift) & 0xFF);
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, int x, int y) {
  // Red, green and blue must each be within the tolerance on their own.
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), tolerance)
        << "at (" << x << ", " << y << ") actual " << std::hex << actual << " expected "
        << expected;
}

// ---------------------------------------------------------------------------------------------
// Decoding

TEST(Jpeg, ImageLayoutIsHeaderAndRowsOnly) {
  PictureState picture;
  const auto bytes = EncodeJpeg(37, 23, {}, Busy);
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  const uint8_t* h = image.header();
  const uint32_t row = 112;  // (3 x 37 + 3) / 4 x 4
  EXPECT_EQ(LoadLE32(h + dib::kSize), 40u);
  EXPECT_EQ(LoadLE32(h + dib::kWidth), 37u);
  EXPECT_EQ(LoadLE32(h + dib::kHeight), 23u);
  EXPECT_EQ(LoadLE16(h + dib::kPlanes), 1u);
  EXPECT_EQ(LoadLE16(h + dib::kBitCount), 24u);
  EXPECT_EQ(LoadLE32(h + dib::kCompression), 0u);
  EXPECT_EQ(LoadLE32(h + dib::kImageSize), row * 23);
  // Resolution and colour counts stay zero.
  for (int f : {dib::kXPels, dib::kYPels, dib::kClrUsed, dib::kClrImportant})
    EXPECT_EQ(LoadLE32(h + f), 0u);
  // An offset of 40 means there is no colour table and no mask between the header and the rows.
  EXPECT_EQ(DibPixelOffset(h), 40u);
  // The block is exactly header plus rows, 40 + 112 x 23 = 2616 bytes, with nothing after.
  EXPECT_EQ(image.block_size(), 40u + row * 23);
  EXPECT_TRUE(ImagePixelsInBlock(image));
}

TEST(Jpeg, GreyGivesEqualRedGreenBlue) {
  JpegOptions options;
  options.space = JCS_GRAYSCALE;
  // The picture is flat 8 by 8 blocks of grey that step 40 across and 90 down, wrapping at 256.
  // Each block therefore encodes close to its level.
  auto level = [](int x, int y) { return uint32_t(((x / 8) * 40 + (y / 8) * 90) & 0xFF); };
  const auto bytes = EncodeJpeg(40, 24, options, level);
  PictureState picture;
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageBitCount(image), 24);
  ASSERT_EQ(ImageWidth(image), 40);
  ASSERT_EQ(ImageHeight(image), 24);
  const Decoded bare = DecodeBare(bytes, JCS_GRAYSCALE);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t p = PixelAt(image, x, y);
      const uint32_t g = *bare.At(x, y);
      // Grey is spread into three equal bytes that match libjpeg's grey sample exactly.
      ASSERT_EQ(p, (g << 16) | (g << 8) | g) << x << "," << y;
      // That sample stays within 1 of the level that was encoded.
      EXPECT_NEAR(int(g), int(level(x, y)), 1);
    }
  }
}

TEST(Jpeg, ColourBlocksComeOutNearlyExact) {
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                              0x000000, 0x0AC85A, 0x808080, 0xF0E010};
  // The tiles are 16 by 16, four to a tile row. A 64 by 32 picture holds eight tiles, each colour
  // once.
  auto colour = [&](int x, int y) { return colours[((x / 16) + 4 * (y / 16)) % 8]; };
  JpegOptions options;
  options.luma_h = options.luma_v = 1;  // no chroma subsampling: flat blocks stay flat
  const auto bytes = EncodeJpeg(64, 32, options, colour);
  PictureState picture;
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  // A tolerance of 3 per channel allows for the lossy round trip.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ExpectNear(PixelAt(image, x, y), colour(x, y), 3, x, y);
}

// The library's blue, green, red output written straight into the rows must give exactly the
// bytes of its red, green, blue output swapped.
struct SameAsSwapCase {
  int width, height, luma_h, luma_v;
  bool progressive;
};

class JpegSameAsSwap : public ::testing::TestWithParam<SameAsSwapCase> {};

TEST_P(JpegSameAsSwap, BytesEqualRgbThenSwap) {
  const SameAsSwapCase c = GetParam();
  JpegOptions options;
  options.quality = 85;
  options.luma_h = c.luma_h;
  options.luma_v = c.luma_v;
  options.progressive = c.progressive;
  const auto bytes = EncodeJpeg(c.width, c.height, options, Busy);
  PictureState picture;
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  // libjpeg's red, green, blue decode of the same bytes is the reference.
  const Decoded bare = DecodeBare(bytes, JCS_RGB);
  ASSERT_EQ(ImageWidth(image), bare.width);
  ASSERT_EQ(ImageHeight(image), bare.height);
  for (int y = 0; y < bare.height; ++y) {
    std::vector<uint8_t> expected(size_t(bare.width) * 3);
    for (int x = 0; x < bare.width; ++x) {
      // Image rows hold blue, green, red, so the reference bytes are swapped within each pixel.
      expected[3 * x] = bare.At(x, y)[2];
      expected[3 * x + 1] = bare.At(x, y)[1];
      expected[3 * x + 2] = bare.At(x, y)[0];
    }
    // Rows must match byte for byte, not within a tolerance.
    ASSERT_EQ(RowAt(image, y), expected) << "row " << y;
  }
}

// The cases cover sizes that are not whole sampling blocks, a single pixel, a tall 3 by 70 picture
// with luma sampled 1 across and 2 down, and two progressive files.
INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegSameAsSwap,
    ::testing::Values(SameAsSwapCase{37, 23, 2, 2, false}, SameAsSwapCase{64, 48, 2, 2, false},
                      SameAsSwapCase{65, 33, 2, 1, false}, SameAsSwapCase{30, 17, 1, 1, false},
                      SameAsSwapCase{1, 1, 2, 2, false}, SameAsSwapCase{3, 70, 1, 2, false},
                      SameAsSwapCase{53, 41, 2, 2, true}, SameAsSwapCase{200, 9, 1, 1, true}));

TEST(Jpeg, NotJpegGivesNone) {
  PictureState picture;
  // These are empty input, a lone 0xFF, start-of-image alone, start and end with nothing between,
  // and the opening bytes of a bitmap and of a PNG.
  std::vector<std::vector<uint8_t>> inputs = {
      {},
      {0xFF},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xD9},
      {'B', 'M', 0, 0, 0, 0},
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
  };
  // A fixed seed keeps the 5000 noise bytes the same on every run.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(5000);
  for (auto& b : noise) b = uint8_t(random());
  inputs.push_back(noise);
  inputs.push_back(test::EncodeBmp24(MakeImage(20, 10, Busy)));
  const auto jpeg = EncodeJpeg(16, 16, {}, Busy);
  inputs.emplace_back(jpeg.begin(), jpeg.begin() + 30);  // header cut short
  for (const auto& bytes : inputs) {
    Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
    EXPECT_FALSE(image) << bytes.size() << " bytes";
  }
  // A null pointer gives none whether the size is 0 or not.
  EXPECT_FALSE(DecodeJpeg(nullptr, 0, picture));
  EXPECT_FALSE(DecodeJpeg(nullptr, 100, picture));
  // None of the failing inputs set a comment.
  EXPECT_TRUE(picture.comment.empty());
}

TEST(Jpeg, CutOffScanStillGivesThePicture) {
  const auto jpeg = EncodeJpeg(64, 64, {}, Busy);
  // The file is cut 40 bytes into the scan, so the frame header survives but most of the
  // entropy-coded data is gone.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(ScanStart(jpeg) + 40));
  PictureState picture;
  Image image = DecodeJpeg(cut.data(), cut.size(), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image), 64);
  EXPECT_EQ(ImageHeight(image), 64);
}

// The frame header's height and width as written by libjpeg (SOF0 right after the tables).
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, int width, int height) {
  // The walk starts just past start-of-image. The bound p + 9 < size keeps every byte read below
  // inside the file.
  for (size_t p = 2; p + 9 < jpeg.size(); p += 2 + ((size_t(jpeg[p + 2]) << 8) | jpeg[p + 3])) {
    if (jpeg[p + 1] == 0xC0) {
      // A baseline frame header's body is the length (2 bytes), the precision (1), then height and
      // width, each two bytes big-endian, hence offsets 5 to 8 from the marker.
      jpeg[p + 5] = uint8_t(height >> 8);
      jpeg[p + 6] = uint8_t(height);
      jpeg[p + 7] = uint8_t(width >> 8);
      jpeg[p + 8] = uint8_t(width);
      return jpeg;
    }
  }
  // Only baseline frames are looked for. A file without one fails the test and is returned
  // unchanged.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(Jpeg, AbsurdSizesAreRefusedQuickly) {
  const auto jpeg = EncodeJpeg(16, 16, {}, Busy);
  PictureState picture;
  const auto start = std::chrono::steady_clock::now();
  // All three claims must be refused, and together within two seconds. Refusal therefore cannot
  // wait on work that grows with the claimed size.
  for (auto [w, h] : {std::pair{65535, 65535}, std::pair{30000, 20000}, std::pair{65535, 8200}}) {
    const auto claimed = WithClaimedSize(jpeg, w, h);
    EXPECT_FALSE(DecodeJpeg(claimed.data(), claimed.size(), picture)) << w << "x" << h;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // A large but sensible claim is decoded (the missing data comes out as grey).
  const auto wide = WithClaimedSize(jpeg, 4000, 16);
  Image image = DecodeJpeg(wide.data(), wide.size(), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image), 4000);
}

// A progressive picture followed by `extra` more AC scan headers for its first component, each
// without data: every one costs the decoder a pass over the picture.
std::vector<uint8_t> WithExtraScans(int extra) {
  JpegOptions options;
  options.progressive = true;  // ten scans of its own
  options.quality = 50;
  auto bytes = EncodeJpeg(256, 256, options, Busy);
  // Length 8 covers the length field, a component count of 1, that component's selector and table
  // byte, and three spectral and approximation bytes. Here those bytes select coefficients 1 to 63
  // with no refinement.
  const std::vector<uint8_t> scan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00};
  std::vector<uint8_t> more;
  for (int i = 0; i < extra; ++i) more.insert(more.end(), scan.begin(), scan.end());
  // The scans are inserted before the last two bytes, the end-of-image marker, so the empty scans
  // follow the picture's own.
  return Insert(bytes, bytes.size() - 2, more);
}

TEST(Jpeg, TooManyScansAreRefused) {
  PictureState picture;
  // 400 extra scans, about 410 in all, must still decode. 5000 must be refused, and within five
  // seconds.
  const auto fine = WithExtraScans(400);
  EXPECT_TRUE(DecodeJpeg(fine.data(), fine.size(), picture));
  const auto endless = WithExtraScans(5000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DecodeJpeg(endless.data(), endless.size(), picture));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Jpeg, LoadJpegReadsTheFile) {
  test::TempDir dir;
  JpegOptions options;
  options.markers = {{JPEG_COM, "from the file"}};
  const auto bytes = EncodeJpeg(20, 12, options, Busy);
  dir.Write("a.jpg", bytes);
  PictureState picture;
  // Loading from a path fills the comment just as decoding bytes does.
  Image image = LoadJpeg(dir.File("a.jpg"), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image), 20);
  EXPECT_EQ(ImageHeight(image), 12);
  EXPECT_EQ(picture.comment, "from the file");
  PictureState other;
  // A missing file and an empty path both give none.
  EXPECT_FALSE(LoadJpeg(dir.File("missing.jpg"), other));
  EXPECT_FALSE(LoadJpeg("", other));
}

// ---------------------------------------------------------------------------------------------
// The comment segment

TEST(JpegComment, FillsAnEmptyComment) {
  JpegOptions options;
  options.markers = {{JPEG_COM, "abc"}};
  const auto bytes = EncodeJpeg(16, 16, options, Busy);
  PictureState picture;
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(picture.comment, "abc");
}

TEST(JpegComment, LeavesAGivenCommentUnchanged) {
  JpegOptions options;
  options.markers = {{JPEG_COM, "abc"}};
  const auto bytes = EncodeJpeg(16, 16, options, Busy);
  PictureState picture;
  // A comment that is already set is kept over the file's.
  picture.comment = "from the slide show list";
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(picture.comment, "from the slide show list");
}

TEST(JpegComment, TheLastCommentBeforeTheScanWins) {
  JpegOptions options;
  // The application segment's body holds FF FE, which the walk must not take for a comment marker.
  // Of the two comment segments, the later one wins.
  options.markers = {{JPEG_COM, "first"}, {JPEG_APP0 + 5, "skip me \xFF\xFE"}, {JPEG_COM, "last"}};
  const auto bytes = EncodeJpeg(16, 16, options, Busy);
  PictureState picture;
  // ReadJpegComment walks the segments without decoding the picture.
  ReadJpegComment(bytes.data(), bytes.size(), picture);
  EXPECT_EQ(picture.comment, "last");
}

TEST(JpegComment, ACommentAfterTheStartOfScanIsNeverSeen) {
  const auto plain = EncodeJpeg(16, 16, {}, Busy);
  // Between the entropy-coded data and the end-of-image marker: a valid place, after the scan.
  const auto late = Insert(plain, plain.size() - 2, Segment(0xFE, "late"));
  PictureState picture;
  Image image = DecodeJpeg(late.data(), late.size(), picture);
  ASSERT_TRUE(image);
  // A comment that appears only after the scan leaves the comment empty.
  EXPECT_EQ(picture.comment, "");

  JpegOptions options;
  options.markers = {{JPEG_COM, "early"}};
  const auto early = EncodeJpeg(16, 16, options, Busy);
  // When there is also a comment before the scan, only that one is taken.
  const auto both = Insert(early, early.size() - 2, Segment(0xFE, "late"));
  PictureState second;
  ReadJpegComment(both.data(), both.size(), second);
  EXPECT_EQ(second.comment, "early");
}

TEST(JpegComment, AGreyBaselineFrameEndsTheWalk) {
  // A comment between the frame header and the scan: seen after a 3-component frame, not after a
  // 1-component one.
  JpegOptions grey;
  grey.space = JCS_GRAYSCALE;
  const auto grey_jpeg = EncodeJpeg(16, 16, grey, [](int x, int) { return uint32_t(x * 9); });
  // ScanStart gives the offset of the start-of-scan marker, so the comment lands just before the
  // scan header and after the frame header.
  const auto grey_late = Insert(grey_jpeg, ScanStart(grey_jpeg), Segment(0xFE, "after frame"));
  PictureState a;
  Image grey_image = DecodeJpeg(grey_late.data(), grey_late.size(), a);
  ASSERT_TRUE(grey_image);
  // The walk stops at the one-component frame header before it reaches the comment.
  EXPECT_EQ(a.comment, "");

  const auto colour_jpeg = EncodeJpeg(16, 16, {}, Busy);
  const auto colour_late =
      Insert(colour_jpeg, ScanStart(colour_jpeg), Segment(0xFE, "after frame"));
  PictureState b;
  Image colour_image = DecodeJpeg(colour_late.data(), colour_late.size(), b);
  ASSERT_TRUE(colour_image);
  EXPECT_EQ(b.comment, "after frame");
}

TEST(JpegComment, ATruncatedSegmentKeepsWhatIsThere) {
  // The length 0x20 claims 30 bytes of text, but only three follow, and those three are kept.
  const std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x20, 'a', 'b', 'c'};
  PictureState picture;
  ReadJpegComment(bytes.data(), bytes.size(), picture);
  EXPECT_EQ(picture.comment, "abc");
  // Cut inside the length: nothing.
  PictureState other;
  // Five bytes end after the first length byte, so no length can be read.
  ReadJpegComment(bytes.data(), 5, other);
  EXPECT_EQ(other.comment, "");
}

TEST(JpegComment, LongCommentsAreCutTo1039Bytes) {
  std::string text(3000, 'x');
  // The alphabet repeats so that the cut point shows in the text.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  JpegOptions options;
  options.markers = {{JPEG_COM, text}};
  const auto bytes = EncodeJpeg(16, 16, options, Busy);
  PictureState picture;
  Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  // All 3000 bytes fit in one segment, but only the first 1039 are kept.
  EXPECT_EQ(picture.comment, text.substr(0, 1039));
}

TEST(JpegComment, OtherSegmentsAreSkippedByLength) {
  // Segment bodies holding 0xFF 0xFE, 0xFF 0xDA and 0xFF 0xD9 are stepped over whole.
  std::vector<uint8_t> bytes = {0xFF, 0xD8};
  // The 0x00 0x05 after FF FE in the first body would read as a length if the walk looked inside
  // that body. The table segment after the real comment is 70 bytes of 0xFF.
  for (auto s :
       {Segment(0xE1, std::string("x\xFF\xFE\0\x05zz", 7)), Segment(0xE2, "\xFF\xDA\xFF\xD9"),
        Segment(0xFE, "real"), Segment(0xDB, std::string(70, '\xFF'))}) {
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  PictureState picture;
  ReadJpegComment(bytes.data(), bytes.size(), picture);
  // Only the real comment segment is found.
  EXPECT_EQ(picture.comment, "real");
}

TEST(JpegComment, OnlyTheFirst65535BytesAreWalked) {
  // A comment whose marker lies beyond the first 65535 bytes is not seen: the earlier one stays.
  std::vector<uint8_t> bytes = {0xFF, 0xD8};
  const auto kept = Segment(0xFE, "kept");  // bytes 2..9
  bytes.insert(bytes.end(), kept.begin(), kept.end());
  const auto big = Segment(0xE3, std::string(65520, 'p'));  // bytes 10..65533
  bytes.insert(bytes.end(), big.begin(), big.end());
  const auto comment = Segment(0xFE, "abcdefgh");  // 0xFF at 65534, 0xFE at 65535
  bytes.insert(bytes.end(), comment.begin(), comment.end());
  // Offsets 0 through 65534 are the first 65535 bytes, so the FF is walked but the FE after it is
  // not.
  ASSERT_EQ(bytes[65534], 0xFF);
  PictureState picture;
  ReadJpegComment(bytes.data(), bytes.size(), picture);
  // The first comment stays.
  EXPECT_EQ(picture.comment, "kept");

  // A comment whose text starts at 65533: the two bytes inside the walk are kept.
  std::vector<uint8_t> shorter = {0xFF, 0xD8};
  const auto big2 = Segment(0xE3, std::string(65523, 'p'));  // bytes 2..65528
  shorter.insert(shorter.end(), big2.begin(), big2.end());
  // The second comment now starts at 65529: marker at 65529 and 65530, length at 65531 and 65532,
  // text from 65533.
  shorter.insert(shorter.end(), comment.begin(), comment.end());
  ASSERT_EQ(shorter[65533], 'a');
  PictureState cut;
  ReadJpegComment(shorter.data(), shorter.size(), cut);
  // 'a' and 'b' at 65533 and 65534 are kept; 'c' at 65535 is past the limit.
  EXPECT_EQ(cut.comment, "ab");
}

TEST(JpegComment, ReadFromAFile) {
  test::TempDir dir;
  JpegOptions options;
  options.markers = {{JPEG_COM, "on disk"}};
  dir.Write("c.jpg", EncodeJpeg(16, 16, options, Busy));
  PictureState picture;
  // The path overload reads the file and walks it the same way.
  ReadJpegComment(dir.File("c.jpg"), picture);
  EXPECT_EQ(picture.comment, "on disk");
  PictureState none;
  ReadJpegComment(dir.File("missing.jpg"), none);
  // A missing file leaves the comment empty.
  EXPECT_EQ(none.comment, "");
}

TEST(JpegComment, BytesThatAreNotAJpegLeaveNoComment) {
  // A bitmap whose pixels happen to hold a comment marker: the walk would find it, but bytes
  // that give no picture leave the comment as it was.
  std::vector<uint8_t> bytes = test::EncodeBmp24(MakeImage(4, 4, [](int, int) { return 0; }));
  const auto s = Segment(0xFE, "noise");
  // The segment is copied in 60 bytes into the bitmap.
  std::copy(s.begin(), s.end(), bytes.begin() + 60);
  PictureState walked;
  ReadJpegComment(bytes.data(), bytes.size(), walked);
  // The bare walk finds the segment even though the bytes open with a bitmap signature.
  EXPECT_EQ(walked.comment, "noise");
  PictureState picture;
  EXPECT_FALSE(DecodeJpeg(bytes.data(), bytes.size(), picture));
  // Decoding fails, so no comment is set.
  EXPECT_EQ(picture.comment, "");
}

// ---------------------------------------------------------------------------------------------
// Multi-picture files

void PutLE32(std::string& s, uint32_t v) {
  // The value is written low byte first.
  for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
}

// The segment body is the name with its zero byte, the byte-order mark, then 42 and a
// first-directory offset of 8 in that byte order. Any mark whose first letter is not 'M' gets
// little-endian bytes.
std::string MpfHeader(const char* order) {
  std::string s("MPF\0", 4);
  s += order;
  s += order[0] == 'M' ? std::string("\0*\0\0\0\x08", 6) : std::string("*\0\x08\0\0\0", 6);
  return s;
}

// An Exif APP1 body holding a maker note named "...FILM" with 12-byte header, a directory of
// the 0xB211 and 0xB212 entries, and their two rationals.
struct Ratio {
  int32_t numerator, denominator;
};
// Counting from the maker name, 12 header bytes, a 2-byte entry count, two 12-byte entries and a
// 4-byte next link put the first rational at 42. The second rational, 8 bytes on, is at 50.
std::string MakerNote(Ratio horizontal, Ratio vertical, uint32_t horizontal_offset = 42,
                      uint32_t vertical_offset = 50) {
  std::string s("Exif\0\0", 6);
  s += "some camera data ";
  // The name ends in the FILM signature that the split looks for.
  s += "FUJIFILM";
  // This is little-endian 12: the directory starts just past the 8-byte name and this 4-byte
  // field.
  s += std::string("\x0C\0\0\0", 4);
  s += std::string("\x02\0", 2);  // two entries
  // Each entry is tag 0xB211 (or 0xB212) little-endian, type 10 (signed rational), count 1, then
  // the value offset.
  s += std::string("\x11\xB2\x0A\0\x01\0\0\0", 8);
  PutLE32(s, horizontal_offset);
  s += std::string("\x12\xB2\x0A\0\x01\0\0\0", 8);
  PutLE32(s, vertical_offset);
  PutLE32(s, 0);  // no next directory
  // Rationals are written as raw little-endian words, with negative values in two's complement.
  PutLE32(s, uint32_t(horizontal.numerator));
  PutLE32(s, uint32_t(horizontal.denominator));
  PutLE32(s, uint32_t(vertical.numerator));
  PutLE32(s, uint32_t(vertical.denominator));
  s += "tail";
  return s;
}

struct MpoPart {
  int width, height;
  std::function<uint32_t(int, int)> colour;
  const char* order = "MM";
  bool with_mpf = true;
  bool with_note = false;
  // Ratios default to 0/1, a zero parallax. with_mpf and with_note choose which segments the
  // picture carries.
  Ratio horizontal{0, 1}, vertical{0, 1};
};

// One picture of an MPO as a camera writes it: no JFIF, an optional Exif segment with the maker
// note, then the multi-picture segment.
std::vector<uint8_t> MpoPicture(const MpoPart& part) {
  JpegOptions options;
  // There is no JFIF segment, so the Exif segment, when present, comes first and the multi-picture
  // segment follows it.
  options.jfif = false;
  options.quality = 90;
  if (part.with_note)
    options.markers.push_back({JPEG_APP0 + 1, MakerNote(part.horizontal, part.vertical)});
  if (part.with_mpf) options.markers.push_back({JPEG_APP0 + 2, MpfHeader(part.order)});
  return EncodeJpeg(part.width, part.height, options, part.colour);
}

std::vector<uint8_t> Concat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

Image Decode(const std::vector<uint8_t>& bytes) {
  PictureState picture;
  return DecodeJpeg(bytes.data(), bytes.size(), picture);
}

// Every row of `actual` equals the same-rank row (from the top, offset by top_skip) of
// `source` from column `left_skip` on.
void ExpectCropOf(const Image& actual, const Image& source, int left_skip, int top_skip) {
  // Rows are compared from the top. top_skip shifts the source row, and left_skip gives the first
  // source column.
  for (int y = 0; y < ImageHeight(actual); ++y) {
    const auto row = RowAt(source, y + top_skip);
    const std::vector<uint8_t> expected(row.begin() + 3 * left_skip,
                                        row.begin() + 3 * (left_skip + ImageWidth(actual)));
    ASSERT_EQ(RowAt(actual, y), expected) << "row " << y;
  }
}

uint32_t Left(int x, int y) {
  return Busy(x, y);
}
uint32_t Right(int x, int y) {
  // Right is Left shifted three columns with one bit flipped in each channel, so the two pictures
  // differ.
  return Busy(x + 3, y) ^ 0x404040;
}

class MpoOrder : public ::testing::TestWithParam<const char*> {};

TEST_P(MpoOrder, WithoutMakerNoteBothPicturesComeWhole) {
  const auto first = MpoPicture({48, 32, Left, GetParam()});
  const auto second = MpoPicture({40, 24, Right, GetParam()});
  const auto mpo = Concat(first, second);
  PictureState picture;
  // Parallax values that were already set are reset to 0 when no maker note is read.
  picture.parallax_x = 5;
  picture.parallax_y = 6;
  Image left, right;
  // A result of 1 means both pictures came out, and each keeps its own size.
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  ASSERT_TRUE(left);
  ASSERT_TRUE(right);
  EXPECT_EQ(ImageWidth(left), 48);
  EXPECT_EQ(ImageHeight(left), 32);
  EXPECT_EQ(ImageWidth(right), 40);
  EXPECT_EQ(ImageHeight(right), 24);
  ExpectCropOf(left, Decode(first), 0, 0);
  ExpectCropOf(right, Decode(second), 0, 0);
  EXPECT_EQ(picture.parallax_x, 0);
  EXPECT_EQ(picture.parallax_y, 0);
}

TEST_P(MpoOrder, MakerNoteParallaxCropsBothPictures) {
  // The 3584-wide example: a horizontal ratio of 2.5 gives truncate(-89.6) = -89. The first
  // picture's maker note says otherwise; only the second one counts.
  MpoPart a{3584, 16, Left, GetParam(), true, true, {10, 1}, {0, 1}};
  MpoPart b{3584, 16, Right, GetParam(), true, true, {25, 10}, {0, 1}};
  const auto first = MpoPicture(a);
  const auto second = MpoPicture(b);
  const auto mpo = Concat(first, second);
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  EXPECT_EQ(picture.parallax_x, -89);
  EXPECT_EQ(picture.parallax_y, 0);
  // Both pictures lose 89 columns, leaving 3495.
  ASSERT_EQ(ImageWidth(left), 3584 - 89);
  ASSERT_EQ(ImageWidth(right), 3584 - 89);
  EXPECT_EQ(ImageHeight(left), 16);
  EXPECT_EQ(ImageHeight(right), 16);
  ExpectCropOf(left, Decode(first), 89, 0);   // lost 89 columns at its left edge
  ExpectCropOf(right, Decode(second), 0, 0);  // lost 89 at its right edge
}

// Each test of this suite runs with big- and little-endian multi-picture headers.
INSTANTIATE_TEST_SUITE_P(ByteOrders, MpoOrder, ::testing::Values("MM", "II"));

TEST(Mpo, VerticalRatioCropsTopAndBottom) {
  // W 64, ratio 5: truncate(-3.2) = -3. H 200, ratio -2.5: -5.
  MpoPart a{64, 200, Left, "II", true, true, {1, 1}, {1, 1}};
  MpoPart b{64, 200, Right, "II", true, true, {5, 1}, {-5, 2}};
  const auto first = MpoPicture(a);
  const auto second = MpoPicture(b);
  const auto mpo = Concat(first, second);
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  EXPECT_EQ(picture.parallax_x, -3);
  EXPECT_EQ(picture.parallax_y, -5);
  // Both pictures lose 3 columns and 5 rows, leaving 61 by 195.
  ASSERT_EQ(ImageWidth(left), 61);
  ASSERT_EQ(ImageHeight(left), 195);
  ASSERT_EQ(ImageWidth(right), 61);
  ASSERT_EQ(ImageHeight(right), 195);
  ExpectCropOf(left, Decode(first), 3, 0);    // left edge, bottom rows
  ExpectCropOf(right, Decode(second), 0, 5);  // right edge, top rows
}

TEST(Mpo, OneMakerNoteIsNotEnough) {
  // Only the second "FILM" signature marks the maker note to read.
  MpoPart a{64, 16, Left, "MM", true, false};
  MpoPart b{64, 16, Right, "MM", true, true, {25, 10}, {0, 1}};
  const auto mpo = Concat(MpoPicture(a), MpoPicture(b));
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  // With a single note the parallax stays 0, and both pictures keep 64 columns.
  EXPECT_EQ(picture.parallax_x, 0);
  EXPECT_EQ(ImageWidth(left), 64);
  EXPECT_EQ(ImageWidth(right), 64);
}

TEST(Mpo, ZeroDenominatorGivesNoOffset) {
  MpoPart a{64, 16, Left, "MM", true, true, {1, 1}, {1, 1}};
  // A zero denominator on an axis gives a zero offset on that axis and no crop.
  MpoPart b{64, 16, Right, "MM", true, true, {25, 0}, {7, 0}};
  const auto mpo = Concat(MpoPicture(a), MpoPicture(b));
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  EXPECT_EQ(picture.parallax_x, 0);
  EXPECT_EQ(picture.parallax_y, 0);
  EXPECT_EQ(ImageWidth(left), 64);
  EXPECT_EQ(ImageHeight(right), 16);
}

TEST(Mpo, ValueOffsetsOutsideTheDataAreIgnored) {
  const auto first = MpoPicture({64, 16, Left, "MM", true, true, {1, 1}, {1, 1}});
  JpegOptions options;
  options.jfif = false;
  // Value offsets 0x7FFFFFF0 and 0xFFFFFFFF point far past the Exif segment, so neither rational
  // is used.
  options.markers = {{JPEG_APP0 + 1, MakerNote({25, 10}, {25, 10}, 0x7FFFFFF0u, 0xFFFFFFFFu)},
                     {JPEG_APP0 + 2, MpfHeader("MM")}};
  const auto second = EncodeJpeg(64, 16, options, Right);
  const auto mpo = Concat(first, second);
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  EXPECT_EQ(picture.parallax_x, 0);
  EXPECT_EQ(picture.parallax_y, 0);
}

TEST(Mpo, AHugeRatioLeavesOneColumn) {
  MpoPart a{64, 16, Left, "MM", true, true, {1, 1}, {1, 1}};
  // Ratios of plus and minus two billion give offsets of -65535 on both axes. Each picture keeps
  // one column and one row.
  MpoPart b{64, 16, Right, "MM", true, true, {2000000000, 1}, {-2000000000, 1}};
  const auto mpo = Concat(MpoPicture(a), MpoPicture(b));
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  EXPECT_EQ(picture.parallax_x, -65535);
  EXPECT_EQ(picture.parallax_y, -65535);
  EXPECT_EQ(ImageWidth(left), 1);
  EXPECT_EQ(ImageHeight(left), 1);
  EXPECT_EQ(ImageWidth(right), 1);
  EXPECT_EQ(ImageHeight(right), 1);
  // The one-pixel result still has its pixels inside its block.
  EXPECT_TRUE(ImagePixelsInBlock(left));
}

TEST(Mpo, OneMultiPictureHeaderIsNotAPair) {
  const auto single = MpoPicture({32, 16, Left, "MM"});
  // The second picture carries no multi-picture segment.
  const auto no_second_header = Concat(single, MpoPicture({32, 16, Right, "MM", false}));
  for (const auto& bytes : {single, no_second_header}) {
    PictureState picture;
    // Both Images start filled, so the test shows that a failed split clears them.
    Image left = MakeImage(2, 2, Busy), right = MakeImage(2, 2, Busy);
    EXPECT_EQ(SplitMpo(bytes.data(), bytes.size(), picture, left, right), 0);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
  }
  // A byte-order mark of other letters is no header.
  auto bad_order = Concat(single, MpoPicture({32, 16, Right, "MX"}));
  PictureState picture;
  Image left, right;
  EXPECT_EQ(SplitMpo(bad_order.data(), bad_order.size(), picture, left, right), 0);
}

TEST(Mpo, AnUndecodableSecondPictureFails) {
  const auto first = MpoPicture({32, 16, Left, "MM"});
  const auto second = MpoPicture({32, 16, Right, "MM"});
  // The second picture's header survives, its frame header does not.
  std::vector<uint8_t> broken = second;
  broken.resize(30);
  const auto mpo = Concat(first, broken);
  PictureState picture;
  picture.comment = "";
  Image left, right;
  EXPECT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 0);
  EXPECT_FALSE(left);
  EXPECT_FALSE(right);
  // A failed split leaves the parallax at 0.
  EXPECT_EQ(picture.parallax_x, 0);

  // And an undecodable first picture.
  std::vector<uint8_t> garbage_first = {'M', 'P', 'F', 0, 'M', 'M', 0, 0};
  const auto mpo2 = Concat(garbage_first, second);
  EXPECT_EQ(SplitMpo(mpo2.data(), mpo2.size(), picture, left, right), 0);
  // No bytes at all also give 0.
  EXPECT_EQ(SplitMpo(nullptr, 0, picture, left, right), 0);
}

TEST(Mpo, TheFirstPicturesCommentIsTaken) {
  JpegOptions options;
  options.jfif = false;
  options.markers = {{JPEG_COM, "left eye"}, {JPEG_APP0 + 2, MpfHeader("II")}};
  const auto first = EncodeJpeg(32, 16, options, Left);
  options.markers = {{JPEG_COM, "right eye"}, {JPEG_APP0 + 2, MpfHeader("II")}};
  const auto second = EncodeJpeg(32, 16, options, Right);
  const auto mpo = Concat(first, second);
  PictureState picture;
  Image left, right;
  ASSERT_EQ(SplitMpo(mpo.data(), mpo.size(), picture, left, right), 1);
  // The comment comes from the first picture, not the second.
  EXPECT_EQ(picture.comment, "left eye");
}

TEST(Mpo, LoadMpoPairReadsTheFile) {
  MpoPart a{64, 16, Left, "MM", true, true, {0, 1}, {0, 1}};
  MpoPart b{64, 16, Right, "MM", true, true, {10, 1}, {0, 1}};
  test::TempDir dir;
  dir.Write("pair.mpo", Concat(MpoPicture(a), MpoPicture(b)));
  PictureState picture;
  Image left, right;
  // LoadMpoPair reads the file with no shell passed and returns 1, as SplitMpo does.
  ASSERT_EQ(LoadMpoPair(nullptr, dir.File("pair.mpo"), picture, left, right), 1);
  EXPECT_EQ(picture.parallax_x, -6);  // truncate(64 x 10 x -0.01) = -6
  EXPECT_EQ(ImageWidth(left), 58);
  EXPECT_EQ(ImageWidth(right), 58);
  // l2 starts filled. After a missing file, both Images are empty.
  Image l2 = MakeImage(1, 1, Busy), r2;
  EXPECT_EQ(LoadMpoPair(nullptr, dir.File("missing.mpo"), picture, l2, r2), 0);
  EXPECT_FALSE(l2);
  EXPECT_FALSE(r2);
}

// ---------------------------------------------------------------------------------------------
// CropImage

uint32_t Tag(int x, int y) {
  // x * 16 + y differs for every pixel with y below 16, and scaling by 0x010203 spreads it over
  // all three channels.
  return uint32_t(x * 16 + y) * 0x010203u & 0xFFFFFF;
}

// x0 and y0 give the source pixel, counted from the top, that the crop's top-left pixel must hold.
void ExpectCrop(const Image& out, int w, int h, int x0, int y0) {
  ASSERT_TRUE(out);
  ASSERT_EQ(ImageWidth(out), w);
  ASSERT_EQ(ImageHeight(out), h);
  EXPECT_EQ(ImageBitCount(out), 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(PixelAt(out, x, y), Tag(x + x0, y + y0)) << x << "," << y;
}

TEST(CropImage, Directions) {
  const Image source = MakeImage(7, 5, Tag);
  ExpectCrop(CropImage(source, 0, 0), 7, 5, 0, 0);
  ExpectCrop(CropImage(source, -2, 0), 5, 5, 2, 0);  // left columns go
  ExpectCrop(CropImage(source, 2, 0), 5, 5, 0, 0);   // right columns go
  ExpectCrop(CropImage(source, 0, -2), 7, 3, 0, 0);  // bottom rows go
  ExpectCrop(CropImage(source, 0, 2), 7, 3, 0, 2);   // top rows go
  // Both axes change at once: 3 left columns and 1 top row go, leaving 4 by 4 starting at (3, 1).
  ExpectCrop(CropImage(source, -3, 1), 4, 4, 3, 1);
  ExpectCrop(CropImage(source, 1, -1), 6, 4, 0, 0);
  // The source is untouched.
  ExpectCrop(CropImage(source, 0, 0), 7, 5, 0, 0);
}

TEST(CropImage, TooMuchKeepsOneColumnAndRow) {
  const Image source = MakeImage(7, 5, Tag);
  // Cropping all 7 columns from the left keeps the rightmost one.
  ExpectCrop(CropImage(source, -7, 0), 1, 5, 6, 0);
  ExpectCrop(CropImage(source, 100, 0), 1, 5, 0, 0);
  ExpectCrop(CropImage(source, 0, 5), 7, 1, 0, 4);
  ExpectCrop(CropImage(source, 0, -1000), 7, 1, 0, 0);
  // The extreme ints give 1 by 1. The lowest values keep the right column and top row, and the
  // highest keep the left column and bottom row.
  ExpectCrop(CropImage(source, INT32_MIN, INT32_MIN), 1, 1, 6, 0);
  ExpectCrop(CropImage(source, INT32_MAX, INT32_MAX), 1, 1, 0, 4);
}

TEST(CropImage, NoneForNoPicture) {
  // An empty Image gives none.
  EXPECT_FALSE(CropImage(Image(), 1, 1));
  Image eight = ImageCreate(4, 4, 8);
  // An 8-bit source also gives none.
  EXPECT_FALSE(CropImage(eight, 1, 1));
}

}  // namespace
}  // namespace tavora
