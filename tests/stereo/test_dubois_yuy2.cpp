// Dubois merged straight from YUY2 rows into window pixels, against the steps it fuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/draw.h"
#include "stereo/anaglyph.h"
#include "stereo/dubois_wide.h"
#include "stereo/movie_frame.h"
#include "stereo/presentation.h"
#include "stereo/stereo_method.h"
#include "stereo/yuy2_rows.h"
#include "test_support.h"

namespace tavora {
namespace {

const int kDubois = CodeOf(StereoMethod::kDubois);

// Every pixel the wide path takes equals the tables' YUY2, Dubois and spread one after the other;
// nothing past them is written.
TEST(DuboisYuy2, WideRowMatchesTheStepsItFuses) {
  constexpr int kPixels = 4096;
  std::vector<uint8_t> a = test::Noise(2 * kPixels, 1), b = test::Noise(2 * kPixels, 2);
  // Extreme luma with extreme chroma, where the clamps act.
  for (int k = 0; k < 64; ++k) {
    a[4 * k] = b[4 * k + 2] = (k & 1) ? 255 : 0;
    a[4 * k + 1] = b[4 * k + 3] = (k & 2) ? 255 : 0;
    a[4 * k + 3] = b[4 * k + 1] = (k & 4) ? 255 : 0;
  }
  for (const YuvMatrix matrix : {YuvMatrix::kBt601, YuvMatrix::kBt709}) {
    SCOPED_TRACE(matrix == YuvMatrix::kBt709 ? "BT.709" : "BT.601");
    std::vector<uint8_t> bgr_a(3 * kPixels), bgr_b(3 * kPixels), merged(3 * kPixels);
    Yuy2RowToBgrPlain(a.data(), kPixels, bgr_a.data(), matrix);
    Yuy2RowToBgrPlain(b.data(), kPixels, bgr_b.data(), matrix);
    for (int x = 0; x < kPixels; ++x)  // one pixel at a time never takes the wide path
      AnaglyphRow(kDubois, merged.data() + 3 * x, bgr_a.data() + 3 * x, bgr_b.data() + 3 * x, 1);
    for (const int n : {0, 15, 16, 17, 47, kPixels}) {
      std::vector<uint32_t> wide(size_t(n) + 4, 0xA5A5A5A5u);
      const int done = DuboisYuy2RowWide(wide.data(), a.data(), b.data(), n, matrix);
      ASSERT_EQ(done % 16, 0);
      ASSERT_LE(done, n);
      std::vector<uint32_t> spread(size_t(done) + 1);
      PixelsFrom24(merged.data(), spread.data(), done);
      for (int x = 0; x < done; ++x) ASSERT_EQ(wide[x], spread[x]) << "n " << n << " x " << x;
      for (size_t x = done; x < wide.size(); ++x) ASSERT_EQ(wide[x], 0xA5A5A5A5u) << n;
    }
  }
}

// The player's merged rows against the frame Image composed whole, at 1:1 where rows go straight
// to the window: views with tails and odd widths, swapped, with margins.
struct FrameCase {
  int frame_width, swap, floating_offset;
};

constexpr FrameCase kFrameCases[] = {
    {2 * 331, 0, 0}, {2 * 331, 1, 0}, {2 * 48, 1, 0}, {2 * 21, 0, 0},
    {2 * 14, 1, 0},  {2 * 64, 0, 3},  {2 * 65, 1, 0},
};

TEST(DuboisYuy2, PlayerRowsMatchTheWholeFrame) {
  constexpr int kHeight = 37;
  for (const FrameCase& c : kFrameCases) {
    const int stride = 2 * c.frame_width + 6;
    const std::vector<uint8_t> bytes =
        test::Noise(size_t(stride) * kHeight, uint32_t(c.frame_width));
    const GrabbedFrame grabbed{bytes.data(), bytes.size(),      c.frame_width, kHeight,
                               stride,       GrabFormat::kYuy2, true};
    Surface surfaces[2];
    for (int path = 0; path < 2; ++path) {
      ViewState view;
      view.stereo_type = kDubois;
      view.client = ClientRect{0, 0, c.frame_width / 2, kHeight};
      view.swap = c.swap;
      view.floating_offset = c.floating_offset;
      view.movie_shown = 1;
      view.geometry_changed = 1;
      PictureState picture;
      MovieFrameState frames;
      Presentation presentation;
      surfaces[path] = Surface::Create(c.frame_width / 2, kHeight);
      if (path == 0) {
        PendingMovieFrame pending;
        ASSERT_TRUE(PrepareMovieFrame(frames, view, picture, grabbed, pending));
        ASSERT_EQ(PresentMovieFrame(frames, presentation, surfaces[0], view, picture, pending), 0);
      } else {
        ASSERT_TRUE(BuildMovieFrame(frames, view, picture, grabbed));
        ASSERT_EQ(PresentFrame(presentation, surfaces[1], view, picture, &frames.frame), 0);
      }
    }
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < c.frame_width / 2; ++x)
        ASSERT_EQ(surfaces[0].Row(y)[x], surfaces[1].Row(y)[x])
            << "width " << c.frame_width << " swap " << c.swap << " x " << x << " y " << y;
  }
}

}  // namespace
}  // namespace tavora
