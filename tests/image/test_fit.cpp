#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "image/fit.h"
#include "platform/parallel.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;
using test::PixelAt;

uint32_t Grey(int v) {
  return uint32_t(v) * 0x010101u;
}

// Pixel bytes of a 24-bit Image, padding included.
std::vector<uint8_t> PixelBytes(const Image& image) {
  const uint8_t* p = ImagePixels(image);
  return std::vector<uint8_t>(
      p, p + size_t(ImageRowBytes(ImageWidth(image), 24)) * ImageHeight(image));
}

Image RandomImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  return MakeImage(w, h, [&](int, int) { return uint32_t(rng()) & 0xFFFFFFu; });
}

class ParallelOff {
 public:
  ParallelOff() { SetParallelEnabled(false); }
  ~ParallelOff() { SetParallelEnabled(true); }
};

// The resampling rules written out step by step, one pixel at a time, into a buffer of the whole
// fitted size, then placed on black; FitImage must agree with it to the byte.
std::vector<uint8_t> FittedByTheSteps(const Image& source, int fw, int fh) {
  const int w = ImageWidth(source), h = ImageHeight(source);
  std::vector<uint8_t> out(size_t(fw) * fh * 3);
  auto src = [&](int x, int y, int ch) { return int(ImageRow24(source, y)[3 * x + ch]); };
  auto dst = [&](int c, int r, int ch) -> uint8_t& { return out[(size_t(r) * fw + c) * 3 + ch]; };
  if (fw > w || fh > h) {
    auto T = [](int a, int b) { return a * b / 255; };
    const int64_t sx = int64_t(w) * 16384 / fw, sy = int64_t(h) * 16384 / fh;
    for (int r = 0; r < fh; ++r) {
      for (int c = 0; c < fw; ++c) {
        const int64_t X = c * sx, Y = r * sy;
        const int x = int(X >> 14), y = int(Y >> 14);
        const int fx = int((X >> 6) & 255), fy = int((Y & 16383) >> 6);
        for (int ch = 0; ch < 3; ++ch) {
          if (x < w - 1 && y < h - 1) {
            const int top = (T(fx, src(x + 1, y, ch)) + T(255 - fx, src(x, y, ch))) & 255;
            const int bottom =
                (T(fx, src(x + 1, y + 1, ch)) + T(255 - fx, src(x, y + 1, ch))) & 255;
            dst(c, r, ch) = uint8_t(T(top, 255 - fy) + T(bottom, fy));
          } else {
            dst(c, r, ch) = uint8_t(src(x, y, ch));
          }
        }
      }
    }
    return out;
  }
  std::vector<int64_t> kx(size_t(fw) + 1), ky(size_t(fh) + 1);
  for (int k = 0; k <= fw; ++k) kx[size_t(k)] = int64_t(k) * 8192 / w;
  for (int k = 0; k <= fh; ++k) ky[size_t(k)] = int64_t(k) * 8192 / h;
  const int64_t ex = int64_t(fw) * 8192 / w, ey = int64_t(fh) * 8192 / h;
  std::vector<int64_t> vsum(size_t(fw) * 3, 0);
  int64_t v = h;
  int row = 0;
  for (int y = 0; y < h; ++y) {
    int64_t hsum[3] = {0, 0, 0};
    int64_t o = w;
    int column = 0;
    for (int x = 0; x < w; ++x) {
      if (fw < o) {
        for (int ch = 0; ch < 3; ++ch) hsum[ch] += ex * src(x, y, ch);
        o -= fw;
        continue;
      }
      for (int ch = 0; ch < 3; ++ch) {
        const int64_t X = (hsum[ch] + src(x, y, ch) * kx[size_t(o)]) >> 13;
        int64_t& vs = vsum[size_t(column) * 3 + ch];
        if (fh < v) {
          vs += ey * X;
        } else {
          dst(column, row, ch) = uint8_t((vs + X * ky[size_t(v)]) >> 13);
          vs = X * ky[size_t(fh - v)];
        }
        hsum[ch] = src(x, y, ch) * kx[size_t(fw - o)];
      }
      o = o + w - fw;
      ++column;
    }
    if (fh < v) {
      v -= fh;
    } else {
      v = v + h - fh;
      ++row;
    }
  }
  return out;
}

std::vector<uint8_t> ExpectedFit(const Image& source, int bw, int bh) {
  const FittedSize f = FitSize(ImageWidth(source), ImageHeight(source), bw, bh);
  const int row_bytes = ImageRowBytes(bw, 24);
  std::vector<uint8_t> result(size_t(row_bytes) * bh, 0);
  const std::vector<uint8_t> fitted = FittedByTheSteps(source, f.width, f.height);
  const int ox = (bw - f.width) / 2, oy = (bh - f.height) / 2;
  for (int r = 0; r < f.height; ++r)
    for (int c = 0; c < f.width; ++c)
      if (ox + c >= 0 && ox + c < bw && oy + r >= 0 && oy + r < bh)
        std::memcpy(&result[size_t(oy + r) * row_bytes + size_t(ox + c) * 3],
                    &fitted[(size_t(r) * f.width + c) * 3], 3);
  return result;
}

struct SizeCase {
  int w, h, bw, bh;
  FittedSize expected;
};

TEST(FitSizeTest, FollowsThePerMilleRule) {
  const SizeCase cases[] = {
      {1000, 500, 500, 500, {500, 250}},
      {100, 100, 300, 200, {200, 200}},
      {7, 5, 3, 2, {2, 2}},  // 2500 < 2333 fails: height-bound, 2 * 7 / 5 = 2
      // Products beyond 32 bits.
      {65535, 65534, 65535, 65535, {65535, 65534}},
      {65534, 65535, 65535, 65535, {65534, 65535}},
      // The per-mille comparison truncates: a hair too wide for the box.
      {1002, 1, 1001, 1, {1002, 1}},
      // A thin picture can fit to nothing across.
      {65535, 1, 100, 100, {100, 0}},
      {5, 5, 0, 5, {0, 0}},
      {0, 5, 5, 5, {0, 0}},
  };
  for (const SizeCase& c : cases) {
    const FittedSize f = FitSize(c.w, c.h, c.bw, c.bh);
    EXPECT_EQ(f.width, c.expected.width) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
    EXPECT_EQ(f.height, c.expected.height) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
  }
}

TEST(FitImageTest, WidePictureIsCentredBetweenBlackBands) {
  const Image source = MakeImage(1000, 500, [](int, int) { return 0x204060u; });
  const Image fitted = FitImage(source, 500, 500);
  ASSERT_TRUE(fitted);
  ASSERT_EQ(ImageWidth(fitted), 500);
  ASSERT_EQ(ImageHeight(fitted), 500);
  for (int y = 0; y < 500; ++y) {
    const uint32_t expected = (y >= 125 && y < 375) ? 0x204060u : 0u;
    for (int x = 0; x < 500; x += 7) ASSERT_EQ(PixelAt(fitted, x, y), expected) << x << "," << y;
    ASSERT_EQ(PixelAt(fitted, 499, y), expected) << y;
  }
}

TEST(FitImageTest, SmallPictureIsEnlargedAndPlacedFiftyColumnsIn) {
  const Image source = MakeImage(100, 100, [](int, int) { return Grey(200); });
  const Image fitted = FitImage(source, 300, 200);
  ASSERT_TRUE(fitted);
  ASSERT_EQ(ImageWidth(fitted), 300);
  ASSERT_EQ(ImageHeight(fitted), 200);
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(PixelAt(fitted, 49, y), 0u);
    EXPECT_NE(PixelAt(fitted, 50, y), 0u);
    EXPECT_NE(PixelAt(fitted, 249, y), 0u);
    EXPECT_EQ(PixelAt(fitted, 250, y), 0u);
  }
}

TEST(FitImageTest, ZeroBoxKeepsTheBytes) {
  const Image source = RandomImage(37, 23, 1);
  const Image fitted = FitImage(source, 0, 0);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(ImageWidth(fitted), 37);
  EXPECT_EQ(ImageHeight(fitted), 23);
  EXPECT_EQ(PixelBytes(fitted), PixelBytes(source));
}

TEST(FitImageTest, ReductionTruncatesEachPass) {
  // 2 x 2 to 1 x 1: each row is halved and cut, then the two rows: rows of 1 + 2 and 2 + 3 give
  // 1 and 2, then (1 + 2) / 2 = 1, where the plain average of the four would be 2.
  const Image source = MakeImage(2, 2, [](int x, int y) { return Grey(y == 1 ? 1 + x : 2 + x); });
  const Image fitted = FitImage(source, 1, 1);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(PixelAt(fitted, 0, 0), Grey(1));

  // 3 to 2 leaves the weights 5461 + 2730 = 8191 per pass: white comes out as 254, then 253.
  const Image white = MakeImage(3, 3, [](int, int) { return 0xFFFFFFu; });
  const Image reduced = FitImage(white, 2, 2);
  ASSERT_TRUE(reduced);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelAt(reduced, x, y), Grey(253));
}

TEST(FitImageTest, EnlargementFollowsTheProductTable) {
  // Bottom row 0, 255; top row 100, 200. Steps of half a pixel: the fractions are 0 and 128, and
  // the last source column and row are copied.
  const Image source = MakeImage(2, 2, [](int x, int y) {
    static const int v[2][2] = {{100, 200}, {0, 255}};
    return Grey(v[y][x]);
  });
  const Image fitted = FitImage(source, 4, 4);
  ASSERT_TRUE(fitted);
  // Rows from the bottom. Row 0, column 1: T(128, 255) + T(127, 0) = 128. Row 1, column 0:
  // T(0, 127) + T(100, 128) = 50. Row 1, column 1: top 128, bottom T(128, 200) + T(127, 100) =
  // 100 + 49 = 149, so T(128, 127) + T(149, 128) = 63 + 74 = 137.
  const int expected[4][4] = {
      {0, 128, 255, 255}, {50, 137, 255, 255}, {100, 100, 200, 200}, {100, 100, 200, 200}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(PixelAt(fitted, c, 3 - r), Grey(expected[r][c])) << "row " << r << " column " << c;
}

struct BoxCase {
  int w, h, bw, bh;
};

TEST(FitImageTest, FittedSizeOfNothingGivesTheBlackBox) {
  const BoxCase cases[] = {{2, 1, 1, 1}, {300, 1, 100, 100}, {1, 300, 100, 100}};
  for (const BoxCase& c : cases) {
    const Image fitted =
        FitImage(MakeImage(c.w, c.h, [](int, int) { return 0xFFFFFFu; }), c.bw, c.bh);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(ImageWidth(fitted), c.bw);
    EXPECT_EQ(ImageHeight(fitted), c.bh);
    const std::vector<uint8_t> bytes = PixelBytes(fitted);
    EXPECT_EQ(std::vector<uint8_t>(bytes.size(), 0), bytes) << c.w << "x" << c.h;
  }
}

TEST(FitImageTest, OnlyTwentyFourBitPicturesAndSaneBoxes) {
  Image eight = ImageCreate(4, 4, 8);
  ASSERT_TRUE(eight);
  EXPECT_FALSE(FitImage(eight, 2, 2));
  const Image source = MakeImage(4, 4, [](int, int) { return 0u; });
  EXPECT_FALSE(FitImage(source, -1, 4));
  EXPECT_FALSE(FitImage(source, 4, 70000));
}

// Odd ratios, one-pixel sides, fitted sizes that overhang the box, and sizes large enough for the
// work to be split over both cores: FitImage against the step-by-step rules, with and without the
// split.
TEST(FitImageTest, MatchesTheStepsWithAndWithoutTheSecondCore) {
  const BoxCase cases[] = {
      {7, 5, 3, 2},          {8, 5, 3, 2},         {640, 100, 7, 7},   {3, 3, 2, 2},
      {13, 3, 5, 5},         {3, 13, 5, 5},        {1002, 1, 1001, 1}, {2003, 1, 2001, 1},
      {1001, 777, 333, 250}, {641, 479, 640, 479}, {5, 3, 17, 11},     {1, 1, 7, 5},
      {2, 3, 9, 9},          {97, 61, 1001, 631},  {3, 2, 3001, 2002}, {1, 1, 1001, 2000},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh);
    const Image source = RandomImage(c.w, c.h, unsigned(c.w * 31 + c.h));
    const std::vector<uint8_t> expected = ExpectedFit(source, c.bw, c.bh);
    const Image both = FitImage(source, c.bw, c.bh);
    ASSERT_TRUE(both);
    EXPECT_TRUE(PixelBytes(both) == expected);
    ParallelOff single;
    const Image one = FitImage(source, c.bw, c.bh);
    ASSERT_TRUE(one);
    EXPECT_TRUE(PixelBytes(one) == expected);
  }
}

// Fed row by row from the top in batches, reduction and enlargement give FitImage's bytes.
TEST(StreamingFitTest, GivesFitImagesBytesFromRowsTopFirst) {
  const BoxCase cases[] = {
      {7, 5, 3, 2},         {8, 5, 3, 2},          {640, 100, 7, 7},      {3, 3, 2, 2},
      {13, 3, 5, 5},        {3, 13, 5, 5},         {1002, 1, 1001, 1},    {1001, 777, 333, 250},
      {641, 479, 640, 479}, {300, 997, 40, 31},    {600, 200, 3840, 10},  {2000, 900, 100, 1},
      {50, 40, 0, 0},       {1200, 800, 640, 401}, {5, 3, 17, 11},        {1, 1, 7, 5},
      {2, 3, 9, 9},         {97, 61, 1001, 631},   {1734, 57, 3840, 108},
  };
  for (const BoxCase& c : cases) {
    for (const int batch : {1, 3, 16}) {
      SCOPED_TRACE(testing::Message()
                   << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh << " by " << batch);
      const Image source = RandomImage(c.w, c.h, unsigned(c.w * 31 + c.h));
      const Image whole = FitImage(source, c.bw, c.bh);
      ASSERT_TRUE(whole);
      StreamingFit stream(c.w, c.h, c.bw, c.bh, batch);
      ASSERT_TRUE(stream.valid());
      for (int y = 0; y < c.h; y += batch) {
        const int rows = std::min(batch, c.h - y);
        for (int i = 0; i < rows; ++i)
          std::memcpy(stream.Row(y + i), ImageRow24(source, c.h - 1 - (y + i)), 3 * size_t(c.w));
        ASSERT_TRUE(stream.RowsDone(y + rows));
      }
      const Image streamed = stream.Finish();
      ASSERT_TRUE(streamed);
      EXPECT_EQ(ImageWidth(streamed), ImageWidth(whole));
      EXPECT_TRUE(PixelBytes(streamed) == PixelBytes(whole));
    }
  }
  StreamingFit unfinished(8, 8, 4, 4, 1);
  EXPECT_FALSE(unfinished.Finish());
}

// The two views of a side-by-side box made straight from the source: each part gets exactly the
// box's columns it asks for, where it asks, whether the fit reduces or enlarges, by FitImageInto
// or fed row by row; the rest of each view stays black.
TEST(FitPartsTest, EachPartGetsTheBoxColumnsItAsksFor) {
  const BoxCase cases[] = {{1001, 777, 334, 250}, {7, 5, 6, 2},        {641, 479, 640, 479},
                           {97, 61, 1001, 631},   {6000, 20, 3840, 9}, {5, 3, 17, 11}};
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh);
    const Image source = RandomImage(c.w, c.h, unsigned(c.w + c.h));
    const Image box = FitImage(source, c.bw, c.bh);
    ASSERT_TRUE(box);
    const int half = c.bw / 2, d = 3, band = 2;
    // View 0 shifted right by d, view 1 not; both with a band of black rows below.
    auto make_view = [&] { return MakeImage(half + d, c.bh + band, [](int, int) { return 0u; }); };
    auto expected_view = [&](int x0, int column) {
      Image view = make_view();
      for (int r = 0; r < c.bh; ++r)
        std::memcpy(ImageRow24(view, r + band) + 3 * column, ImageRow24(box, r) + 3 * x0,
                    3 * size_t(half));
      return PixelBytes(view);
    };
    Image views[2] = {make_view(), make_view()};
    const FitPart parts[2] = {{&views[0], 0, half, d, band}, {&views[1], half, half, 0, band}};
    ASSERT_TRUE(FitImageInto(source, c.bw, c.bh, parts));
    EXPECT_TRUE(PixelBytes(views[0]) == expected_view(0, d));
    EXPECT_TRUE(PixelBytes(views[1]) == expected_view(half, 0));

    views[0] = make_view();
    views[1] = make_view();
    StreamingFit stream(c.w, c.h, c.bw, c.bh, 4, parts);
    ASSERT_TRUE(stream.valid());
    for (int y = 0; y < c.h; ++y) {
      std::memcpy(stream.Row(y), ImageRow24(source, c.h - 1 - y), 3 * size_t(c.w));
      ASSERT_TRUE(stream.RowsDone(y + 1));
    }
    EXPECT_TRUE(stream.Finished());
    EXPECT_FALSE(stream.Finish());  // the views hold it
    EXPECT_TRUE(PixelBytes(views[0]) == expected_view(0, d));
    EXPECT_TRUE(PixelBytes(views[1]) == expected_view(half, 0));
  }
}

TEST(FitPartsTest, APartItsPictureCannotHoldIsRefused) {
  const Image source = RandomImage(40, 20, 5);
  Image view = MakeImage(20, 10, [](int, int) { return 0u; });
  const FitPart too_wide[] = {{&view, 0, 20, 1, 0}};
  const FitPart too_low[] = {{&view, 0, 20, 0, 1}};
  const FitPart outside_the_box[] = {{&view, 30, 20, 0, 0}};
  for (const auto& parts : {too_wide, too_low, outside_the_box}) {
    EXPECT_FALSE(FitImageInto(source, 40, 10, {parts, 1}));
    EXPECT_FALSE(StreamingFit(40, 20, 40, 10, 1, {parts, 1}).valid());
  }
}

}  // namespace
}  // namespace tavora
