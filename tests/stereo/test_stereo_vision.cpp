#include <gtest/gtest.h>

#include <string>

#include "platform/draw.h"
#include "render_stage.h"
#include "stereo/presentation.h"
#include "stereo/renderers.h"
#include "stereo/stereo_method.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;
using test::RenderStage;

// One eye's screen is 64 x 36, so the picture area holds 128 x 36.
constexpr int kScreenW = 64, kScreenH = 36;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                   kBlack = 0;

// The left view is red with a blue first column, the right view green with a white one, so the
// first and last drawn columns show that each eye's whole picture went in.
Image LeftEye(int w, int h) {
  return MakeImage(w, h, [](int x, int) { return x == 0 ? kBlue : kRed; });
}
Image RightEye(int w, int h) {
  return MakeImage(w, h, [](int x, int) { return x == 0 ? kWhite : kGreen; });
}
// A movie frame holding both views side by side, each w wide.
Image Frame(int w, int h) {
  return MakeImage(2 * w, h, [w](int x, int) {
    return x < w ? (x == 0 ? kBlue : kRed) : (x == w ? kWhite : kGreen);
  });
}

struct Case {
  const char* name;
  bool frame;  // a movie frame w x h per view (2w wide) instead of a pair of w x h pictures
  int w, h;
  int width_mode;
  int fit, zoom;
  int swap;
  int want_zoom;
  int x, y, dw, dh;  // each eye's picture inside its half
};

const Case kCases[] = {
    // 64*100/36 = 177 is not below 16*100/16: fitted on the height, zoom 36*100/16 = 225.
    {"pair fitted to the height", false, 16, 16, kWidthNormal, 1, 0, 0, 225, 14, 0, 36, 36},
    {"pair fitted to the width", false, 32, 9, kWidthNormal, 1, 0, 0, 200, 0, 9, 64, 18},
    {"swapped pair", false, 16, 16, kWidthNormal, 1, 0, 1, 225, 14, 0, 36, 36},
    {"stored zoom above the fit is lowered", false, 16, 16, kWidthNormal, 0, 300, 0, 225, 14, 0, 36,
     36},
    {"stored zoom below the fit is kept", false, 16, 16, kWidthNormal, 0, 100, 0, 100, 24, 10, 16,
     16},
    // Double width: fitted as 32 wide (fitW 64), then counted from 16: zoom 200, 2*(16*200/100).
    {"pair at double width", false, 16, 16, kWidthDouble, 1, 0, 0, 200, 0, 2, 64, 32},
    // Half width: fitted as 8 wide (fitW 18), then counted from 16: zoom 225, 16*225/200.
    {"pair at half width", false, 16, 16, kWidthHalf, 1, 0, 0, 225, 23, 0, 18, 36},
    // An odd width counts from 2*(15/2) = 14: fitW 2*(7*36/16) = 30, zoom 3000/14 = 214,
    // 14*214/200 = 14 wide, 16*214/100 = 34 high.
    {"odd pair at half width", false, 15, 16, kWidthHalf, 1, 0, 0, 214, 25, 1, 14, 34},
    // 30 wide: fitted as 15 (fitW 32, zoom 3200/15 = 213), 2*(15*213/100) = 62 wide.
    {"odd pair at double width", false, 15, 16, kWidthDouble, 1, 0, 0, 213, 1, 1, 62, 34},
    {"frame halves", true, 16, 16, kWidthNormal, 1, 0, 0, 225, 14, 0, 36, 36},
    {"swapped frame halves", true, 16, 16, kWidthNormal, 1, 0, 1, 225, 14, 0, 36, 36},
    // A view of a 32-wide frame is shown 32 wide at double width, 8 at half width.
    {"frame at double width", true, 16, 16, kWidthDouble, 1, 0, 0, 200, 0, 2, 64, 32},
    {"frame at half width", true, 16, 16, kWidthHalf, 1, 0, 0, 225, 23, 0, 18, 36},
};

// Checks one eye's picture at (x, y, dw, dh) inside the half starting at `half_x`: its first and
// last columns, and the black around it.
void ExpectEye(const RenderStage& s, const Case& c, int half_x, uint32_t edge, uint32_t body,
               const std::string& what) {
  const int x = half_x + c.x, mid = c.y + c.dh / 2;
  EXPECT_EQ(s.At(x, c.y), edge) << what;
  EXPECT_EQ(s.At(x, c.y + c.dh - 1), edge) << what;
  EXPECT_EQ(s.At(x + c.dw - 1, mid), body) << what;
  if (c.x > 0) {
    EXPECT_EQ(s.At(x - 1, mid), kBlack) << what;
  }
  if (c.x + c.dw < kScreenW) {
    EXPECT_EQ(s.At(x + c.dw, mid), kBlack) << what;
  }
  if (c.y > 0) {
    EXPECT_EQ(s.At(x, c.y - 1), kBlack) << what;
  }
  if (c.y + c.dh < kScreenH) {
    EXPECT_EQ(s.At(x, c.y + c.dh), kBlack) << what;
  }
}

TEST(StereoVision, EachEyeIsCentredInItsHalf) {
  for (const Case& c : kCases) {
    RenderStage s(2 * kScreenW, kScreenH);
    FillRect(s.target, 0, 0, 2 * kScreenW, kScreenH, kWhite);  // the surround must be painted
    s.view.width_mode = c.width_mode;
    s.view.fit = c.fit;
    s.view.zoom = c.zoom;
    s.view.swap = c.swap;
    const int result = c.frame ? s.Frame(&DrawStereoVision, Frame(c.w, c.h))
                               : s.Pair(&DrawStereoVision, LeftEye(c.w, c.h), RightEye(c.w, c.h));
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_EQ(s.view.zoom, c.want_zoom) << c.name;
    const int left_half = c.swap == 1 ? kScreenW : 0;
    ExpectEye(s, c, left_half, kBlue, kRed, std::string(c.name) + ": left view");
    ExpectEye(s, c, kScreenW - left_half, kWhite, kGreen, std::string(c.name) + ": right view");
  }
}

TEST(StereoVision, SurroundIsPaintedOnlyAfterALayoutOrHelpChange) {
  const Image l = LeftEye(16, 16), r = RightEye(16, 16);  // drawn at x 14..49 of each half
  for (const bool help : {false, true}) {
    RenderStage s(2 * kScreenW, kScreenH);
    s.view.geometry_changed = help ? 0 : 1;
    s.view.help_changed = help ? 1 : 0;
    FillRect(s.target, 0, 0, 2 * kScreenW, kScreenH, kWhite);
    s.Pair(&DrawStereoVision, l, r);
    EXPECT_EQ(s.At(0, 0), kBlack) << help;
    EXPECT_EQ(s.At(2 * kScreenW - 1, kScreenH - 1), kBlack) << help;
    EXPECT_EQ(s.view.geometry_changed, 0) << help;
    EXPECT_EQ(s.view.help_changed, 0) << help;

    FillRect(s.target, 0, 0, 2 * kScreenW, kScreenH, kWhite);
    s.Pair(&DrawStereoVision, l, r);
    EXPECT_EQ(s.At(0, 0), kWhite) << help;
    EXPECT_EQ(s.At(kScreenW + 13, 0), kWhite) << help;
    EXPECT_EQ(s.At(kScreenW + 14, 0), kWhite) << help;  // the right view's white first column
  }
}

TEST(StereoVision, NothingToDrawLeavesTheTargetAndZoomAlone) {
  const Image l = LeftEye(16, 16), r = RightEye(16, 16);
  RenderStage narrow(1, kScreenH);  // no room for an eye
  EXPECT_EQ(narrow.Pair(&DrawStereoVision, l, r), 1);
  EXPECT_EQ(narrow.view.zoom, 0);
  EXPECT_EQ(narrow.view.geometry_changed, 1);

  RenderStage s(2 * kScreenW, kScreenH);
  RenderContext ctx{s.target, s.view, s.picture, s.cache};
  EyeSource left = EyeSourceOf(l);
  left.pixels = nullptr;
  EXPECT_EQ(DrawStereoVision(ctx, left, EyeSourceOf(r)), 1);
  EXPECT_EQ(s.view.zoom, 0);
  EXPECT_EQ(s.view.geometry_changed, 1);
}

struct DispatchCase {
  StereoMethod method;
  bool stereo_output;
  int active;
  Renderer want;
};

TEST(StereoVision, OnlyTheRunningOutputOfMethod22GetsBothEyes) {
  const DispatchCase cases[] = {
      {StereoMethod::k3DVision, true, 1, &DrawStereoVision},
      {StereoMethod::k3DVision, false, 1, &DrawSingleView},  // the main window meanwhile
      {StereoMethod::k3DVision, true, 0, &DrawSingleView},   // the output is not running
      {StereoMethod::kSingleView, true, 1, &DrawSingleView},
      {StereoMethod::kSideBySide, true, 1, &DrawSideBySide},
  };
  for (const DispatchCase& c : cases) {
    ViewState view;
    view.stereo_type = CodeOf(c.method);
    view.stereo_vision_active = c.active;
    EXPECT_EQ(RendererFor(view, c.stereo_output), c.want)
        << CodeOf(c.method) << " output " << c.stereo_output << " active " << c.active;
  }
}

TEST(StereoVision, PresentationForTheOutputComposesBothEyes) {
  const Image l = LeftEye(16, 16), r = RightEye(16, 16);
  for (const bool output : {false, true}) {
    ViewState view;
    PictureState picture;
    Presentation presentation;
    presentation.stereo_output = output;
    Surface target = Surface::Create(2 * kScreenW, kScreenH);
    view.stereo_type = CodeOf(StereoMethod::k3DVision);
    view.stereo_vision_active = 1;
    view.geometry_changed = 1;
    EXPECT_EQ(PresentPair(presentation, target, view, picture, &l, &r), 0);
    // 36 x 36 at zoom 225: one eye at x 46..81 of the whole area, or one at 14..49 of each half.
    EXPECT_EQ(target.At(20, 18), output ? kRed : kBlack) << output;
    EXPECT_EQ(target.At(kScreenW + 20, 18), output ? kGreen : kBlack) << output;
    EXPECT_EQ(target.At(kScreenW, 18), output ? kBlack : kRed) << output;
  }
}

}  // namespace
}  // namespace tavora
