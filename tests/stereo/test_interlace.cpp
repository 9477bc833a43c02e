#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/parallel.h"
#include "render_stage.h"
#include "stereo/interlace.h"
#include "stereo/presentation.h"
#include "stereo/renderers.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0;

// Shown at 100 percent unless a test says otherwise.
struct Stage : test::RenderStage {
  Stage(int w, int h) : RenderStage(w, h) {
    view.fit = 0;
    view.zoom = 100;
  }
};

bool SameSurface(const Surface& a, const Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}

Image Solid(int w, int h, uint32_t c) {
  return MakeImage(w, h, [c](int, int) { return c; });
}

// A frame whose left half is `left` and right half `right`.
Image SplitFrame(int w, int h, uint32_t left, uint32_t right) {
  return MakeImage(w, h, [=](int x, int) { return x < w / 2 ? left : right; });
}

// Every pixel different, so any misplaced pixel shows.
Image Coded(int w, int h, uint32_t seed) {
  return MakeImage(w, h, [=](int x, int y) {
    return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed * 97u) & 0xFFFFFF;
  });
}

enum Eye { kFirst, kSecond, kNone };

struct Point {
  int x, y;
  Eye eye;
};

struct ParityCase {
  const char* name;
  Renderer draw;
  int area_w, area_h, pic_w, pic_h, width_mode, high_quality;
  std::vector<Point> points;
};

// Red is the left view, green the right; the first eye is the left view unless swapped.
TEST(Interlace, FirstEyeLandsOnTheOddParity) {
  const ParityCase cases[] = {
      // Destination height 400 in 600: y = 100 becomes 101.
      {"row",
       &DrawRowInterlaced,
       800,
       600,
       200,
       400,
       0,
       0,
       {{300, 101, kFirst},
        {300, 102, kSecond},
        {499, 500, kSecond},
        {300, 100, kNone},
        {300, 501, kNone},
        {299, 101, kNone},
        {500, 101, kNone}}},
      // Half width: 2 x (200 x 100 / 400) = 100 columns, smoothed horizontally only.
      {"row half width smooth",
       &DrawRowInterlaced,
       800,
       600,
       200,
       400,
       6,
       1,
       {{350, 101, kFirst}, {449, 102, kSecond}, {349, 101, kNone}, {450, 101, kNone}}},
      // Width 400 in 801: x = 200 becomes 201.
      {"column",
       &DrawColumnInterlaced,
       801,
       300,
       400,
       100,
       0,
       0,
       {{201, 100, kFirst},
        {202, 100, kSecond},
        {600, 199, kSecond},
        {200, 100, kNone},
        {601, 100, kNone},
        {201, 99, kNone},
        {201, 200, kNone}}},
      {"column smooth",
       &DrawColumnInterlaced,
       801,
       300,
       400,
       100,
       0,
       1,
       {{201, 150, kFirst}, {202, 150, kSecond}, {599, 150, kFirst}}},
      // x0 = 100, y = 50: x becomes 101.
      {"checkerboard",
       &DrawDlpCheckerboard,
       400,
       300,
       200,
       200,
       0,
       1,
       {{101, 50, kFirst},
        {102, 50, kSecond},
        {101, 51, kSecond},
        {102, 51, kFirst},
        {300, 249, kFirst},
        {100, 50, kNone},
        {301, 50, kNone},
        {101, 250, kNone}}},
  };
  for (const ParityCase& c : cases) {
    for (bool frame : {false, true}) {
      for (int swap : {0, 1}) {
        Stage s(c.area_w, c.area_h);
        s.view.swap = swap;
        s.view.width_mode = c.width_mode;
        s.view.high_quality = c.high_quality;
        Image l = Solid(c.pic_w, c.pic_h, kRed), r = Solid(c.pic_w, c.pic_h, kGreen);
        // The frame holds both views side by side, each as wide as a pair picture.
        Image f = SplitFrame(2 * c.pic_w, c.pic_h, kRed, kGreen);
        frame ? s.Frame(c.draw, f) : s.Pair(c.draw, l, r);
        for (const Point& p : c.points) {
          const uint32_t first = swap ? kGreen : kRed, second = swap ? kRed : kGreen;
          const uint32_t want = p.eye == kFirst ? first : p.eye == kSecond ? second : kBlack;
          EXPECT_EQ(s.At(p.x, p.y), want) << c.name << (frame ? " frame" : " pair") << " swap "
                                          << swap << " at " << p.x << "," << p.y;
        }
      }
    }
  }
}

// Each pixel tells its eye (red byte), column (green) and row from the top (blue).
Image Tagged(int w, int h, uint32_t tag) {
  return MakeImage(w, h, [=](int x, int y) { return tag << 16 | uint32_t(x) << 8 | uint32_t(y); });
}
uint32_t Tag(uint32_t tag, int x, int y) {
  return tag << 16 | uint32_t(x) << 8 | uint32_t(y);
}

TEST(Interlace, RowsTakeSourceRowsByIndexArithmetic) {
  // H = 8 at zoom 50: 4 rows, pairs from DIB rows 0 and 4, that is rows 7 and 3 from the top.
  Stage s(8, 11);
  s.view.zoom = 50;
  Image l = Tagged(8, 8, 1), r = Tagged(8, 8, 2);
  s.Pair(&DrawRowInterlaced, l, r);
  // y = (11 - 4) / 2 = 3, odd; shown width 4 x (8 x 50 / 400) = 4 at x = 2, nearest columns 0,2,..
  EXPECT_EQ(s.At(2, 3), Tag(1, 0, 3));
  EXPECT_EQ(s.At(2, 4), Tag(2, 0, 3));
  EXPECT_EQ(s.At(3, 5), Tag(1, 2, 7));
  EXPECT_EQ(s.At(5, 6), Tag(2, 6, 7));
  EXPECT_EQ(s.At(2, 7), kBlack);
}

TEST(Interlace, ColumnsOfAnOddWidthFrameStayWholePixels) {
  // Frame 7 wide: views of 3 columns, the right one from column 3. Zoom 400: 12 columns, pairs
  // from view columns 0, 0, 1, 1, 2, 2.
  Stage s(30, 10);
  s.view.zoom = 400;
  Image f = MakeImage(7, 1, [](int x, int) { return uint32_t(x); });
  s.Frame(&DrawColumnInterlaced, f);
  // x = 9 (x + 12 odd); y = (10 - 4) / 2 = 3.
  const uint32_t want[12] = {0, 3, 0, 3, 1, 4, 1, 4, 2, 5, 2, 5};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(s.At(9 + i, 3), want[i]) << i;
  EXPECT_EQ(s.At(21, 3), kBlack);
}

TEST(Dlp, CellsTakeTheirOwnSourceRows) {
  // H = 5 at zoom 100: 4 rows from DIB rows 0..3 (the top row is dropped); W = 5: 4 columns,
  // pairs from columns 0 and 2. x0 = 3, y = 3: x = 4.
  Stage s(10, 10);
  Image l = Tagged(5, 5, 1), r = Tagged(5, 5, 2);
  s.Pair(&DrawDlpCheckerboard, l, r);
  EXPECT_EQ(s.At(4, 3), Tag(1, 0, 1));
  EXPECT_EQ(s.At(5, 3), Tag(2, 0, 1));
  EXPECT_EQ(s.At(6, 3), Tag(1, 2, 1));
  EXPECT_EQ(s.At(4, 4), Tag(2, 0, 2));
  EXPECT_EQ(s.At(5, 4), Tag(1, 0, 2));
  EXPECT_EQ(s.At(7, 6), Tag(1, 2, 4));
}

TEST(Interlace, FitUsesTheShownWidthBasisAndStoredZoomIsKept) {
  struct Case {
    bool frame;
    int mode, area_w, area_h, pic_w, pic_h, want;
  } cases[] = {
      {false, 0, 800, 600, 400, 300, 200},
      {true, 0, 800, 900, 800, 300, 200},
      {true, 6, 800, 900, 800, 300, 300},
      {true, 5, 800, 900, 800, 300, 100},
  };
  for (Renderer draw :
       {&DrawRowInterlaced, &DrawColumnInterlaced, &DrawSharpLcd, &DrawDlpCheckerboard}) {
    for (const Case& c : cases) {
      Stage s(c.area_w, c.area_h);
      s.view.fit = 1;
      s.view.width_mode = c.mode;
      Image p = Solid(c.pic_w, c.pic_h, kRed);
      c.frame ? s.Frame(draw, p) : s.Pair(draw, p, p);
      EXPECT_EQ(s.view.zoom, c.want) << c.frame << " mode " << c.mode;
    }
    Stage s(100, 100);
    s.view.zoom = 500;  // above the fit: no lowering
    Image p = Solid(50, 50, kRed);
    s.Pair(draw, p, p);
    EXPECT_EQ(s.view.zoom, 500);
  }
}

TEST(Interlace, RowPanoramaScrollsTheComposedRowsAtTheOddY) {
  // 300 x 50 pictures whose low 16 bits are the column; area 200 x 100.
  Image l = MakeImage(300, 50, [](int x, int) { return 0x010000u | uint32_t(x); });
  Image r = MakeImage(300, 50, [](int x, int) { return 0x020000u | uint32_t(x); });
  Stage s(200, 100);
  s.view.panorama_scroll = 1;
  s.view.panorama_elapsed_ms = 10000;  // half a turn: column 150
  s.Pair(&DrawRowInterlaced, l, r);
  // 50 rows at y = 25 (odd).
  EXPECT_EQ(s.At(0, 25), 0x010000u | 150);
  EXPECT_EQ(s.At(0, 26), 0x020000u | 150);
  EXPECT_EQ(s.At(149, 74), 0x020000u | 299);
  EXPECT_EQ(s.At(150, 25), 0x010000u);  // continues from the picture's start
  EXPECT_EQ(s.At(0, 24), kBlack);
  EXPECT_EQ(s.At(0, 75), kBlack);

  // A frame source is not scrolled: centred as usual.
  Stage f(200, 100);
  f.view.panorama_scroll = 1;
  f.view.panorama_elapsed_ms = 10000;
  Image frame = SplitFrame(200, 50, kRed, kGreen);
  f.Frame(&DrawRowInterlaced, frame);
  EXPECT_EQ(f.At(50, 25), kRed);
  EXPECT_EQ(f.At(49, 25), kBlack);
}

TEST(Sharp, SubpixelPatternSpreadsColumnsOverPairs) {
  EXPECT_EQ(SubpixelPattern(3, 4), (std::vector<uint16_t>{1, 1, 2}));
  EXPECT_EQ(SubpixelPattern(4, 2), (std::vector<uint16_t>{1, 0, 1, 0}));
  for (auto [n, p] : {std::pair{7, 100}, {100, 7}, {5, 5}, {1, 32767}, {65535, 3}}) {
    int sum = 0;
    for (uint16_t e : SubpixelPattern(n, p)) sum += e;
    EXPECT_EQ(sum, p) << n << " columns over " << p;
  }
}

// Left column i: red A0+i, green B0+i, blue C0+i; right column i: 10+i, 20+i, 30+i. The bottom
// source row is grey, so a vertical blend would show.
uint32_t LeftAt(int i) {
  return uint32_t(0xA0B0C0 + 0x010101 * i);
}
uint32_t RightAt(int i) {
  return uint32_t(0x102030 + 0x010101 * i);
}
Image SharpSource(int w, uint32_t (*colour)(int)) {
  return MakeImage(w, 2, [=](int x, int y) { return y == 0 ? colour(x) : 0x808080u; });
}

TEST(Sharp, SubpixelsAlternateBetweenTheEyes) {
  struct Case {
    int width, zoom, swap;
    std::vector<uint32_t> row;  // the top source row on screen from the odd x
  } cases[] = {
      // N = 3, P = 4: columns 0, 1, 2, 2. E1 = right, E2 = left; E2's green moves one pair on.
      {3, 300, 0, {0x100030, 0xA020C0, 0x11B031, 0xA121C1, 0x12B132, 0xA222C2, 0x12B232, 0xA222C2}},
      {3, 300, 1, {0xA000C0, 0x10B030, 0xA120C1, 0x11B131, 0xA221C2, 0x12B232, 0xA222C2, 0x12B232}},
      // N = 4, P = 2: columns 0 and 2.
      {4, 100, 0, {0x100030, 0xA020C0, 0x12B032, 0xA222C2}},
  };
  for (const Case& c : cases) {
    for (bool frame : {false, true}) {
      Stage s(20, 10);
      s.view.zoom = c.zoom;
      s.view.swap = c.swap;
      s.view.high_quality = 1;  // ignored: never smoothed
      Image l = SharpSource(c.width, LeftAt), r = SharpSource(c.width, RightAt);
      Image f = MakeImage(2 * c.width, 2, [&](int x, int y) {
        return y == 1 ? 0x808080u : x < c.width ? LeftAt(x) : RightAt(x - c.width);
      });
      frame ? s.Frame(&DrawSharpLcd, f) : s.Pair(&DrawSharpLcd, l, r);
      const int n = int(c.row.size());
      const int x = (20 - n) / 2 | 1;
      const int shown_h = 2 * c.zoom / 100, y = (10 - shown_h) / 2;
      for (int dy = 0; dy < shown_h / 2; ++dy)
        for (int i = 0; i < n; ++i)
          EXPECT_EQ(s.At(x + i, y + dy), c.row[size_t(i)])
              << "N " << c.width << " swap " << c.swap << " frame " << frame << " pixel " << i
              << " row " << dy;
      EXPECT_EQ(s.At(x - 1, y), kBlack);
      EXPECT_EQ(s.At(x + n, y), kBlack);
    }
  }
}

TEST(Sharp, MarkerStripWhileAMovieIsOpen) {
  Image strip = MakeSharpMarkerStrip();
  ASSERT_TRUE(strip);
  EXPECT_EQ(ImageWidth(strip), 1600);
  EXPECT_EQ(ImageHeight(strip), 10);
  for (int x : {0, 799, 1599}) {
    EXPECT_EQ(test::PixelAt(strip, x, 0), kBlack);
    for (int y = 1; y < 10; ++y) EXPECT_EQ(test::PixelAt(strip, x, y), 0x480000u);
  }
  Image p = Solid(4, 1, kRed);
  for (int movie : {0, 1}) {
    Stage s(100, 50);
    s.view.movie_shown = movie;
    s.cache.sharp_marker_strip = MakeSharpMarkerStrip();
    s.Pair(&DrawSharpLcd, p, p);
    EXPECT_EQ(s.At(0, 40), kBlack);
    EXPECT_EQ(s.At(0, 41), movie ? 0x480000u : kBlack);
    EXPECT_EQ(s.At(99, 49), movie ? 0x480000u : kBlack);
  }
}

const Renderer kAll[] = {&DrawRowInterlaced, &DrawColumnInterlaced, &DrawSharpLcd,
                         &DrawDlpCheckerboard};

TEST(Interlace, FrameSourceKeepsItsPictureUntilGeometryOrWidthModeChanges) {
  constexpr uint32_t kMark = 4242;  // in a header field nothing else writes
  auto mark = [](Image& i) { StoreLE32(i.header() + dib::kXPels, kMark); };
  auto marked = [](const Image& i) { return i && LoadLE32(i.header() + dib::kXPels) == kMark; };
  Image a = Coded(32, 12, 1), b = Coded(32, 12, 2);
  for (Renderer draw : kAll) {
    Stage s(64, 48);
    s.view.help_changed = 1;
    s.Frame(draw, a);
    ASSERT_TRUE(s.cache.image);
    EXPECT_EQ(s.view.geometry_changed, 0);
    EXPECT_EQ(s.view.help_changed, 0);
    mark(s.cache.image);

    s.Frame(draw, b);
    EXPECT_TRUE(marked(s.cache.image)) << "kept";
    Stage fresh(64, 48);
    fresh.Frame(draw, b);
    EXPECT_TRUE(SameSurface(s.target, fresh.target)) << "a kept picture is wholly recomposed";

    s.view.geometry_changed = 1;
    s.Frame(draw, b);
    EXPECT_FALSE(marked(s.cache.image)) << "geometry changed";
    EXPECT_EQ(s.view.geometry_changed, 0);

    mark(s.cache.image);
    s.view.width_mode = 5;
    s.Frame(draw, b);
    EXPECT_FALSE(marked(s.cache.image)) << "width mode changed";

    s.Pair(draw, a, b);
    EXPECT_FALSE(s.cache.image) << "a pair source frees it";
  }
}

TEST(Interlace, ParallelComposingMatchesSingle) {
  Image l = Coded(640, 480, 3), r = Coded(640, 480, 4), f = Coded(1280, 480, 5);
  for (Renderer draw : kAll) {
    for (bool frame : {false, true}) {
      Surface results[2];
      for (bool parallel : {true, false}) {
        SetParallelEnabled(parallel);
        Stage s(1300, 1000);
        frame ? s.Frame(draw, f) : s.Pair(draw, l, r);
        results[parallel] = std::move(s.target);
      }
      SetParallelEnabled(true);
      EXPECT_TRUE(SameSurface(results[0], results[1])) << frame;
    }
  }
}

TEST(Interlace, TooSmallAScaleComposesNothing) {
  Image p = Solid(10, 10, kRed);
  for (Renderer draw : kAll) {
    Stage s(50, 50);
    s.view.zoom = 1;
    s.Pair(draw, p, p);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) ASSERT_EQ(s.At(x, y), kBlack) << x << "," << y;
  }
}

TEST(Interlace, HostileSizesStayInsideBuffers) {
  Image tiny = Solid(1, 1, kRed), odd = Coded(7, 3, 6);
  for (Renderer draw : kAll) {
    for (int zoom : {1, 2000, -5, INT_MAX}) {
      for (int mode : {0, 5, 6}) {
        for (int swap : {0, 1}) {
          for (auto [w, h] : {std::pair{1, 1}, {33, 17}}) {
            Stage s(w, h);
            s.view.zoom = zoom;
            s.view.width_mode = mode;
            s.view.swap = swap;
            s.view.movie_shown = 1;
            s.cache.sharp_marker_strip = MakeSharpMarkerStrip();
            s.Pair(draw, tiny, odd);
            s.Pair(draw, odd, tiny);
            s.Frame(draw, odd);
            s.Frame(draw, tiny);
            s.Frame(draw, odd);
            s.view.panorama_scroll = 2;
            s.view.panorama_elapsed_ms = 123456;
            s.Pair(draw, odd, tiny);
            s.view.fit = 1;
            s.Frame(draw, odd);
            s.Pair(draw, tiny, tiny);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavora
