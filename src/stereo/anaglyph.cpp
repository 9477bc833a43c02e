// Anaglyphs (methods 9-17): both eyes merged into one colour picture at source resolution in the
// composition picture, which the blit then scales into the window.
#include "stereo/anaglyph.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/parallel.h"
#include "stereo/composition_cache.h"
#include "stereo/draw_eye.h"
#include "stereo/dubois_wide.h"
#include "stereo/eye_rows.h"
#include "stereo/gray_anaglyph_wide.h"
#include "stereo/overlays.h"
#include "stereo/panorama.h"
#include "stereo/renderers.h"

namespace tavora {

namespace {

using T = AnaglyphTables;

// The coefficients in the order of AnaglyphTables::Coefficient. Each table entry is the byte
// times q x 1024 in double precision, truncated toward zero; q x 1024 is exact in double, so
// these are the factors 306.176, 601.088, ... to the last bit.
constexpr double kCoefficients[T::kCoefficientCount] = {
    0.299,     0.587,     0.114,       // luma
    0.4561,    0.500484,  0.176381,    // Dubois red from the first eye
    0.0434706, 0.0879388, 0.00155529,  // ... minus the second eye
    0.0400822, 0.0378246, 0.0157589,   // Dubois green, first eye (minus)
    0.378476,  0.73364,   0.0184503,   // ... second eye (blue minus)
    0.0152161, 0.0205971, 0.00546856,  // Dubois blue, first eye (minus)
    0.0721527, 0.112961,  1.2264,      // ... second eye (red, green minus)
};

constexpr AnaglyphTables BuildTables() {
  AnaglyphTables t{};
  for (int c = 0; c < T::kCoefficientCount; ++c) {
    const double k = kCoefficients[c] * 1024.0;
    t.factor[c] = k;
    for (int i = 0; i < 256; ++i) t.fixed[c][i] = static_cast<int32_t>(i * k);
  }
  for (int k = 0; k < 456; ++k) t.clamp10[k] = k < 100 ? 0 : k > 355 ? 255 : k - 100;
  // floor(q x i + 0.5) in exact integer arithmetic.
  for (int i = 0; i < 256; ++i) {
    t.rw[i] = uint8_t((i * 299 + 500) / 1000);
    t.gw[i] = uint8_t((i * 587 + 500) / 1000);
    t.bw[i] = uint8_t((i * 114 + 500) / 1000);
  }
  for (int k = 0; k < 316; ++k) t.clamp8[k] = uint8_t(std::clamp(k - 30, 0, 255));
  return t;
}

constexpr AnaglyphTables kTables = BuildTables();

static_assert(kTables.fixed[T::kDuboisRedAr][255] == 119096);
static_assert(kTables.rw[255] + kTables.gw[255] + kTables.bw[255] == 255);

// Pixel bytes are blue, green, red.
inline uint8_t Y8(const uint8_t* p) {
  return kTables.clamp8[46 + kTables.rw[p[2]] + kTables.gw[p[1]] + kTables.bw[p[0]]];
}

inline uint8_t Clamp10(int32_t sum) {
  return uint8_t(kTables.clamp10[(sum + 102400) >> 10]);
}

inline uint8_t Y10(const uint8_t* p) {
  return Clamp10(kTables.fixed[T::kLumaR][p[2]] + kTables.fixed[T::kLumaG][p[1]] +
                 kTables.fixed[T::kLumaB][p[0]]);
}

// Dubois sums each output from six table terms. The three outputs are packed into one 64-bit
// word, 21 bits each (red, green, blue from the low end), so a pixel takes six lookups and adds
// instead of eighteen. Packed addition is exact: every output sum plus the clamp's bias lies in
// [0, 2^19), the range clamp10 is indexed with, so no field borrows from or carries into its
// neighbour once the bias is added.
constexpr int kDuboisFieldBits = 21;
constexpr int64_t kDuboisFieldMask = (int64_t(1) << kDuboisFieldBits) - 1;

constexpr int64_t PackDubois(int64_t red, int64_t green, int64_t blue) {
  return red + green * (int64_t(1) << kDuboisFieldBits) +
         blue * (int64_t(1) << (2 * kDuboisFieldBits));
}

struct DuboisPacked {
  int64_t term[6][256];  // first eye red, green, blue; second eye red, green, blue
};

constexpr DuboisPacked BuildDuboisPacked() {
  DuboisPacked p{};
  const auto& f = kTables.fixed;
  for (int v = 0; v < 256; ++v) {
    p.term[0][v] =
        PackDubois(f[T::kDuboisRedAr][v], -f[T::kDuboisGreenAr][v], -f[T::kDuboisBlueAr][v]);
    p.term[1][v] =
        PackDubois(f[T::kDuboisRedAg][v], -f[T::kDuboisGreenAg][v], -f[T::kDuboisBlueAg][v]);
    p.term[2][v] =
        PackDubois(f[T::kDuboisRedAb][v], -f[T::kDuboisGreenAb][v], -f[T::kDuboisBlueAb][v]);
    p.term[3][v] =
        PackDubois(-f[T::kDuboisRedBr][v], f[T::kDuboisGreenBr][v], -f[T::kDuboisBlueBr][v]);
    p.term[4][v] =
        PackDubois(-f[T::kDuboisRedBg][v], f[T::kDuboisGreenBg][v], -f[T::kDuboisBlueBg][v]);
    p.term[5][v] =
        PackDubois(-f[T::kDuboisRedBb][v], -f[T::kDuboisGreenBb][v], f[T::kDuboisBlueBb][v]);
  }
  return p;
}

constexpr DuboisPacked kDuboisPacked = BuildDuboisPacked();
constexpr int64_t kDuboisBias = PackDubois(102400, 102400, 102400);

inline uint8_t DuboisField(int64_t packed, int field) {
  return uint8_t(
      kTables.clamp10[((packed >> (kDuboisFieldBits * field)) & kDuboisFieldMask) >> 10]);
}

// One pixel of a method: a is the first eye, b the second, out gets blue, green, red.
template <int kMethod>
inline void Pixel(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  if constexpr (kMethod == 9) {
    const uint8_t gb = Y8(b);
    out[0] = gb, out[1] = gb, out[2] = Y8(a);
  } else if constexpr (kMethod == 10) {
    out[0] = 0, out[1] = Y8(b), out[2] = Y8(a);
  } else if constexpr (kMethod == 11) {
    out[0] = Y8(b), out[1] = 0, out[2] = Y8(a);
  } else if constexpr (kMethod == 12) {
    const uint8_t yb = Y10(b);
    out[0] = Y10(a), out[1] = yb, out[2] = yb;
  } else if constexpr (kMethod == 13) {
    out[0] = b[0], out[1] = b[1], out[2] = a[2];
  } else if constexpr (kMethod == 14) {
    out[0] = b[0], out[1] = b[1], out[2] = Y8(a);
  } else if constexpr (kMethod == 15) {
    const auto& t = kDuboisPacked.term;
    const int64_t sum =
        kDuboisBias + t[0][a[2]] + t[1][a[1]] + t[2][a[0]] + t[3][b[2]] + t[4][b[1]] + t[5][b[0]];
    out[2] = DuboisField(sum, 0);
    out[1] = DuboisField(sum, 1);
    out[0] = DuboisField(sum, 2);
  } else if constexpr (kMethod == 16) {
    out[0] = a[0], out[1] = b[1], out[2] = b[2];
  } else {
    static_assert(kMethod == 17);
    out[0] = Y10(a), out[1] = b[1], out[2] = b[2];
  }
}

template <int kMethod>
void Row(uint8_t* out, const uint8_t* first, const uint8_t* second, int n) {
  for (int x = 0; x < n; ++x, out += 3, first += 3, second += 3) Pixel<kMethod>(out, first, second);
}

// Dubois takes the wide registers where it can, the tables for what they leave.
void DuboisRow(uint8_t* out, const uint8_t* first, const uint8_t* second, int n) {
  const size_t done = size_t(DuboisRowWide(out, first, second, n));
  Row<15>(out + 3 * done, first + 3 * done, second + 3 * done, n - int(done));
}

// The anaglyphs of gray values likewise.
template <int kMethod>
void GrayRow(uint8_t* out, const uint8_t* first, const uint8_t* second, int n) {
  const size_t done = size_t(GrayAnaglyphRowWide(kMethod, out, first, second, n));
  Row<kMethod>(out + 3 * done, first + 3 * done, second + 3 * done, n - int(done));
}

// The leading pixels of a row merged straight into window pixels, for the methods that can;
// returns how many (the rest go through the row and the 24-to-32-bit spread).
using AnaglyphPixelsFunction = int (*)(uint32_t* out, const uint8_t* first, const uint8_t* second,
                                       int n);

template <int kMethod>
int GrayPixels(uint32_t* out, const uint8_t* first, const uint8_t* second, int n) {
  return GrayAnaglyphPixelsWide(kMethod, out, first, second, n);
}

int NoPixels(uint32_t*, const uint8_t*, const uint8_t*, int) {
  return 0;
}

// A method's row merge, and its merge straight into window pixels.
struct AnaglyphFunctions {
  AnaglyphRowFunction row;
  AnaglyphPixelsFunction pixels;
};

template <int kMethod>
constexpr AnaglyphFunctions Wide() {
  return {&GrayRow<kMethod>, &GrayPixels<kMethod>};
}

// A code outside 9..17 is taken as 9.
AnaglyphFunctions FunctionsFor(int stereo_type) {
  switch (stereo_type) {
    case 10:
      return Wide<10>();
    case 11:
      return Wide<11>();
    case 12:
      return Wide<12>();
    case 13:
      return {&Row<13>, &NoPixels};
    case 14:
      return Wide<14>();
    case 15:
      return {&DuboisRow, &DuboisPixelsWide};
    case 16:
      return {&Row<16>, &NoPixels};
    case 17:
      return Wide<17>();
    default:
      return Wide<9>();
  }
}

// Destination sizes stay far from int overflow whatever zoom is stored.
int ClampSize(int64_t v) {
  return int(std::clamp<int64_t>(v, -(int64_t(1) << 28), int64_t(1) << 28));
}

// The stored or fitted zoom; the fit compares the area with basis x h.
void Fit(ViewState& view, int area_w, int area_h, int64_t basis, int64_t h) {
  if (view.fit == 1)
    view.zoom =
        int(std::min(SafeDiv(int64_t(area_w) * 100, basis), SafeDiv(int64_t(area_h) * 100, h)));
}

int DrawPairAnaglyph(RenderContext& ctx, AnaglyphRowFunction row_fn, const EyeSource& left,
                     const EyeSource& right) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const int w = left.width(), h = left.height();
  const int64_t fit_w = std::max(w, 0), fit_h = std::max(h, 1);
  Fit(view, area_w, area_h, fit_w, fit_h);
  const int64_t zoom = view.zoom;
  const int mode = view.width_mode;
  const int dw = ClampSize(WidthInMode(fit_w, zoom, mode));
  const int dh = ClampSize(fit_h * zoom / 100);
  const int x = (area_w - dw) / 2, y = (area_h - dh) / 2;
  if (BordersDue(view)) {
    FillBorders(target, 0, 0, area_w, area_h, x, y, dw, dh);
    BordersPainted(view);
  }

  // The cache is left's size; each eye is read with its own row length, and what a smaller
  // right picture lacks counts as black.
  if (Image* cache = w > 0 && h > 0 ? CompositionTarget(ctx, false, w, h) : nullptr) {
    const bool swapped = view.swap == 1;
    const EyeRows first = PairEye(swapped ? right : left);
    const EyeRows second = PairEye(swapped ? left : right);
    ParallelRows(h, 3L * w, [&](int begin, int end) {
      std::vector<uint8_t> scratch_first, scratch_second;
      for (int i = begin; i < end; ++i)
        row_fn(ImageRow24(*cache, i), EyeRow(first, i, w, scratch_first),
               EyeRow(second, i, w, scratch_second), w);
    });
    const DibSource composed = ImageSource(*cache);
    if (view.panorama_scroll == 0) {
      DrawEye(target, composed, {0, 0, w, h}, {x, y, dw, dh}, Mirror::kNone, SmoothPath(view));
    } else {
      // One pass of the scroll: the strip 1:1 at the top over the whole width, on black.
      FillRect(target, 0, 0, area_w, area_h, MakeRgb(0, 0, 0));
      const int offset = PanoramaOffset(view.panorama_scroll, view.panorama_elapsed_ms, w, area_w);
      DrawPanoramaStrip(target, 0, 0, area_w, composed, w, h, offset);
    }
    ReleaseCompositionTarget(ctx, false);
  }
  DrawHelpText(target, view);
  return 0;
}

int DrawFrameAnaglyph(RenderContext& ctx, AnaglyphRowFunction row_fn,
                      AnaglyphPixelsFunction pixels_fn, const EyeSource& frame) {
  Surface& target = ctx.target;
  ViewState& view = ctx.view;
  const int area_w = target.width(), area_h = target.height();
  const int w = frame.width(), h = frame.height();
  const int view_w = std::max(w, 0) / 2;
  const int64_t basis = FrameViewWidth(std::max(w, 0), view.width_mode);
  const int64_t fit_h = std::max(h, 1);
  Fit(view, area_w, area_h, basis, fit_h);
  const int dw = ClampSize(basis * view.zoom / 100);
  const int dh = ClampSize(fit_h * view.zoom / 100);
  const int x = (area_w - dw) / 2, y = (area_h - dh) / 2;
  // The geometry flag stays set here: it tells the cache below to start afresh.
  if (BordersDue(view)) {
    FillBorders(target, 0, 0, area_w, area_h, x, y, dw, dh);
    BordersPainted(view, /*keep_geometry_flag=*/true);
  }

  if (Image* cache = view_w > 0 && h > 0 ? CompositionTarget(ctx, true, view_w, h) : nullptr) {
    const bool usable = frame.pixels && LoadLE16(frame.info + dib::kBitCount) == 24;
    const size_t stride = size_t(ImageRowBytes64(uint64_t(w), 24));
    // The right view starts half way through each row's bytes.
    const size_t half_bytes = size_t(w) * 3 / 2;
    const bool swapped = view.swap == 1;
    // At 1:1 on the plain path, wholly inside the window, the blit copies each composed row
    // unchanged: each row then goes straight to the window (bottom row first) instead of
    // through the composition picture.
    const bool direct = !SmoothPath(view) && dw == view_w && dh == h && x >= 0 && y >= 0 &&
                        int64_t(x) + dw <= area_w && int64_t(y) + dh <= area_h;
    // A frame that can merge its own rows straight into the window does so.
    const bool fused =
        direct && usable && row_fn == &DuboisRow && frame.rows && frame.rows->dubois_pixels;
    ParallelRows(h, 3L * view_w, [&](int begin, int end) {
      std::vector<uint8_t> row_buffer(direct ? size_t(view_w) * 3 : 0);
      std::vector<uint8_t> frame_row(frame.rows ? size_t(w) * 3 : 0);
      for (int i = begin; i < end; ++i) {
        if (fused && frame.rows &&
            frame.rows->dubois_pixels(frame.rows->context, i, swapped,
                                      target.Row(y + h - 1 - i) + x, view_w))
          continue;
        uint8_t* out = direct ? row_buffer.data() : ImageRow24(*cache, i);
        if (!usable) {
          std::memset(out, 0, size_t(view_w) * 3);
        } else {
          const uint8_t* row = frame.rows
                                   ? frame.rows->row(frame.rows->context, i, frame_row.data())
                                   : frame.pixels + size_t(i) * stride;
          const uint8_t* left_view = row;
          const uint8_t* right_view = row + half_bytes;
          const uint8_t* first = swapped ? right_view : left_view;
          const uint8_t* second = swapped ? left_view : right_view;
          if (direct) {
            uint32_t* window = target.Row(y + h - 1 - i) + x;
            const int done = pixels_fn(window, first, second, view_w);
            row_fn(out, first + 3 * size_t(done), second + 3 * size_t(done), view_w - done);
            PixelsFrom24(out, window + done, view_w - done);
            continue;
          }
          row_fn(out, first, second, view_w);
        }
        if (direct) PixelsFrom24(out, target.Row(y + h - 1 - i) + x, view_w);
      }
    });
    if (!direct)
      DrawEye(target, ImageSource(*cache), {0, 0, view_w, h}, {x, y, dw, dh}, Mirror::kNone,
              SmoothPath(view));
  }
  DrawHelpText(target, view);
  return 0;
}

}  // namespace

const AnaglyphTables& GetAnaglyphTables() {
  return kTables;
}

int AnaglyphY8(int r, int g, int b) {
  const uint8_t p[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
  return Y8(p);
}

int AnaglyphY10(int r, int g, int b) {
  const uint8_t p[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
  return Y10(p);
}

AnaglyphRowFunction AnaglyphRowFor(int stereo_type) {
  return FunctionsFor(stereo_type).row;
}

int DrawAnaglyph(RenderContext& ctx, const EyeSource& left, const EyeSource& right) {
  const AnaglyphFunctions functions = FunctionsFor(ctx.view.stereo_type);
  return IsFrameSource(right) ? DrawFrameAnaglyph(ctx, functions.row, functions.pixels, left)
                              : DrawPairAnaglyph(ctx, functions.row, left, right);
}

}  // namespace tavora
