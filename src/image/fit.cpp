#include "image/fit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/fit_layout.h"
#include "platform/parallel.h"

namespace tavora {

namespace {

using fit_detail::Enlarge;
using fit_detail::Failure;
using fit_detail::Layout;

// Reduction weights: 8192 stands for one whole destination pixel.
constexpr int kWeightBits = 13;
constexpr int64_t kWeightOne = int64_t(1) << kWeightBits;

int SaturateToInt(int64_t v) {
  return int(std::min<int64_t>(v, std::numeric_limits<int>::max()));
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

// Each part's own layout: the fitted columns that land in it, written where it asks. False when
// a part does not fit its picture.
bool PartLayouts(const Layout& L, bool placed, int bw, int bh, std::span<const FitPart> parts,
                 std::vector<Layout>& out) {
  for (const FitPart& part : parts) {
    if (!part.image || !ImagePixelsInBlock(*part.image) || ImageBitCount(*part.image) != 24)
      return false;
    const int64_t iw = ImageWidth(*part.image), ih = ImageHeight(*part.image);
    if (part.x0 < 0 || part.width < 0 || part.column < 0 || part.row < 0 ||
        int64_t(part.x0) + part.width > bw || part.column + int64_t(part.width) > iw ||
        part.row + int64_t(bh) > ih)
      return false;
    if (!placed) continue;  // nothing of the picture shows
    Layout P = L;
    P.dst = ImagePixels(*part.image);
    P.dst_stride = size_t(ImageRowBytes(int(iw), 24));
    P.ox = L.ox + part.column - part.x0;
    P.oy = L.oy + part.row;
    P.c0 = int(std::max<int64_t>(L.c0, part.x0 - L.ox));
    P.c1 = int(std::min<int64_t>(L.c1, int64_t(part.x0) + part.width - L.ox));
    if (P.c0 < P.c1) out.push_back(P);
  }
  return true;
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

namespace {

struct FitSizes {
  int w, h, bw, bh;
};

// The source's size and the box (a side of 0 is the source's own); none for a source the fit
// does not take.
std::optional<FitSizes> SizesOf(const Image& source, int bw, int bh) {
  if (!ImagePixelsInBlock(source) || ImageBitCount(source) != 24) return std::nullopt;
  const int32_t w = int32_t(LoadLE32(source.header() + dib::kWidth));
  const int32_t h = int32_t(LoadLE32(source.header() + dib::kHeight));
  if (w < 1 || w > 65535 || h < 1 || h > 65535) return std::nullopt;
  return FitSizes{w, h, bw == 0 ? w : bw, bh == 0 ? h : bh};
}

}  // namespace

bool FitImageInto(const Image& source, int box_w, int box_h, std::span<const FitPart> parts) {
  const std::optional<FitSizes> sizes = SizesOf(source, box_w, box_h);
  if (!sizes) return false;
  const auto [w, h, bw, bh] = *sizes;

  Layout L;
  std::vector<Layout> layouts;
  const bool placed = PlaceFit(w, h, bw, bh, L);
  L.src = ImagePixels(source);
  try {
    if (!PartLayouts(L, placed, bw, bh, parts, layouts)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Nothing to show: the parts stay black.
  if (!placed) return true;

  Failure failure;
  try {
    for (const Layout& P : layouts) {
      if (L.fw > w || L.fh > h)
        Enlarge(P, failure);
      else
        Reduce(P, failure);
    }
  } catch (const std::bad_alloc&) {
    failure.failed = true;
  }
  return !failure.failed;
}

Image FitImage(const Image& source, int box_w, int box_h) {
  const std::optional<FitSizes> sizes = SizesOf(source, box_w, box_h);
  if (!sizes) return Image();
  Image result = ImageCreate(sizes->bw, sizes->bh, 24);
  if (!result) return result;
  const FitPart whole{&result, 0, sizes->bw, 0, 0};
  if (!FitImageInto(source, sizes->bw, sizes->bh, {&whole, 1})) return Image();
  return result;
}

// Destination rows are made from the top in chunks as their source rows come in; the ring holds
// the rows a chunk reads, a chunk's worth ahead, and the rows of a batch.
struct StreamingFit::State {
  static constexpr int kChunkRows = 16;
  Layout L;
  std::vector<Layout> parts;                                     // L written where each part asks
  std::vector<std::unique_ptr<ReducePlan>> plans;                // per part, when reducing
  std::vector<std::unique_ptr<fit_detail::Enlarger>> enlargers;  // per part, when enlarging
  std::vector<uint8_t> ring;
  Image result;      // without parts of the caller's
  int next_top = 0;  // visible destination rows [0, next_top) are still to be made
  Failure failure;
};

StreamingFit::StreamingFit(int w, int h, int bw, int bh, int batch,
                           std::span<const FitPart> parts) {
  if (w < 1 || w > 65535 || h < 1 || h > 65535 || batch < 1) return;
  if (bw == 0) bw = w;
  if (bh == 0) bh = h;
  try {
    auto state = std::make_unique<State>();
    Layout& L = state->L;
    const bool placed = PlaceFit(w, h, bw, bh, L);
    const bool enlarging = placed && (L.fw > w || L.fh > h);
    FitPart whole;
    if (parts.empty()) {
      state->result = ImageCreate(bw, bh, 24);
      if (!state->result) return;
      whole = {&state->result, 0, bw, 0, 0};
      parts = {&whole, 1};
    }
    if (placed) {
      L.ring = std::min<int64_t>(h, int64_t(State::kChunkRows) * h / L.fh + 4 + batch);
      state->next_top = L.r1 - L.r0;
    } else {  // nothing of the picture shows: its rows are read and dropped
      L.w = w;
      L.h = h;
      L.src_stride = size_t(ImageRowBytes(w, 24));
      L.ring = batch;
    }
    state->ring.assign(size_t(L.ring) * L.src_stride, 0);
    L.src = state->ring.data();
    if (!PartLayouts(L, placed, bw, bh, parts, state->parts)) return;
    for (const Layout& P : state->parts) {
      if (enlarging)
        state->enlargers.push_back(std::make_unique<fit_detail::Enlarger>(P));
      else
        state->plans.push_back(std::make_unique<ReducePlan>(P));
    }
    if (state->parts.empty()) state->next_top = 0;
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
  // The pixels are the caller's to write; the padding after them is read by the 4-byte taps.
  const size_t pixels = size_t(L.w) * 3;
  std::memset(row + pixels, 0, L.src_stride - pixels);
  return row;
}

bool StreamingFit::RowsDone(int rows) {
  State& st = *state_;
  if (st.parts.empty()) return true;
  const int64_t lowest_in = st.L.h - rows;  // the lowest source row there is
  const bool enlarging = !st.enlargers.empty();
  while (st.next_top > 0 && !st.failure.failed) {
    const int first = std::max(0, st.next_top - State::kChunkRows);
    const int64_t lowest = enlarging ? fit_detail::Enlarger::LowestSourceRow(st.L, first)
                                     : SourceRowsOf(st.L, first, st.next_top).lowest;
    if (lowest < lowest_in) break;
    try {
      for (size_t i = 0; i < st.parts.size(); ++i) {
        if (enlarging)
          st.enlargers[i]->MakeRows(first, st.next_top);
        else
          ReduceRange(st.parts[i], *st.plans[i], first, st.next_top, st.failure);
      }
    } catch (const std::bad_alloc&) {
      st.failure.failed = true;
    }
    st.next_top = first;
  }
  return !st.failure.failed;
}

bool StreamingFit::Finished() const {
  return !state_->failure.failed && state_->next_top == 0;
}

Image StreamingFit::Finish() {
  if (!Finished()) return Image();
  return std::move(state_->result);
}

}  // namespace tavora
