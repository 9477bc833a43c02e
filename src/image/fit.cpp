#include "image/fit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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
  // Source rows held: all of them (0), or the last `ring` rows handed in, row j at j % ring.
  int64_t ring = 0;

  uint8_t* Out(int r, int c) const {
    return dst + size_t(oy + r) * dst_stride + size_t(ox + c) * 3;
  }
  const uint8_t* SourceRow(int64_t j) const {
    return src + size_t(ring ? j % ring : j) * src_stride;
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
struct ReducePlan {
  int ncols = 0, taps = 1, wide_cols = 0;
  std::vector<uint32_t> first_byte;  // per visible destination column
  std::vector<uint16_t> weights;     // taps per column
  uint32_t ey = 0;

  explicit ReducePlan(const Layout& L) {
    ncols = L.c1 - L.c0;
    const int64_t w = L.w, fw = L.fw;
    // Per visible destination column: the first source pixel read and the weights of the pixels
    // from there. Every column gets the same number of taps, the largest any needs, so the inner
    // loop has a fixed length; the extra taps weigh 0 and stay inside the row.
    for (int i = 0; i < ncols; ++i) {
      const int64_t begin = (L.c0 + i) * w;
      taps = std::max(taps, int((begin + w - 1) / fw - begin / fw + 1));
    }
    first_byte.resize(static_cast<size_t>(ncols));
    weights.assign(size_t(ncols) * size_t(taps), 0);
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
    while (wide_cols < ncols &&
           first_byte[size_t(wide_cols)] + 3 * size_t(taps) + 1 <= L.src_stride)
      ++wide_cols;
    ey = uint32_t(int64_t(L.fh) * kWeightOne / L.h);
  }
};

// The source rows destination rows [first, last) of the visible ones (from the bottom) read.
struct SourceSpan {
  int64_t lowest, highest;
};
SourceSpan SourceRowsOf(const Layout& L, int first, int last) {
  const int64_t R_first = L.r0 + first, R_end = L.r0 + last;
  return {R_first * L.h / L.fh, std::min<int64_t>(L.h - 1, (R_end * L.h - 1) / L.fh)};
}

// Destination rows [first, last) of the visible ones, counted from the bottom.
void ReduceRange(const Layout& L, const ReducePlan& plan, int first, int last, Failure& failure) {
  const int64_t h = L.h, fh = L.fh;
  auto ky = [&](int64_t units) { return uint32_t(units * kWeightOne / h); };
  std::vector<uint32_t> sums;
  try {
    sums.assign(size_t(plan.ncols) * 4, 0);
  } catch (const std::bad_alloc&) {
    failure.failed = true;
    return;
  }
  const int64_t R_first = L.r0 + first, R_end = L.r0 + last;
  int64_t j = R_first * h / fh;  // the source row holding the first unit of row R_first
  int64_t R = j * fh / h;        // the destination row holding the first unit of row j
  int64_t v = (R + 1) * h - j * fh;
  RowPass pass{
      nullptr, plan.ncols, plan.taps, plan.first_byte.data(), plan.weights.data(), sums.data(),
      nullptr, 0,          0,         plan.wide_cols};
  for (; j < h; ++j) {
    pass.row = L.SourceRow(j);
    if (fh < v) {
      pass.weight = plan.ey;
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
}

void Reduce(const Layout& L, Failure& failure) {
  const ReducePlan plan(L);
  const long cost = long(plan.ncols) * 3 * long(L.h / L.fh + 1) * long(plan.taps + 1);
  ParallelRows(L.r1 - L.r0, cost,
               [&](int first, int last) { ReduceRange(L, plan, first, last, failure); });
}

// Where the fitted picture lands in a bw x bh result; false when nothing of it is inside.
bool PlaceFit(int w, int h, int bw, int bh, Layout& L) {
  const FittedSize fit = FitSize(w, h, bw, bh);
  if (fit.width <= 0 || fit.height <= 0) return false;
  L.w = w;
  L.h = h;
  L.fw = fit.width;
  L.fh = fit.height;
  L.src_stride = size_t(ImageRowBytes(w, 24));
  L.dst_stride = size_t(ImageRowBytes(bw, 24));
  // Integer division truncating toward zero, as for any other C division.
  L.ox = (int64_t(bw) - L.fw) / 2;
  L.oy = (int64_t(bh) - L.fh) / 2;
  L.c0 = int(std::max<int64_t>(0, -L.ox));
  L.c1 = int(std::min<int64_t>(L.fw, bw - L.ox));
  L.r0 = int(std::max<int64_t>(0, -L.oy));
  L.r1 = int(std::min<int64_t>(L.fh, bh - L.oy));
  return L.c0 < L.c1 && L.r0 < L.r1;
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

  Layout L;
  // Nothing to show: the black box.
  if (!PlaceFit(w, h, bw, bh, L)) return result;
  L.src = ImagePixels(source);
  L.dst = ImagePixels(result);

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

// Destination rows are made from the top in chunks as their source rows come in; the ring holds
// the rows a chunk reads, a chunk's worth ahead, and the rows of a batch.
struct StreamingFit::State {
  static constexpr int kChunkRows = 16;
  Layout L;
  std::unique_ptr<ReducePlan> plan;
  std::vector<uint8_t> ring;
  Image result;
  int next_top = 0;  // visible destination rows [0, next_top) are still to be made
  Failure failure;
};

StreamingFit::StreamingFit(int w, int h, int bw, int bh, int batch) {
  if (w < 1 || w > 65535 || h < 1 || h > 65535 || batch < 1) return;
  if (bw == 0) bw = w;
  if (bh == 0) bh = h;
  try {
    auto state = std::make_unique<State>();
    Layout& L = state->L;
    const bool placed = PlaceFit(w, h, bw, bh, L);
    if (placed && (L.fw > w || L.fh > h)) return;  // an enlargement
    state->result = ImageCreate(bw, bh, 24);
    if (!state->result) return;
    if (placed) {
      L.ring = std::min<int64_t>(h, int64_t(State::kChunkRows) * h / L.fh + 4 + batch);
      L.dst = ImagePixels(state->result);
      state->plan = std::make_unique<ReducePlan>(L);
      state->next_top = L.r1 - L.r0;
    } else {  // nothing of the picture shows: its rows are read and dropped
      L.h = h;
      L.src_stride = size_t(ImageRowBytes(w, 24));
      L.ring = batch;
    }
    state->ring.assign(size_t(L.ring) * L.src_stride, 0);
    L.src = state->ring.data();
    state_ = state.release();
    valid_ = true;
  } catch (const std::bad_alloc&) {
  }
}

StreamingFit::~StreamingFit() {
  delete state_;
}

uint8_t* StreamingFit::Row(int y) {
  const Layout& L = state_->L;
  uint8_t* row = const_cast<uint8_t*>(L.SourceRow(L.h - 1 - y));
  std::memset(row, 0, L.src_stride);
  return row;
}

bool StreamingFit::RowsDone(int rows) {
  State& st = *state_;
  if (!st.plan) return true;
  const int64_t lowest_in = st.L.h - rows;  // the lowest source row there is
  while (st.next_top > 0 && !st.failure.failed) {
    const int first = std::max(0, st.next_top - State::kChunkRows);
    if (SourceRowsOf(st.L, first, st.next_top).lowest < lowest_in) break;
    try {
      ReduceRange(st.L, *st.plan, first, st.next_top, st.failure);
    } catch (const std::bad_alloc&) {
      st.failure.failed = true;
    }
    st.next_top = first;
  }
  return !st.failure.failed;
}

Image StreamingFit::Finish() {
  State& st = *state_;
  if (st.failure.failed || st.next_top > 0) return Image();
  return std::move(st.result);
}

}  // namespace tavora
