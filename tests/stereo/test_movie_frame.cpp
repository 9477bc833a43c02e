/*
 * Checks BuildMovieFrame, which turns one grabbed side-by-side movie frame in RGB24 or YUY2 into a
 * 24-bit frame Image kept in MovieFrameState. The Image has black margins set by ViewState's
 * floating offset and may have a comment strip along its bottom. Each test fills a Grab buffer and
 * passes its GrabbedFrame through Movie::Build, then reads pixels back by memory row. Later calls
 * on the same Movie are compared with the earlier ones: geometry_changed is set only when the
 * layout changes, and a refused input must leave the previous Image in place. The expected margin
 * is m = offset * width / 400 * 2, and the frame is width + 2|m| wide.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/parallel.h"
#include "platform/text.h"
#include "stereo/movie_frame.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::PixelAt;

// A grabbed frame and the bytes behind it.
struct Grab {
  // Holds the pixels that frame.bytes points into. A move keeps that pointer valid, because the
  // vector's buffer moves with it; a copy would leave the pointer on the original's buffer.
  std::vector<uint8_t> bytes;
  GrabbedFrame frame;

  Grab(int w, int h, GrabFormat format, int stride = 0) {
    // A row is 3 bytes per pixel for RGB24 and 2 for YUY2, so a 4 x 1 YUY2 grab has an 8-byte row.
    // A positive stride replaces the packed row length.
    const int row = (format == GrabFormat::kRgb24 ? 3 : 2) * w;
    frame.stride = stride > 0 ? stride : row;
    // The buffer is zeroed and sized stride * height, with a negative height counted as zero rows.
    bytes.assign(size_t(frame.stride) * size_t(std::max(h, 0)), 0);
    frame.bytes = bytes.data();
    frame.size = bytes.size();
    frame.width = w;
    frame.height = h;
    frame.format = format;
  }
  // Memory row r starts r * stride bytes into the buffer.
  uint8_t* Row(int r) { return bytes.data() + size_t(r) * size_t(frame.stride); }
};

// RGB24 whose pixel x of memory row r (bottom-up) is 0xRRGGBB = (r, x >> 8, x & 255).
Grab RgbPattern(int w, int h) {
  Grab g(w, h, GrabFormat::kRgb24);
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      // Bytes are stored blue, green, red. For x = 300 in row 2 they are 0x2C, 0x01, 0x02, so the
      // pixel reads 0x02012C.
      g.Row(r)[3 * x] = uint8_t(x);
      g.Row(r)[3 * x + 1] = uint8_t(x >> 8);
      g.Row(r)[3 * x + 2] = uint8_t(r);
    }
  }
  return g;
}

uint32_t PatternPixel(int x, int r) {
  // Gives the value RgbPattern stores. For x below 65536, x fills green and blue, and a row above
  // 255 wraps as its stored byte does.
  return (uint32_t(r & 255) << 16) | uint32_t(x & 0xFFFF);
}

// A BT.601 pixel worked out independently: exact rational terms, each rounded half up.
int Round1000(int thousandths, int k) {
  // Computes thousandths * k / 1000 rounded half up, as floor((thousandths * k + 500) / 1000).
  const int n = thousandths * k + 500;
  // C++ division truncates toward zero, so the negative branch turns it into a floor. For 1596 *
  // -128 = -204288, n is -203788 and the result is -204.
  return n >= 0 ? n / 1000 : -((-n + 999) / 1000);
}
uint32_t Bt601(int y, int u, int v) {
  // The coefficients 1.164, 1.596, -0.391, -0.813 and 2.018 are kept as thousandths. Each term is
  // rounded on its own before the terms are summed and clamped to 0..255.
  const int luma = Round1000(1164, y - 16);
  const int r = std::clamp(luma + Round1000(1596, v - 128), 0, 255);
  const int g = std::clamp(luma + Round1000(-391, u - 128) + Round1000(-813, v - 128), 0, 255);
  const int b = std::clamp(luma + Round1000(2018, u - 128), 0, 255);
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

struct Movie {
  MovieFrameState state;
  ViewState view;
  PictureState picture;
  // Bundles the three states that BuildMovieFrame reads and updates, so one Movie can be built
  // repeatedly like a playing movie.
  bool Build(const Grab& g) { return BuildMovieFrame(state, view, picture, g.frame); }
  int Width() const { return ImageWidth(state.frame); }
  int Height() const { return ImageHeight(state.frame); }
};

// Pixel x of memory row r (bottom-up) of the frame Image.
uint32_t FrameAt(const Image& frame, int x, int r) {
  // PixelAt counts y from the top, but memory row 0 is the bottom row, so row r is y = height - 1
  // - r.
  return PixelAt(frame, x, ImageHeight(frame) - 1 - r);
}

TEST(MovieFrame, MarginsFollowTheFloatingOffset) {
  struct Case {
    int offset, frame_width, left_x, right_x;
  } cases[] = {{0, 1920, 0, 960}, {10, 2112, 96, 1056}, {-10, 2112, 0, 1152}};
  const Grab g = RgbPattern(1920, 3);
  for (const Case& c : cases) {
    Movie movie;
    movie.view.floating_offset = c.offset;
    ASSERT_TRUE(movie.Build(g)) << c.offset;
    ASSERT_EQ(movie.Width(), c.frame_width) << c.offset;
    ASSERT_EQ(movie.Height(), 3);
    EXPECT_EQ(movie.view.geometry_changed, 1);
    for (int r = 0; r < 3; ++r) {
      for (int x = 0; x < c.frame_width; ++x) {
        uint32_t want = 0;
        // Columns outside both views stay black. The right view's first column shows source column
        // 960.
        if (x >= c.left_x && x < c.left_x + 960) want = PatternPixel(x - c.left_x, r);
        if (x >= c.right_x && x < c.right_x + 960) want = PatternPixel(960 + x - c.right_x, r);
        ASSERT_EQ(FrameAt(movie.state.frame, x, r), want) << c.offset << " x " << x << " r " << r;
      }
    }
  }
}

TEST(MovieFrame, RebuildsOnlyWhenTheOffsetOrSizeChanges) {
  Movie movie;
  const Grab g = RgbPattern(400, 2);
  ASSERT_TRUE(movie.Build(g));
  // Cleared by hand so the test can see whether the next Build sets it.
  movie.view.geometry_changed = 0;
  ASSERT_TRUE(movie.Build(g));
  EXPECT_EQ(movie.view.geometry_changed, 0);
  movie.view.floating_offset = 1;  // m = (400 / 400) * 2 = 2
  ASSERT_TRUE(movie.Build(g));
  EXPECT_EQ(movie.view.geometry_changed, 1);
  EXPECT_EQ(movie.Width(), 404);
  movie.view.geometry_changed = 0;
  ASSERT_TRUE(movie.Build(RgbPattern(200, 5)));  // another movie, no close in between
  EXPECT_EQ(movie.view.geometry_changed, 1);
  EXPECT_EQ(movie.Width(), 200);
  EXPECT_EQ(movie.Height(), 5);
}

TEST(MovieFrame, Yuy2ColoursFollowBt601) {
  struct Case {
    int y, u, v;
    uint32_t rgb;
  } cases[] = {
      {235, 128, 128, 0xFFFFFF},  // white
      {16, 128, 128, 0x000000},   // black
      {255, 255, 128, 0xFFE4FF},  // blue clamped to 255 (278 + 256)
      {141, 128, 128, 0x929292},  // 1.164 x 125 = 145.5 exactly, rounded up to 146
      {235, 128, 0, 0x33FFFF},    // red 255 - 204: the negative term rounds down
  };
  for (const Case& c : cases) {
    Grab g(4, 1, GrabFormat::kYuy2);
    for (int p = 0; p < 2; ++p) {
      // Each YUY2 pair is laid out Y0 U Y1 V. Both lumas are equal, so all four pixels expect the
      // same colour.
      uint8_t* q = g.Row(0) + 4 * p;
      q[0] = q[2] = uint8_t(c.y);
      q[1] = uint8_t(c.u);
      q[3] = uint8_t(c.v);
    }
    Movie movie;
    ASSERT_TRUE(movie.Build(g));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(FrameAt(movie.state.frame, x, 0), c.rgb) << c.y;
  }
}

// Every U and V pair with varied luma, against the worked-out equations, and the rows upright.
TEST(MovieFrame, Yuy2MatchesTheEquationsEverywhereAndIsUpright) {
  Grab g(512, 256, GrabFormat::kYuy2);
  for (int j = 0; j < 256; ++j) {
    for (int p = 0; p < 256; ++p) {
      uint8_t* q = g.Row(j) + 4 * p;
      // Row j holds 256 pairs with U = p and V = j, so each (U, V) combination appears once. Both
      // lumas vary with p and j and wrap past 255 in the stored byte.
      q[0] = uint8_t(p + j);
      q[1] = uint8_t(p);
      q[2] = uint8_t(p * 7 + j * 3);
      q[3] = uint8_t(j);
    }
  }
  Movie movie;
  ASSERT_TRUE(movie.Build(g));
  for (int j = 0; j < 256; ++j) {  // source row j counts from the top, as PixelAt's y does
    for (int p = 0; p < 256; ++p) {
      // The two pixels of a pair share U and V but take their own luma. The & 255 mirrors the byte
      // wrap of the stored luma.
      ASSERT_EQ(PixelAt(movie.state.frame, 2 * p, j), Bt601((p + j) & 255, p, j)) << p << "," << j;
      ASSERT_EQ(PixelAt(movie.state.frame, 2 * p + 1, j), Bt601((p * 7 + j * 3) & 255, p, j));
    }
  }
}

// With an odd half width the right half starts one pixel early, at the pair boundary, and the
// views still stay inside their own areas.
TEST(MovieFrame, Yuy2RightHalfStartsOnAPair) {
  Grab g(10, 1, GrabFormat::kYuy2);
  for (int x = 0; x < 10; ++x) {
    // Luma is 20 + 20x and every chroma byte is 128, so each output pixel is a grey that
    // identifies its source column.
    g.Row(0)[2 * x] = uint8_t(20 + 20 * x);
    g.Row(0)[2 * x + 1] = 128;
  }
  Movie movie;
  movie.view.floating_offset = 40;  // m = (400 / 400) * 2 = 2
  ASSERT_TRUE(movie.Build(g));
  ASSERT_EQ(movie.Width(), 14);
  // The half width is 5 and m is 2. The left view fills columns 2..6 with sources 0..4. The right
  // view is placed at 7 but starts at source 4, the first pixel of the pair 4-5, so sources 4..8
  // fill columns 7..11. A value of -1 marks black margin.
  const int source_of[14] = {-1, -1, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, -1, -1};
  for (int x = 0; x < 14; ++x) {
    const uint32_t want = source_of[x] < 0 ? 0 : Bt601(20 + 20 * source_of[x], 128, 128);
    EXPECT_EQ(FrameAt(movie.state.frame, x, 0), want) << x;
  }
}

TEST(MovieFrame, CommentStripHalvesCarryTheTextForEachEye) {
  if (!GetTextRenderer()) GTEST_SKIP() << "no text renderer";
  Movie movie;
  movie.view.floating_offset = 10;  // m = 20: left view at 20, right at 220, frame 440 wide
  movie.view.comment_size = 20;
  movie.picture.comment = "Hi";
  Grab g(400, 100, GrabFormat::kRgb24);
  // Every byte is 0x10, so every picture pixel is 0x101010.
  std::fill(g.bytes.begin(), g.bytes.end(), uint8_t(0x10));
  ASSERT_TRUE(movie.Build(g));
  ASSERT_EQ(movie.Width(), 440);
  ASSERT_EQ(movie.Height(), 120);
  EXPECT_EQ(movie.state.strip_height, 20);
  // Picture above the strip, margins black.
  EXPECT_EQ(FrameAt(movie.state.frame, 20, 20), 0x101010u);
  EXPECT_EQ(FrameAt(movie.state.frame, 419, 119), 0x101010u);
  // Column 19 is the last column of the left margin and 420 the first of the right, beside the
  // views at 20..219 and 220..419.
  EXPECT_EQ(FrameAt(movie.state.frame, 19, 50), 0u);
  EXPECT_EQ(FrameAt(movie.state.frame, 420, 50), 0u);
  // Ink in each eye's area, centred on its view's middle.
  int lo[2] = {INT_MAX, INT_MAX}, hi[2] = {-1, -1};
  // Scans the 20 strip rows for non-black pixels, splitting at column 220, to find the inked
  // extent in each eye's area.
  for (int r = 0; r < 20; ++r) {
    for (int x = 0; x < 440; ++x) {
      if (FrameAt(movie.state.frame, x, r) == 0) continue;
      const int eye = x < 220 ? 0 : 1;
      lo[eye] = std::min(lo[eye], x);
      hi[eye] = std::max(hi[eye], x);
    }
  }
  ASSERT_GE(hi[0], 0);
  ASSERT_GE(hi[1], 0);
  // 120 and 320 are the middles of the two views. Equal extents show that both halves carry the
  // same text.
  EXPECT_NEAR((lo[0] + hi[0]) / 2.0, 120, 3);
  EXPECT_NEAR((lo[1] + hi[1]) / 2.0, 320, 3);
  EXPECT_EQ(hi[0] - lo[0], hi[1] - lo[1]);
}

TEST(MovieFrame, CommentSwitchedDuringPlaybackAddsOrDropsTheStrip) {
  if (!GetTextRenderer()) GTEST_SKIP() << "no text renderer";
  Movie movie;
  // With comment_on at 0 and the default comment_size, the first frame has no strip.
  movie.view.comment_on = 0;
  movie.picture.comment = "Hello";
  const Grab g = RgbPattern(400, 100);  // S = 100 x 5 / 100 = 5
  ASSERT_TRUE(movie.Build(g));
  EXPECT_EQ(movie.Height(), 100);
  movie.view.comment_on = 1;
  movie.view.geometry_changed = 0;
  ASSERT_TRUE(movie.Build(g));
  EXPECT_EQ(movie.Height(), 105);
  EXPECT_EQ(movie.view.geometry_changed, 1);
  EXPECT_EQ(FrameAt(movie.state.frame, 7, 5), PatternPixel(7, 0));  // the picture above it

  movie.view.comment_on = 0;
  movie.view.width_mode = 5;  // double width keeps the strip
  movie.view.geometry_changed = 0;
  ASSERT_TRUE(movie.Build(g));
  EXPECT_EQ(movie.Height(), 105);
  EXPECT_EQ(movie.view.geometry_changed, 0);

  movie.view.width_mode = 0;
  ASSERT_TRUE(movie.Build(g));
  EXPECT_EQ(movie.Height(), 100);
  EXPECT_EQ(movie.view.geometry_changed, 1);
  // Dropping the strip also clears the state's strip Image.
  EXPECT_FALSE(movie.state.strip);
  EXPECT_EQ(FrameAt(movie.state.frame, 7, 0), PatternPixel(7, 0));

  CompositionCache cache;
  cache.image = ImageCreate(8, 8, 24);
  cache.width_mode = 0;
  cache.sharp_marker_strip = ImageCreate(8, 1, 24);
  // The cache is filled by hand so the test can see CloseMovieFrames release the movie frame and
  // both cache images and reset width_mode to -1.
  CloseMovieFrames(movie.state, cache);
  EXPECT_FALSE(movie.state.frame);
  EXPECT_FALSE(cache.image);
  EXPECT_FALSE(cache.sharp_marker_strip);
  EXPECT_EQ(cache.width_mode, -1);
}

// A strip that cannot be made leaves the frame without one, and is not retried every frame.
TEST(MovieFrame, UnmakeableStripIsNotRetriedEachFrame) {
  for (int size : {0, -5, 1000000}) {  // the last makes the frame too tall
    Movie movie;
    movie.picture.comment = "Hello";
    movie.view.comment_size = size;
    const Grab g = RgbPattern(400, 10);
    ASSERT_TRUE(movie.Build(g)) << size;
    EXPECT_EQ(movie.Height(), 10) << size;
    // The second Build of the same input must not mark the geometry changed, which shows the
    // failed strip is not tried again.
    movie.view.geometry_changed = 0;
    ASSERT_TRUE(movie.Build(g));
    EXPECT_EQ(movie.view.geometry_changed, 0) << size;
  }
}

TEST(MovieFrame, StripHalvesAreDrawnAlikeAndKeptApart) {
  if (!GetTextRenderer()) GTEST_SKIP() << "no text renderer";
  // A comment too long for its half is cut at the middle instead of running into the other eye.
  for (const char* comment : {"Hi", "A comment far too long for one half of the strip"}) {
    const Image strip = MakeCommentStrip(200, 40, comment, "Times New Roman");
    ASSERT_TRUE(strip);
    bool ink = false;
    for (int r = 0; r < 40; ++r) {
      const uint8_t* row = ImageRow24(strip, r);
      // The strip is 200 pixels wide, 600 bytes per row. Its two 100-pixel halves of 300 bytes
      // must match exactly, even when the text is too long for one half.
      ASSERT_EQ(0, std::memcmp(row, row + 300, 300)) << comment << " row " << r;
      ink = ink || std::any_of(row, row + 600, [](uint8_t b) { return b != 0; });
    }
    EXPECT_TRUE(ink) << comment;
  }
  // A zero width or zero height yields an empty Image.
  EXPECT_FALSE(MakeCommentStrip(0, 10, "Hi", "Times New Roman"));
  EXPECT_FALSE(MakeCommentStrip(10, 0, "Hi", "Times New Roman"));
}

TEST(MovieFrame, ParallelRowsMatchOneCore) {
  for (GrabFormat format : {GrabFormat::kRgb24, GrabFormat::kYuy2}) {
    Grab g(1920, 270, format);
    // Bytes come from a multiplicative hash of the index, so neighbouring pixels differ. Offset -7
    // gives -7 * 1920 / 400 = -33, so m = -66.
    for (size_t i = 0; i < g.bytes.size(); ++i) g.bytes[i] = uint8_t(i * 2654435761u >> 13);
    Movie one, two;
    one.view.floating_offset = two.view.floating_offset = -7;
    SetParallelEnabled(false);
    ASSERT_TRUE(one.Build(g));
    SetParallelEnabled(true);
    ASSERT_TRUE(two.Build(g));
    // The same input is built with parallel rows off and then on. The whole image block, header
    // included, must match byte for byte.
    ASSERT_EQ(one.state.frame.block_size(), two.state.frame.block_size());
    EXPECT_EQ(0, std::memcmp(one.state.frame.header(), two.state.frame.header(),
                             one.state.frame.block_size()))
        << int(format);
  }
}

TEST(MovieFrame, HostileFramesAreRefusedAndKeepThePreviousFrame) {
  struct Case {
    const char* name;
    int width, height, stride_delta, size_delta, format, offset;
    bool null_bytes;
  } cases[] = {
      {"width 3", 3, 4, 0, 0, 1, 0, false},
      {"width 2 yuy2", 2, 4, 0, 0, 2, 0, false},
      {"width 0", 0, 4, 0, 0, 1, 0, false},
      {"height 0", 8, 0, 0, 0, 1, 0, false},
      {"negative height", 8, -4, 0, 0, 1, 0, false},
      {"short stride", 8, 4, -1, 0, 1, 0, false},
      {"short stride yuy2", 8, 4, -1, 0, 2, 0, false},
      {"short buffer", 8, 4, 0, -1, 2, 0, false},
      {"no bytes", 8, 4, 0, 0, 1, 0, true},
      {"unknown format", 8, 4, 0, 0, 3, 0, false},
      {"too wide for margins", 1920, 2, 0, 0, 1, 100000, false},
      {"largest offset", 1920, 2, 0, 0, 2, INT_MAX, false},
      {"smallest offset", 1920, 2, 0, 0, 2, INT_MIN, false},
  };
  for (const Case& c : cases) {
    Movie movie;
    // A valid 8 x 2 frame is built first. Each refused input must leave that Image at the same
    // header address, with its width and the geometry flag unchanged.
    ASSERT_TRUE(movie.Build(RgbPattern(8, 2)));
    const uint8_t* before = movie.state.frame.header();
    const int bpp = c.format == 2 ? 2 : 3;
    // The buffer holds width * bpp * height bytes, at least one, filled with 7. Format code 2
    // takes 2 bytes per pixel and the others 3. The stride and size deltas make a row or the whole
    // buffer one byte short.
    std::vector<uint8_t> bytes(size_t(std::max(c.width * bpp * std::max(c.height, 1), 1)), 7);
    GrabbedFrame frame;
    frame.bytes = c.null_bytes ? nullptr : bytes.data();
    frame.size = bytes.size() + c.size_delta;
    frame.width = c.width;
    frame.height = c.height;
    frame.stride = c.width * bpp + c.stride_delta;
    frame.format = GrabFormat(c.format);
    // With a 1920-wide frame, offset 100000 gives m = 960000. INT_MAX and INT_MIN push the margin
    // arithmetic to its extremes, and each of these must be refused.
    movie.view.floating_offset = c.offset;
    movie.view.geometry_changed = 0;
    EXPECT_FALSE(BuildMovieFrame(movie.state, movie.view, movie.picture, frame)) << c.name;
    EXPECT_EQ(movie.state.frame.header(), before) << c.name;
    EXPECT_EQ(movie.Width(), 8) << c.name;
    EXPECT_EQ(movie.view.geometry_changed, 0) << c.name;
  }
}

// An odd width loses its last column, so both views are equally wide and stay in the frame.
TEST(MovieFrame, OddWidthDropsTheLastColumn) {
  for (int offset : {0, -50}) {  // -50 with the width taken as 8: m = -2
    Movie movie;
    movie.view.floating_offset = offset;
    const Grab g = RgbPattern(9, 2);
    ASSERT_TRUE(movie.Build(g));
    // Width 9 is taken as 8, in halves of 4. Offset -50 gives m = -50 * 8 / 400 * 2 = -2, so the
    // frame is 12 wide.
    ASSERT_EQ(movie.Width(), 8 + 2 * std::abs(offset * 8 / 400 * 2));
    // The right view sits at 4, or at 4 + 2 * 2 = 8 when m is negative. Its four columns must show
    // sources 4..7 of memory row 1.
    const int right_x = offset < 0 ? 4 + 2 * std::abs(offset * 8 / 400 * 2) : 4;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(FrameAt(movie.state.frame, right_x + k, 1), PatternPixel(4 + k, 1)) << offset;
    }
  }
}

}  // namespace
}  // namespace tavora
