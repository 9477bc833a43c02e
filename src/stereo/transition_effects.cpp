#include "stereo/transition_effects.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "image/comment_band.h"
#include "image/fit.h"
#include "platform/draw.h"
#include "platform/parallel.h"
#include "platform/surface.h"
#include "stereo/transition.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavora {

namespace transition_detail {

constexpr double kPi = 3.14159265358979323846;

bool Is24(const Image& image) {
  return image && ImageBitCount(image) == 24;
}

bool IsKey(const uint8_t* p) {
  return p[0] == kKeyBlue && p[1] == kKeyGreen && p[2] == kKeyRed;
}

void PutKey(uint8_t* p) {
  p[0] = kKeyBlue;
  p[1] = kKeyGreen;
  p[2] = kKeyRed;
}

// A w x h 24-bit Image of the key colour; the row padding stays zero.
Image KeyImage(int w, int h) {
  Image image = ImageCreate(w, h, 24);
  if (!image) return image;
  uint8_t* first = ImageRow24(image, 0);
  for (int x = 0; x < w; ++x) PutKey(first + 3 * x);
  const size_t row_bytes = size_t(ImageRowBytes(w, 24));
  for (int r = 1; r < h; ++r) std::memcpy(first + size_t(r) * row_bytes, first, row_bytes);
  return image;
}

// Work of one row of w pixels, for ParallelRows.
long RowCost(int w) {
  return long(w) * 3;
}
// Work of one view, for running the two views side by side.
long ViewCost(const Image& image) {
  return image ? long(ImageWidth(image)) * ImageHeight(image) * 3 : 0;
}

// Where the frame shows the key colour, the next picture's pixel, as far as the next picture
// reaches.
void ReplaceKey(Image& frame, const Image& next) {
  if (!Is24(next)) return;
  const int w = std::min<int>(ImageWidth(frame), ImageWidth(next));
  const int h = std::min<int>(ImageHeight(frame), ImageHeight(next));
  ParallelRows(h, RowCost(w), [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      uint8_t* out = ImageRow24(frame, r);
      const uint8_t* in = ImageRow24(next, r);
      for (int x = 0; x < 3 * w; x += 3) {
        if (IsKey(out + x)) std::memcpy(out + x, in + x, 3);
      }
    }
  });
}

// The Image an effect draws into. Alone it starts as the key colour. Over the next picture (of
// the same size) it starts as a copy of it and key-coloured source pixels are not written:
// KeyComposite of the effect's frame in one pass, without a second full-size Image. A frame
// Image of the right size is reused, so a running transition does not allocate per step.
class Canvas {
 public:
  Canvas(Image& out, int w, int h, const Image* under) : out_(out) {
    if (!(Is24(out) && ImageWidth(out) == w && ImageHeight(out) == h)) out = ImageCreate(w, h, 24);
    if (!out) return;
    if (under && Is24(*under) && ImageWidth(*under) == w && ImageHeight(*under) == h) {
      under_ = under;
      std::memcpy(ImagePixels(out), ImagePixels(*under), size_t(ImageRowBytes(w, 24)) * h);
      return;
    }
    late_under_ = under;
    uint8_t* first = ImageRow24(out, 0);
    for (int x = 0; x < w; ++x) PutKey(first + 3 * x);
    const size_t row_bytes = size_t(ImageRowBytes(w, 24));
    for (int r = 1; r < h; ++r) std::memcpy(first + size_t(r) * row_bytes, first, row_bytes);
  }
  // An underlay of another size is laid in afterwards.
  ~Canvas() {
    if (out_ && late_under_) ReplaceKey(out_, *late_under_);
  }

  bool ok() const { return bool(out_); }
  uint8_t* Row(int r) { return ImageRow24(out_, r); }

  // One pixel of the effect into dst, a pixel of this canvas.
  void Put(uint8_t* dst, const uint8_t* src) const {
    if (under_ && IsKey(src)) return;
    std::memcpy(dst, src, 3);
  }
  // n pixels from src to columns x.. of row r.
  void Span(int r, int64_t x, const uint8_t* src, int64_t n) {
    uint8_t* dst = Row(r) + 3 * x;
    std::memcpy(dst, src, size_t(n) * 3);
    if (!under_) return;
    const uint8_t* keep = ImageRow24(*under_, r) + 3 * x;
    for (int64_t i = 0; i < 3 * n; i += 3)
      if (IsKey(src + i)) std::memcpy(dst + i, keep + i, 3);
  }

 private:
  Image& out_;
  const Image* under_ = nullptr;
  const Image* late_under_ = nullptr;
};

// The numbers of the perspective mapping, for either form: `lines` is the count of destination
// lines (rows in the row form) and `span` their length.
struct PerspectiveLine {
  bool drawn = false;
  int source = 0;     // source line
  int64_t x0 = 0;     // position of the first pixel, in 1/16384 of a pixel
  int64_t xstep = 0;  // advance per pixel, same units
};

std::vector<PerspectiveLine> PerspectiveLines(int lines, int span, int angle) {
  angle = std::clamp(angle, -899, 899);
  const double a = angle * kPi / 1800;
  const double f = 272 * kPi / 1800;
  const int64_t L = lines;
  const int64_t C = int64_t(1024 * std::cos(a));
  const int64_t S = int64_t(1024 * std::sin(a));
  const int64_t T = int64_t(1024 * std::tan(f));
  const int64_t hw = span / 2;
  const int64_t D = L * (int64_t(1) << 20) / T;
  const int64_t P1 = (D - L * S) * T / 1024;
  const int64_t P2 = (D + L * S) * T / 1024;
  std::vector<PerspectiveLine> out(static_cast<size_t>(lines));
  // Positive for every picture size and clamped angle; kept as a guard against a division by 0.
  if (P1 <= 0 || P2 <= 0) return out;
  const double Q = double(L) * double(C) * double(L) * 1024.0;
  const double R = double(L) * double(hw) * double(int64_t(1) << 20);
  const int64_t a1 = int64_t(Q / double(P1)), a2 = int64_t(Q / double(P2));
  const int64_t b1 = int64_t(R / double(P1)), b2 = int64_t(R / double(P2));
  if (a1 + a2 == 0) return out;
  const int64_t K = (b1 - b2) * 1024 / (a1 + a2);
  const int64_t E0 = b1 - (a1 - 1024 * L) * K / 1024;
  const double Z = double(hw) * double(hw) * double(int64_t(1) << 24);
  const double tan_f = std::tan(f), sin_a = std::sin(a), cos_a = std::cos(a);
  for (int i = 0; i < lines; ++i) {
    const double s = L + double(i - L) * double(L) / (double(L - i) * tan_f * sin_a + L * cos_a);
    // Only source lines 0..lines-2 are drawn; testing the floating value first keeps a huge or
    // undefined quotient (denominator near 0) from being converted.
    if (!(s > -1.0 && s < double(lines))) continue;
    const int source = int(s);
    if (source < 0 || source >= lines - 1) continue;
    const int64_t E = E0 - i * K;
    if (E == 0) continue;
    const int64_t p = int64_t(Z / double(E));
    PerspectiveLine& line = out[size_t(i)];
    line.drawn = true;
    line.source = source;
    line.x0 = hw * 16384 - p;
    line.xstep = 2 * p / span;
  }
  return out;
}

bool SlideInto(Image& out, const Image& image, const Image* under, int step, int dx, int dy) {
  if (!Is24(image)) return false;
  const int w = ImageWidth(image), h = ImageHeight(image);
  Canvas canvas(out, w, h, under);
  if (!canvas.ok()) return false;
  const int64_t sx = int64_t(step) * w * dx / 100;
  const int64_t sy = int64_t(step) * h * dy / 100;
  // Destination columns whose source column x - sx lies inside the picture.
  const int64_t x_begin = std::max<int64_t>(0, sx), x_end = std::min<int64_t>(w, w + sx);
  if (x_begin >= x_end) return true;
  ParallelRows(h, RowCost(w), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int64_t source_row = y - sy;
      if (source_row < 0 || source_row >= h) continue;
      canvas.Span(y, x_begin, ImageRow24(image, int(source_row)) + 3 * (x_begin - sx),
                  x_end - x_begin);
    }
  });
  return true;
}

bool PerspectiveInto(Image& out, const Image& image, const Image* under, int angle, int variant) {
  if (!Is24(image)) return false;
  const int w = ImageWidth(image), h = ImageHeight(image);
  Canvas canvas(out, w, h, under);
  if (!canvas.ok()) return false;
  variant = ((variant % 4) + 4) % 4;
  const bool by_rows = variant >= 2;
  const bool mirrored = variant == 1 || variant == 3;
  const int lines = by_rows ? h : w;
  const int span = by_rows ? w : h;
  const std::vector<PerspectiveLine> map = PerspectiveLines(lines, span, angle);

  if (by_rows) {
    ParallelRows(h, RowCost(w), [&](int first, int last) {
      for (int d = first; d < last; ++d) {
        const PerspectiveLine& line = map[size_t(mirrored ? h - 1 - d : d)];
        if (!line.drawn) continue;
        const uint8_t* src = ImageRow24(image, mirrored ? h - 1 - line.source : line.source);
        uint8_t* dst = canvas.Row(d);
        int64_t pos = line.x0;
        for (int j = 0; j < w; ++j, pos += line.xstep) {
          const int64_t u = pos >> 14;
          if (u >= 0 && u < w - 1) canvas.Put(dst + 3 * j, src + 3 * u);
        }
      }
    });
    return true;
  }
  // Column form: each destination column c reads one source column along its height. Walking
  // the destination row by row keeps the writes sequential.
  std::vector<int> source_column(static_cast<size_t>(w), -1);
  for (int c = 0; c < w; ++c) {
    const PerspectiveLine& line = map[size_t(mirrored ? w - 1 - c : c)];
    if (line.drawn) source_column[size_t(c)] = mirrored ? w - 1 - line.source : line.source;
  }
  const uint8_t* pixels = ImagePixels(image);
  const size_t row_bytes = size_t(ImageRowBytes(w, 24));
  ParallelRows(h, RowCost(w), [&](int first, int last) {
    for (int j = first; j < last; ++j) {
      uint8_t* dst = canvas.Row(j);
      for (int c = 0; c < w; ++c) {
        const int sc = source_column[size_t(c)];
        if (sc < 0) continue;
        const PerspectiveLine& line = map[size_t(mirrored ? w - 1 - c : c)];
        const int64_t u = (line.x0 + j * line.xstep) >> 14;
        if (u >= 0 && u < h - 1) canvas.Put(dst + 3 * c, pixels + size_t(u) * row_bytes + 3 * sc);
      }
    }
  });
  return true;
}

bool GlobeInto(Image& out, const Image& image, const Image& map, const Image* under, int step) {
  if (!Is24(image)) return false;
  const int w = ImageWidth(image), h = ImageHeight(image);
  Canvas canvas(out, w, h, under);
  if (!canvas.ok()) return false;
  step = std::max(step, 0);
  // At step 100 the globe has shrunk to nothing (and the advance would divide by zero).
  if (!Is24(map) || step >= 100) return true;
  const int wm = ImageWidth(map), hm = ImageHeight(map);
  const int64_t scale = 100 - step;
  const int64_t k = 102400 / scale;
  const int64_t i0 = (h - scale * hm / 100) / 2;
  const int64_t c0 = (w - scale * wm / 100) / 2;
  // Map column of each of the W destination columns walked that shows the map, clipped to the
  // picture, which a map wider than the picture overhangs.
  std::vector<int> map_column, dest_column;
  for (int64_t j = 0; j < w; ++j) {
    const int64_t mx = j * k / 1024;
    if (mx >= wm - 1) break;
    const int64_t dc = c0 + j;
    if (dc < 0) continue;
    if (dc >= w) break;
    map_column.push_back(int(mx));
    dest_column.push_back(int(dc));
  }
  if (map_column.empty()) return true;
  const int64_t row_begin = std::max<int64_t>(i0, 0);
  const int rows = int(std::max<int64_t>(h - row_begin, 0));
  ParallelRows(rows, RowCost(int(map_column.size())), [&](int first, int last) {
    for (int q = first; q < last; ++q) {
      const int64_t i = row_begin + q;
      const int64_t my = (i - i0) * k / 1024;
      if (my >= hm - 1) break;
      const uint8_t* src = ImageRow24(map, int(my));
      uint8_t* dst = canvas.Row(int(i));
      for (size_t c = 0; c < map_column.size(); ++c)
        canvas.Put(dst + 3 * dest_column[c], src + 3 * map_column[c]);
    }
  });
  return true;
}

bool RollerInto(Image& out, const Image& image, const Image* under, int step) {
  if (!Is24(image)) return false;
  const int w = ImageWidth(image), h = ImageHeight(image);
  Canvas canvas(out, w, h, under);
  if (!canvas.ok()) return false;
  const int64_t a = int64_t(w) * step * 8 / 1000;
  const int64_t left = a + w / 10;     // where the roll begins
  const int64_t flat = left + w / 20;  // where the picture lies flat again
  const int d = w / 20 + 1;            // columns of roll
  const double t = d / 2.0;            // its radius
  const int64_t L = w / 5 + 1;
  // Source column shown at each roll column, -1 for none; the same for every row.
  std::vector<int> roll(static_cast<size_t>(d), -1);
  for (int j = 0; j < d; ++j) {
    if (left + j < 0 || left + j >= w) continue;
    double angle;
    if (t - j == 0) {
      angle = 1.5707963;
    } else {
      angle = std::atan(std::sqrt(2 * t * j - double(j) * j) / (t - j));
      if (angle < 0) angle += 3.1415926;
    }
    const double v = double(a) + double(L) * angle * 0.31830989161357204;
    if (v > -1 && v < w - 1) roll[size_t(j)] = int(v);
  }
  const int64_t flat_begin = std::clamp<int64_t>(flat, 0, w);
  ParallelRows(h, RowCost(w), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* src = ImageRow24(image, y);
      if (y < h - 1) {
        uint8_t* dst = canvas.Row(y) + 3 * left;
        for (int j = 0; j < d; ++j)
          if (roll[size_t(j)] >= 0) canvas.Put(dst + 3 * j, src + 3 * roll[size_t(j)]);
      }
      if (flat_begin < w) canvas.Span(y, flat_begin, src + 3 * flat_begin, w - flat_begin);
    }
  });
  return true;
}

// The two truncated terms of a dissolve: x / 100 for x = c x m below 2^16 is (x x 5243) >> 19
// exactly (the error stays below 1/100 up to 52428), which lets 16-bit lanes do it.
inline uint16_t Hundredth(uint32_t x) {
  return uint16_t((x * 5243u) >> 19);
}

bool DissolveInto(Image& out, const Image& current, const Image& next, int step) {
  if (!Is24(current) || !Is24(next)) return false;
  step = std::clamp(step, 0, 100);
  const int w = ImageWidth(current), h = ImageHeight(current);
  if (!(Is24(out) && ImageWidth(out) == w && ImageHeight(out) == h)) out = ImageCreate(w, h, 24);
  if (!out) return false;
  const uint32_t keep = uint32_t(100 - step), take = uint32_t(step);
  // Outside the next picture (never, for letterboxed pairs) only the current term counts.
  const int nw = std::min<int>(w, ImageWidth(next)), nh = ImageHeight(next);
  ParallelRows(h, RowCost(w), [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      uint8_t* o = ImageRow24(out, r);
      const uint8_t* c = ImageRow24(current, r);
      const int shared = r < nh ? 3 * nw : 0;
      int x = 0;
      if (shared > 0) {
        const uint8_t* n = ImageRow24(next, r);
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i mk = _mm_set1_epi16(int16_t(keep)), mt = _mm_set1_epi16(int16_t(take));
        const __m128i magic = _mm_set1_epi16(int16_t(5243));
        for (; x + 16 <= shared; x += 16) {
          const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
          const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + x));
          auto term = [&](__m128i bytes, __m128i m) {
            const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), m);
            const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), m);
            return _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(lo, magic), 3),
                                    _mm_srli_epi16(_mm_mulhi_epu16(hi, magic), 3));
          };
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x),
                           _mm_add_epi8(term(cv, mk), term(nv, mt)));
        }
#endif
        for (; x < shared; ++x) o[x] = uint8_t(Hundredth(c[x] * keep) + Hundredth(n[x] * take));
      }
      for (; x < 3 * w; ++x) o[x] = uint8_t(Hundredth(c[x] * keep));
    }
  });
  return true;
}

}  // namespace transition_detail

using namespace transition_detail;

Image LetterboxImage(Shell* shell, const Image& image, int bw, int bh) {
  if (!image || bw <= 0 || bh <= 0) return Image();
  Surface surface = Surface::Create(bw, bh);
  Image out;
  if (surface.valid()) {
    FillRect(surface, 0, 0, bw, bh, kKeyRgb);
    const int w = ImageWidth(image), h = ImageHeight(image);
    const FittedSize fitted = FitSize(w, h, bw, bh);
    StretchDIBits(surface, (bw - fitted.width) / 2, (bh - fitted.height) / 2, fitted.width,
                  fitted.height, 0, 0, w, h, ImageSource(image), StretchMode::kColorOnColor);
    out = ImageFromSurface(surface);
  }
  if (!out) ShowMessage(shell, "Cannot make a BitMaps", "Error", MessageIcon::kWarning);
  return out;
}

int PrepareTransitionPair(Shell* shell, const Image& current, const Image& next, Image& out_current,
                          Image& out_next) {
  if (!current || !next) return 0;
  const int bw = std::max<int>(ImageWidth(current), ImageWidth(next));
  const int bh = std::max<int>(ImageHeight(current), ImageHeight(next));
  out_current = LetterboxImage(shell, current, bw, bh);
  out_next = LetterboxImage(shell, next, bw, bh);
  return out_current && out_next ? 1 : 0;
}

Image KeyComposite(const Image& frame, const Image& next) {
  if (!Is24(frame)) return Image();
  const int w = ImageWidth(frame), h = ImageHeight(frame);
  Image out = ImageCreate(w, h, 24);
  if (!out) return out;
  std::memcpy(ImagePixels(out), ImagePixels(frame), size_t(ImageRowBytes(w, 24)) * size_t(h));
  ReplaceKey(out, next);
  return out;
}

Image SlideFrame(const Image& image, int step, int dx, int dy) {
  Image out;
  SlideInto(out, image, nullptr, step, dx, dy);
  return out;
}

Image PerspectiveFrame(const Image& image, int angle, int variant) {
  Image out;
  PerspectiveInto(out, image, nullptr, angle, variant);
  return out;
}

Image DissolveFrame(const Image& current, const Image& next, int step) {
  Image out;
  DissolveInto(out, current, next, step);
  return out;
}

Image GlobeFrame(const Image& image, const Image& map, int step) {
  Image out;
  GlobeInto(out, image, map, nullptr, step);
  return out;
}

Image RollerFrame(const Image& image, int step) {
  Image out;
  RollerInto(out, image, nullptr, step);
  return out;
}

Image GlobeMap(const Image& image) {
  if (!Is24(image)) return Image();
  const int n_side = ImageWidth(image), h0 = ImageHeight(image);
  Image out = KeyImage(n_side, n_side);
  if (!out) return out;
  const double n = n_side - 1;
  const double r = n / 2, a = (h0 - 1) / 2.0;
  const double r2 = r * r;
  // x, y and the squares are multiples of 1/4 far below 2^50, so they are exact and
  // x^2 + y^2 <= r^2 decides "inside" exactly as comparing the root with r would.
  std::vector<double> column_root(static_cast<size_t>(n_side));
  for (int j = 0; j < n_side; ++j) {
    const double x = j - r;
    column_root[size_t(j)] = x * x <= r2 ? std::sqrt(r2 - x * x) : 0;
  }
  const uint8_t* pixels = ImagePixels(image);
  const size_t row_bytes = size_t(ImageRowBytes(ImageWidth(image), 24));
  ParallelRows(n_side, RowCost(n_side) * 4, [&](int first, int last) {
    for (int i = first; i < last; ++i) {
      const double y = i - r;
      if (y * y > r2) continue;
      const double row_root = std::sqrt(r2 - y * y);
      uint8_t* dst = ImageRow24(out, i);
      for (int j = 0; j < n_side; ++j) {
        const double x = j - r;
        if (x * x + y * y > r2) continue;
        // A zero root only comes with a zero numerator, which the rule maps to 0.
        const double t = x == 0 ? 0 : x / row_root;
        const double u = y == 0 ? 0 : y / column_root[size_t(j)];
        const int v = int(r + r * t);
        const int b = int(a + a * u);
        if (v < 0 || v >= n || b < 0 || b >= h0 - 1) continue;
        std::memcpy(dst + 3 * j, pixels + size_t(b) * row_bytes + 3 * v, 3);
      }
    }
  });
  return out;
}

}  // namespace tavora
