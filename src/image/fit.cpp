#include "image/fit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/parallel.h"

namespace tavora {

namespace {

// Reduction weights: 8192 stands for one whole destination pixel.
constexpr int kWeightBits = 13;
constexpr int64_t kWeightOne = int64_t(1) << kWeightBits;
// Enlargement steps: 16384 stands for one source pixel.
constexpr int kStepBits = 14;

// T(a, b) = a * b / 255 at index a * 256 + b; symmetric, so a row of it is "times b".
const uint8_t* ProductTable() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) t[size_t(a * 256 + b)] = uint8_t(a * b / 255);
    return t;
  }();
  return table.data();
}

int SaturateToInt(int64_t v) {
  return int(std::min<int64_t>(v, std::numeric_limits<int>::max()));
}

// Where the fitted picture lands in the result. The fitted size may exceed the box by a pixel or
// more where the per-mille comparison truncates, so only the part inside the box is computed.
struct Layout {
  int w = 0, h = 0;    // source
  int fw = 0, fh = 0;  // fitted
  const uint8_t* src = nullptr;
  size_t src_stride = 0;
  uint8_t* dst = nullptr;
  size_t dst_stride = 0;
  int64_t ox = 0, oy = 0;  // result column and row of fitted column 0 and row 0 (may be < 0)
  int c0 = 0, c1 = 0;      // fitted columns inside the box, [c0, c1)
  int r0 = 0, r1 = 0;      // fitted rows inside the box, [r0, r1), counted from the bottom

  uint8_t* Out(int r, int c) const {
    return dst + size_t(oy + r) * dst_stride + size_t(ox + c) * 3;
  }
};

// Set when a worker could not get its scratch memory.
struct Failure {
  std::atomic<bool> failed{false};
};

// Bilinear enlargement. Rows of the result are independent; each part keeps its own cache of
// horizontally interpolated source rows, which are pure functions of the row, so a split run
// gives the same bytes.
void Enlarge(const Layout& L, Failure& failure) {
  const uint8_t* T = ProductTable();
  const int64_t step_x = int64_t(L.w) * (1 << kStepBits) / L.fw;
  const int64_t step_y = int64_t(L.h) * (1 << kStepBits) / L.fh;
  const int ncols = L.c1 - L.c0;

  std::vector<uint32_t> offset(static_cast<size_t>(ncols));  // byte offset of source column x
  std::vector<uint16_t> fraction(static_cast<size_t>(ncols));
  int blended = 0;  // visible columns with x < w - 1 form a prefix: x grows with the column
  for (int i = 0; i < ncols; ++i) {
    const int64_t X = int64_t(L.c0 + i) * step_x;
    const int64_t x = X >> kStepBits;
    offset[size_t(i)] = uint32_t(x * 3);
    fraction[size_t(i)] = uint16_t((X >> 6) & 255);
    if (x < L.w - 1) blended = i + 1;
  }

  ParallelRows(L.r1 - L.r0, long(ncols) * 3, [&](int first, int last) {
    std::vector<uint8_t> cache[2];
    int64_t cached[2] = {-1, -1};
    try {
      cache[0].resize(size_t(blended) * 3);
      cache[1].resize(size_t(blended) * 3);
    } catch (const std::bad_alloc&) {
      failure.failed = true;
      return;
    }
    // top/bottom of the bilinear rule for source row y: (T(fx, right) + T(255 - fx, left)) AND 255.
    auto horizontal = [&](int64_t y) -> const uint8_t* {
      std::vector<uint8_t>& row = cache[y & 1];
      if (cached[y & 1] == y) return row.data();
      cached[y & 1] = y;
      const uint8_t* s = L.src + size_t(y) * L.src_stride;
      uint8_t* out = row.data();
      for (int i = 0; i < blended; ++i) {
        const uint8_t* p = s + offset[size_t(i)];
        const uint8_t* tf = T + fraction[size_t(i)] * 256;
        const uint8_t* tg = T + (255 - fraction[size_t(i)]) * 256;
        out[0] = uint8_t((tf[p[3]] + tg[p[0]]) & 255);
        out[1] = uint8_t((tf[p[4]] + tg[p[1]]) & 255);
        out[2] = uint8_t((tf[p[5]] + tg[p[2]]) & 255);
        out += 3;
      }
      return row.data();
    };

    for (int k = first; k < last; ++k) {
      const int r = L.r0 + k;
      const int64_t Y = int64_t(r) * step_y;
      const int64_t y = Y >> kStepBits;
      const int fy = int((Y & 16383) >> 6);
      const uint8_t* s = L.src + size_t(y) * L.src_stride;
      uint8_t* out = L.Out(r, L.c0);
      int i = 0;
      if (y < L.h - 1) {
        const uint8_t* top = horizontal(y);
        const uint8_t* bottom = horizontal(y + 1);
        const uint8_t* t_top = T + (255 - fy) * 256;
        const uint8_t* t_bottom = T + fy * 256;
        const int n = blended * 3;
        for (int j = 0; j < n; ++j) out[j] = uint8_t(t_top[top[j]] + t_bottom[bottom[j]]);
        i = blended;
      }
      // The last source column or row: the source pixel itself.
      for (; i < ncols; ++i) {
        const uint8_t* p = s + offset[size_t(i)];
        uint8_t* o = out + size_t(i) * 3;
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
      }
    }
  });
}

// What one source row does to the vertical sums of the visible columns.
enum class Fold {
  kAdd,       // the row lies inside the current destination row: sums += ey x X
  kComplete,  // the row completes it: out = (sums + X x ky(v)) >> 13, then sums = X x ky(fh - v)
  kRestart,   // as kComplete for a destination row another part writes: only the restart
};

struct RowPass {
  const uint8_t* row;
  int ncols, taps;
  const uint32_t* first_byte;  // per column
  const uint16_t* weights;     // taps per column
  uint32_t* sums;              // blue, green, red per column
  uint8_t* out;                // kComplete only
  uint32_t weight, rest;       // ey or ky(v); ky(fh - v)
  int wide_cols;               // leading columns whose last tap may be read 4 bytes wide
};

// One source row: X = (sum of weight x channel) >> 13 per visible column, folded straight into
// the vertical sums (four per column, the fourth unused). kTaps is the tap count when known at
// compile time (0: pass.taps).
template <int kTaps, Fold kFold>
inline void ReduceColumn(const RowPass& pass, int i) {
  const int n = kTaps > 0 ? kTaps : pass.taps;
  const uint16_t* wt = pass.weights + size_t(i) * size_t(n);
  const uint8_t* p = pass.row + pass.first_byte[i];
  uint32_t b = 0, g = 0, r = 0;
#pragma GCC unroll 8
  for (int t = 0; t < n; ++t) {
    const uint32_t k = wt[t];
    b += k * p[0];
    g += k * p[1];
    r += k * p[2];
    p += 3;
  }
  const uint32_t x[3] = {b >> kWeightBits, g >> kWeightBits, r >> kWeightBits};
  uint32_t* sums = pass.sums + size_t(i) * 4;
  for (int c = 0; c < 3; ++c) {
    if constexpr (kFold == Fold::kAdd) {
      sums[c] += pass.weight * x[c];
    } else {
      if constexpr (kFold == Fold::kComplete)
        pass.out[size_t(i) * 3 + size_t(c)] =
            uint8_t((sums[c] + x[c] * pass.weight) >> kWeightBits);
      sums[c] = x[c] * pass.rest;
    }
  }
}

template <int kTaps, Fold kFold>
void ReduceRow(const RowPass& pass) {
  int i = 0;
#if defined(__SSE2__)
  // The three channels of a pixel in one register: each tap is a 4-byte load (the fourth byte,
  // from the next pixel, rides along in a lane that is never stored) and one multiply-add of
  // 16-bit halves, exact because pixels and weights both fit 15 bits and products 32.
  const int n = kTaps > 0 ? kTaps : pass.taps;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weight = _mm_set1_epi32(int(pass.weight));
  const __m128i rest = _mm_set1_epi32(int(pass.rest));
  for (; i < pass.wide_cols; ++i) {
    const uint16_t* wt = pass.weights + size_t(i) * size_t(n);
    const uint8_t* p = pass.row + pass.first_byte[i];
    __m128i acc = zero;
#pragma GCC unroll 8
    for (int t = 0; t < n; ++t) {
      uint32_t bytes;
      std::memcpy(&bytes, p + 3 * t, 4);
      const __m128i px =
          _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(wt[t])));
    }
    const __m128i x = _mm_srli_epi32(acc, kWeightBits);
    __m128i* sums = reinterpret_cast<__m128i*>(pass.sums + size_t(i) * 4);
    if constexpr (kFold == Fold::kAdd) {
      _mm_storeu_si128(sums, _mm_add_epi32(_mm_loadu_si128(sums), _mm_madd_epi16(x, weight)));
    } else {
      if constexpr (kFold == Fold::kComplete) {
        const __m128i v = _mm_srli_epi32(
            _mm_add_epi32(_mm_loadu_si128(sums), _mm_madd_epi16(x, weight)), kWeightBits);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), zero);
        const uint32_t bgr = uint32_t(_mm_cvtsi128_si32(packed));
        uint8_t* o = pass.out + size_t(i) * 3;
        o[0] = uint8_t(bgr);
        o[1] = uint8_t(bgr >> 8);
        o[2] = uint8_t(bgr >> 16);
      }
      _mm_storeu_si128(sums, _mm_madd_epi16(x, rest));
    }
  }
#endif
  for (; i < pass.ncols; ++i) ReduceColumn<kTaps, kFold>(pass, i);
}

template <Fold kFold>
void ReduceRowDispatch(const RowPass& pass) {
  switch (pass.taps) {
    case 1:
      return ReduceRow<1, kFold>(pass);
    case 2:
      return ReduceRow<2, kFold>(pass);
    case 3:
      return ReduceRow<3, kFold>(pass);
    case 4:
      return ReduceRow<4, kFold>(pass);
    case 5:
      return ReduceRow<5, kFold>(pass);
    case 6:
      return ReduceRow<6, kFold>(pass);
    default:
      return ReduceRow<0, kFold>(pass);
  }
}

// Area-averaging reduction. Across a row a source pixel is fw units wide and a destination
// column w units; a source pixel's weight in a column is kx(overlap) = overlap * 8192 / w (a whole
// pixel inside a column gets kx(fw), the "ex" of the walk). The same holds down a column with ky.
// The walk's running state (units left in the current destination row) is a pure function of the
// source row, so a part of the rows can start at its own first source row and reproduce exactly
// the sums a single walk from the bottom would have made.
void Reduce(const Layout& L, Failure& failure) {
  const int ncols = L.c1 - L.c0;
  const int64_t w = L.w, h = L.h, fw = L.fw, fh = L.fh;

  // Per visible destination column: the first source pixel read and the weights of the pixels
  // from there. Every column gets the same number of taps, the largest any needs, so the inner
  // loop has a fixed length; the extra taps weigh 0 and stay inside the row.
  int taps = 1;
  for (int i = 0; i < ncols; ++i) {
    const int64_t begin = (L.c0 + i) * w;
    taps = std::max(taps, int((begin + w - 1) / fw - begin / fw + 1));
  }
  std::vector<uint32_t> first_byte(static_cast<size_t>(ncols));
  std::vector<uint16_t> weights(size_t(ncols) * size_t(taps), 0);
  for (int i = 0; i < ncols; ++i) {
    const int64_t begin = (L.c0 + i) * w, end = begin + w;  // units of the column
    const int64_t p_first = begin / fw, p_last = (end - 1) / fw;
    const int64_t start = std::min<int64_t>(p_first, w - taps);
    first_byte[size_t(i)] = uint32_t(start * 3);
    uint16_t* wt = &weights[size_t(i) * size_t(taps)];
    for (int64_t p = p_first; p <= p_last; ++p) {
      const int64_t overlap = std::min(end, (p + 1) * fw) - std::max(begin, p * fw);
      wt[p - start] = uint16_t(overlap * kWeightOne / w);
    }
  }
  int wide_cols = 0;
  while (wide_cols < ncols && first_byte[size_t(wide_cols)] + 3 * size_t(taps) + 1 <= L.src_stride)
    ++wide_cols;
  const uint32_t ey = uint32_t(fh * kWeightOne / h);
  auto ky = [&](int64_t units) { return uint32_t(units * kWeightOne / h); };

  const long cost = long(ncols) * 3 * long(h / fh + 1) * long(taps + 1);
  ParallelRows(L.r1 - L.r0, cost, [&](int first, int last) {
    std::vector<uint32_t> sums;
    try {
      sums.assign(size_t(ncols) * 4, 0);
    } catch (const std::bad_alloc&) {
      failure.failed = true;
      return;
    }
    const int64_t R_first = L.r0 + first, R_end = L.r0 + last;
    int64_t j = R_first * h / fh;  // the source row holding the first unit of row R_first
    int64_t R = j * fh / h;        // the destination row holding the first unit of row j
    int64_t v = (R + 1) * h - j * fh;
    RowPass pass{nullptr, ncols, taps, first_byte.data(), weights.data(), sums.data(),
                 nullptr, 0,     0,    wide_cols};
    for (; j < h; ++j) {
      pass.row = L.src + size_t(j) * L.src_stride;
      if (fh < v) {
        pass.weight = ey;
        ReduceRowDispatch<Fold::kAdd>(pass);
        v -= fh;
        continue;
      }
      // This source row completes destination row R.
      pass.weight = ky(v);
      pass.rest = ky(fh - v);
      if (R >= R_first) {
        pass.out = L.Out(int(R), L.c0);
        ReduceRowDispatch<Fold::kComplete>(pass);
      } else {
        ReduceRowDispatch<Fold::kRestart>(pass);
      }
      v += h - fh;
      if (++R >= R_end) break;
    }
  });
}

}  // namespace

FittedSize FitSize(int w, int h, int bw, int bh) {
  if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return {};
  FittedSize size;
  if (int64_t(h) * 1000 / bh < int64_t(w) * 1000 / bw) {
    size.width = bw;
    size.height = SaturateToInt(int64_t(bw) * h / w);
  } else {
    size.width = SaturateToInt(int64_t(bh) * w / h);
    size.height = bh;
  }
  return size;
}

Image FitImage(const Image& source, int bw, int bh) {
  if (!ImagePixelsInBlock(source) || ImageBitCount(source) != 24) return Image();
  const int32_t w = int32_t(LoadLE32(source.header() + dib::kWidth));
  const int32_t h = int32_t(LoadLE32(source.header() + dib::kHeight));
  if (w < 1 || w > 65535 || h < 1 || h > 65535) return Image();
  if (bw == 0) bw = w;
  if (bh == 0) bh = h;
  Image result = ImageCreate(bw, bh, 24);
  if (!result) return result;

  const FittedSize fit = FitSize(w, h, bw, bh);
  if (fit.width <= 0 || fit.height <= 0) return result;  // nothing to show: the black box

  Layout L;
  L.w = w;
  L.h = h;
  L.fw = fit.width;
  L.fh = fit.height;
  L.src = ImagePixels(source);
  L.src_stride = size_t(ImageRowBytes(w, 24));
  L.dst = ImagePixels(result);
  L.dst_stride = size_t(ImageRowBytes(bw, 24));
  // Integer division truncating toward zero, as for any other C division.
  L.ox = (int64_t(bw) - L.fw) / 2;
  L.oy = (int64_t(bh) - L.fh) / 2;
  L.c0 = int(std::max<int64_t>(0, -L.ox));
  L.c1 = int(std::min<int64_t>(L.fw, bw - L.ox));
  L.r0 = int(std::max<int64_t>(0, -L.oy));
  L.r1 = int(std::min<int64_t>(L.fh, bh - L.oy));
  if (L.c0 >= L.c1 || L.r0 >= L.r1) return result;

  Failure failure;
  try {
    if (L.fw > w || L.fh > h)
      Enlarge(L, failure);
    else
      Reduce(L, failure);
  } catch (const std::bad_alloc&) {
    failure.failed = true;
  }
  if (failure.failed) return Image();
  return result;
}

}  // namespace tavora
