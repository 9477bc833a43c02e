// Method 23, the iZ3D monitor: each pair of eye pixels becomes one rear colour and one front gray
// through the lookup table, worked in linear light. The rear picture goes to the left half of the
// window, the front picture to the right half, both on the plain path.
#include "stereo/iz3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/parallel.h"
#include "stereo/draw_eye.h"
#include "stereo/eye_rows.h"
#include "stereo/half_fit.h"
#include "stereo/overlays.h"
#include "stereo/renderers.h"

namespace tavora {

namespace {

const std::array<uint16_t, 256>& LinearOfCode() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int v = 0; v < 256; ++v)
      t[v] = uint16_t(std::floor(std::pow(v / 255.0, 2.2) * kIz3dLinearMax + 0.5));
    return t;
  }();
  return table;
}

// INV: linear light back to a code.
const std::vector<uint8_t>& CodeOfLinear() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(kIz3dLinearMax + 1);
    for (int k = 0; k <= kIz3dLinearMax; ++k)
      t[k] = uint8_t(std::floor(std::pow(double(k) / kIz3dLinearMax, 1 / 2.2) * 255 + 0.5));
    return t;
  }();
  return table;
}

// LIN: the whole table in linear light, each channel's entries side by side so that a pixel's
// channel is one load: the rear and front light, and the rear code both as the table gives it and
// as its light gives it back. Cell (p, q, k) at ((255 - q) x 256 + p) x 3 + k.
struct Cell {
  uint16_t rear_light, front_light;
  uint8_t raw_rear, coded_rear;
  uint16_t unused;
};

constexpr size_t CellIndex(int p, int q, int k) {
  return (size_t(255 - q) * 256 + size_t(p)) * 3 + size_t(k);
}

struct LinearTable {
  std::vector<Cell> cells;
  uint32_t dark_front_sum = 0;  // the front light summed over the three channels of the unlit cell
};

const LinearTable& Linear() {
  static const LinearTable table = [] {
    LinearTable t;
    const std::array<uint16_t, 256>& lin = LinearOfCode();
    const std::vector<uint8_t>& code = CodeOfLinear();
    t.cells.resize(size_t(256) * 256 * 3);
    for (int q = 0; q < 256; ++q)
      for (int p = 0; p < 256; ++p)
        for (int k = 0; k < 3; ++k) {
          const size_t i = Iz3dRearOffset(p, q, k);
          const uint16_t rear = lin[kIz3dTable[i]];
          t.cells[CellIndex(p, q, k)] = {rear, lin[kIz3dTable[i + kIz3dFrontDistance]],
                                         kIz3dTable[i], code[rear], 0};
        }
    for (int k = 0; k < 3; ++k) t.dark_front_sum += t.cells[CellIndex(0, 0, k)].front_light;
    return t;
  }();
  return table;
}

struct PixelRule {
  const Cell* cells;
  const uint8_t* code;
  bool raw_rear;        // the table's own rear byte instead of the code of its light
  uint32_t dark_front;  // front light of a pixel whose rear carries no light
};

// The front gray is the rear light's own average of the channels' front light.
void ComposeRow(const PixelRule& rule, const uint8_t* column_eye, const uint8_t* row_eye,
                uint8_t* rear, uint8_t* front, int n) {
  const Cell* const cells = rule.cells;
  const bool raw_rear = rule.raw_rear;
  for (int x = 0; x < n; ++x, column_eye += 3, row_eye += 3, rear += 3, front += 3) {
    uint32_t sum = 0, weighted = 0;  // at most 3 x 32640^2: fits 32 bits unsigned
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      const Cell& cell = cells[CellIndex(column_eye[k], row_eye[k], k)];
      sum += cell.rear_light;
      weighted += uint32_t(cell.rear_light) * cell.front_light;
      rear[k] = raw_rear ? cell.raw_rear : cell.coded_rear;
    }
    // weighted / sum through doubles, which divide far faster than integers here and give the
    // same floor: both are exact, and a quotient that is no integer lies at least 1 / sum (over
    // 2^-17) from one, farther than the division's rounding error (under 2^32 x 2^-53).
    const uint32_t light = sum != 0 ? uint32_t(double(weighted) / double(sum)) : rule.dark_front;
    front[0] = front[1] = front[2] = rule.code[light];
  }
}

// Each output row: view_w rear pixels, then view_w front pixels.
void Compose(Image& out, const PixelRule& rule, const EyeRows& column_eye, const EyeRows& row_eye,
             int view_w, int h) {
  ParallelRows(h, 6L * view_w, [&](int begin, int end) {
    std::vector<uint8_t> scratch_column, scratch_row;
    for (int i = begin; i < end; ++i) {
      uint8_t* rear = ImageRow24(out, i);
      ComposeRow(rule, EyeRow(column_eye, i, view_w, scratch_column),
                 EyeRow(row_eye, i, view_w, scratch_row), rear, rear + size_t(view_w) * 3, view_w);
    }
  });
}

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
};

// The fitted zoom, relative to one half of the window; a stored zoom of 0 or above it is lowered
// to it, and the fit flag always takes it.
void LowerZoom(ViewState& view, int64_t fit_zoom) {
  if (view.fit == 1 || view.zoom <= 0 || view.zoom > fit_zoom) view.zoom = int(fit_zoom);
}

// A pair's width mode widens or narrows the picture before the fit and converts back after it.
Placement PlacePair(ViewState& view, int half, int area_h, int64_t w, int64_t h) {
  const int mode = view.width_mode;
  const PairFit fit = FitPairIn(half, area_h, w, h, mode);
  LowerZoom(view, fit.zoom);
  const int64_t z = view.zoom;
  const int64_t dw = WidthInMode(fit.basis, z, mode);
  const int64_t dh = z * h / 100;
  return {int((half - dw) / 2), int((area_h - dh) / 2), int(dw), int(dh)};
}

// A frame's basis is the shown width of one view.
Placement PlaceFrame(ViewState& view, int half, int area_h, int64_t basis, int64_t h) {
  LowerZoom(view, FitZoomIn(half, area_h, basis, h));
  const int64_t dw = basis * view.zoom / 100, dh = h * view.zoom / 100;
  return {int((half - dw) / 2), int((area_h - dh) / 2), int(dw), int(dh)};
}

void PaintBorders(RenderContext& ctx, int half, const Placement& at) {
  ViewState& view = ctx.view;
  if (!BordersDue(view)) return;
  Surface& target = ctx.target;
  const int area_w = target.width(), area_h = target.height();
  FillBorders(target, 0, 0, half, area_h, at.x, at.y, at.w, at.h);
  FillBorders(target, half, 0, half, area_h, at.x, at.y, at.w, at.h);
  // An odd window width leaves one column belonging to neither half.
  if (area_w > 2 * half) FillRect(target, 2 * half, 0, area_w, area_h, MakeRgb(0, 0, 0));
  BordersPainted(view);
}

}  // namespace

int Iz3dLinear(int code) {
  return LinearOfCode()[size_t(std::clamp(code, 0, 255))];
}

int Iz3dCode(int light) {
  return CodeOfLinear()[size_t(std::clamp(light, 0, kIz3dLinearMax))];
}

int DrawIz3d(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int half = target.width() / 2;
  const bool frame = IsFrameSource(right);
  const bool swapped = view.swap == 1;
  const int w = std::max(left.width(), 0), h = left.height();
  const int64_t fit_h = std::max(h, 1);
  const int view_w = frame ? w / 2 : w;
  const Placement at =
      frame ? PlaceFrame(view, half, target.height(), FrameViewWidth(w, view.width_mode), fit_h)
            : PlacePair(view, half, target.height(), w, fit_h);
  PaintBorders(ctx, half, at);

  Image out = view_w > 0 && h > 0 ? ImageCreate(2 * view_w, h, 24) : Image();
  if (out) {
    const LinearTable& linear = Linear();
    const uint32_t s = linear.dark_front_sum;
    const PixelRule rule{linear.cells.data(), CodeOfLinear().data(), !frame && !swapped,
                         frame ? (2 * s + 3) / 6 : s / 3};
    const EyeRows first = frame ? FrameEye(left, 0, view_w) : PairEye(left);
    const EyeRows second = frame ? FrameEye(left, 1, view_w) : PairEye(right);
    Compose(out, rule, swapped ? second : first, swapped ? first : second, view_w, h);
    const DibSource composed = ImageSource(out);
    DrawDibDraw(target, at.x, at.y, at.w, at.h, composed, 0, 0, view_w, h);
    DrawDibDraw(target, half + at.x, at.y, at.w, at.h, composed, view_w, 0, view_w, h);
  }
  DrawHelpText(target, view);
  return 0;
}

}  // namespace tavora
