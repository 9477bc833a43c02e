/*
 * Checks two overlay painters on filled surfaces. DrawHelpText draws nothing when help is off and
 * otherwise draws 18 lines of white text over a black shadow, 20 rows apart from row 22.
 * DrawCommentBand paints a rectangle black and centres grey text in it, leaving every pixel
 * outside the rectangle untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "image/comment_band.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "stereo/overlays.h"

namespace tavora {
namespace {

constexpr Rgb kGrey = MakeRgb(128, 128, 128), kWhite = MakeRgb(255, 255, 255);

Surface Filled(int w, int h, Rgb colour) {
  Surface s = Surface::Create(w, h);
  FillRect(s, 0, 0, w, h, colour);
  return s;
}

TEST(Overlay, HelpOffDrawsNothing) {
  Surface s = Filled(600, 420, kGrey);
  ViewState view;
  view.help_on = 0;
  DrawHelpText(s, view);
  // Every pixel must keep its grey fill.
  for (int y = 0; y < 420; ++y) {
    for (int x = 0; x < 600; ++x) ASSERT_EQ(s.At(x, y), kGrey) << x << "," << y;
  }
}

TEST(Overlay, HelpLinesAreWhiteOnABlackShadowFromRow22) {
  if (!GetTextRenderer()) GTEST_SKIP() << "no text renderer";
  Surface s = Filled(600, 420, kGrey);
  ViewState view;
  view.help_on = 1;
  DrawHelpText(s, view);
  int top = INT_MAX, bottom = -1, left = INT_MAX;
  bool black[18] = {}, white[18] = {};
  for (int y = 0; y < 420; ++y) {
    for (int x = 0; x < 600; ++x) {
      const Rgb c = s.At(x, y);
      if (c == kGrey) continue;
      ASSERT_TRUE(c == 0 || c == kWhite) << x << "," << y;  // plain text, no blending
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      // Line k covers rows 22 + 20k onward, so the last of the 18 lines starts at 22 + 17 * 20 =
      // 362.
      const int line = (y - 22) / 20;
      if (y >= 22 && line < 18) {
        (c == 0 ? black : white)[line] = true;
      }
      // Each white pixel has the shadow's pixel up and to the left (or more text over it).
      if (c == kWhite) {
        ASSERT_TRUE(x > 0 && y > 0) << x << "," << y;
        ASSERT_NE(s.At(x - 1, y - 1), kGrey) << x << "," << y;
      }
    }
  }
  // The first ink must fall within the first line's 20 rows.
  EXPECT_GE(top, 22);
  EXPECT_LT(top, 42);
  EXPECT_GE(left, 2);
  EXPECT_GE(bottom, 362);           // the last line's cell starts at 362
  EXPECT_LT(bottom, 362 + 20 + 1);  // and its white copy ends within the line's 20 rows
  for (int k = 0; k < 18; ++k) EXPECT_TRUE(black[k] && white[k]) << "line " << k;
}

TEST(Overlay, CommentBandFillsBlackAndCentresGreyText) {
  Surface s = Filled(300, 100, kWhite);
  DrawCommentBand(s, 50, 40, 250, 90, "Hi", "Times New Roman");
  int lo = INT_MAX, hi = -1, top = INT_MAX;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 300; ++x) {
      const Rgb c = s.At(x, y);
      // The band spans x 50..249 and y 40..89, with exclusive ends.
      if (x < 50 || x >= 250 || y < 40 || y >= 90) {
        ASSERT_EQ(c, kWhite) << x << "," << y;
        continue;
      }
      const int r = int(c >> 16), g = int((c >> 8) & 255), b = int(c & 255);
      ASSERT_TRUE(r == g && g == b && r <= 192) << x << "," << y;  // grey text over black
      if (c == 0) continue;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      top = std::min(top, y);
    }
  }
  // Without a text renderer only the black fill is checked. The position checks need drawn text.
  if (!GetTextRenderer()) return;
  ASSERT_GE(hi, 0) << "no text";
  // 150 is the middle of 50..250, and 45 is the band's top 40 plus its height 50 / 10.
  EXPECT_NEAR((lo + hi) / 2.0, 150, 3);
  EXPECT_GE(top, 45);  // a tenth of the band's height below its top
}

TEST(Overlay, CommentBandWithoutCommentIsPlainBlack) {
  Surface s = Filled(40, 20, kWhite);
  // An empty comment must give a plain black band.
  DrawCommentBand(s, 10, 5, 30, 15, "", "Times New Roman");
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
      ASSERT_EQ(s.At(x, y), inside ? 0u : kWhite) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tavora
