#include "platform/halftone.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/parallel.h"

namespace tavora {

namespace {

// Filter weights: 16384 is a whole source pixel; the weights of one output pixel sum to it exactly,
// so a uniform area stays uniform.
constexpr int kBits = 14;
constexpr int64_t kOne = int64_t(1) << kBits;

// For each visible destination index along one axis, the source indices it reads and their
// weights.
struct Taps {
  std::vector<int32_t> begin;  // per destination index, into index/weight; one extra at the end
  std::vector<int32_t> index;  // absolute source column, or DIB row
  std::vector<int32_t> weight;
  int32_t lowest = 0, highest = 0;

  void Add(int32_t i, int64_t w) {
    if (w <= 0) return;
    // Sampling clamped to the picture may name one index several times in a row.
    if (!index.empty() && int32_t(index.size()) > begin.back() && index.back() == i) {
      weight.back() += int32_t(w);
      return;
    }
    index.push_back(i);
    weight.push_back(int32_t(w));
  }
  int Count(size_t d) const { return begin[d + 1] - begin[d]; }
};

// One axis of the stretch. The destination span covers `extent` pixels (its visible part is
// [first, first + count) counted along the span, mirrored already resolved by the caller through
// `reverse`); the source span is `source_extent` pixels. Position k along the source span is the
// absolute index origin + direction * k, kept inside [valid_lo, valid_hi].
struct Axis {
  int64_t extent = 0;         // |dw| or |dh|
  int64_t source_extent = 0;  // sw or sh
  int64_t origin = 0;
  int direction = 1;
  int64_t valid_lo = 0, valid_hi = 0;  // absolute indices that may be read

  int32_t Absolute(int64_t k) const {
    return int32_t(std::clamp<int64_t>(origin + direction * k, valid_lo, valid_hi));
  }
};

// Box average over the covered source area when reducing, bilinear between the two nearest source
// centres when enlarging, the one source pixel when the sizes agree.
void AddTaps(const Axis& a, int64_t i, Taps& taps) {
  const int64_t dst = a.extent, src = a.source_extent;
  if (src == dst) {
    taps.Add(a.Absolute(i), kOne);
    return;
  }
  if (src < dst) {
    // Centre of destination pixel i in source pixels: ((2i + 1) * src - dst) / (2 * dst).
    const int64_t t = (2 * i + 1) * src - dst;
    if (t <= 0) {
      taps.Add(a.Absolute(0), kOne);
      return;
    }
    const int64_t k = t / (2 * dst);
    const int64_t frac = (t % (2 * dst)) * kOne / (2 * dst);
    if (k + 1 >= src || frac == 0) {
      taps.Add(a.Absolute(std::min(k, src - 1)), kOne);
      return;
    }
    taps.Add(a.Absolute(k), kOne - frac);
    taps.Add(a.Absolute(k + 1), frac);
    return;
  }
  // Units of 1/dst source pixels: the box is [i * src, (i + 1) * src), pixel k is
  // [k * dst, (k + 1) * dst). Weights come from a rounded running total so they sum to kOne.
  const int64_t begin = i * src, end = begin + src;
  auto cumulative = [&](int64_t unit) { return ((unit - begin) * kOne + src / 2) / src; };
  int64_t k_first = begin / dst, k_last = (end - 1) / dst;
  // Source positions outside the picture all read its edge: fold them into one tap each side so a
  // far-reaching source rectangle does not cost a tap per position.
  const int64_t k_lo = a.direction > 0 ? a.valid_lo - a.origin : a.origin - a.valid_hi;
  const int64_t k_hi = a.direction > 0 ? a.valid_hi - a.origin : a.origin - a.valid_lo;
  int64_t done = 0;  // cumulative weight handed out
  auto add_upto = [&](int64_t k, int64_t unit) {
    const int64_t c = cumulative(std::min(unit, end));
    taps.Add(a.Absolute(k), c - done);
    done = c;
  };
  if (k_first < k_lo) {
    const int64_t stop = std::min(k_last, k_lo - 1);
    add_upto(k_first, (stop + 1) * dst);
    k_first = stop + 1;
  }
  const int64_t inner_last = std::min(k_last, k_hi);
  for (int64_t k = k_first; k <= inner_last; ++k) add_upto(k, (k + 1) * dst);
  if (k_last > k_hi && k_last >= k_first) add_upto(std::max(k_first, k_hi + 1), end);
}

Taps BuildTaps(const Axis& a, int64_t first, int64_t count, bool reverse) {
  Taps taps;
  taps.begin.reserve(size_t(count) + 1);
  for (int64_t d = 0; d < count; ++d) {
    taps.begin.push_back(int32_t(taps.index.size()));
    const int64_t pos = first + d;  // along the span as it lies on screen
    AddTaps(a, reverse ? a.extent - 1 - pos : pos, taps);
  }
  taps.begin.push_back(int32_t(taps.index.size()));
  const auto [lo, hi] = std::minmax_element(taps.index.begin(), taps.index.end());
  taps.lowest = *lo;
  taps.highest = *hi;
  return taps;
}

inline uint32_t Pack(uint32_t b, uint32_t g, uint32_t r) {
  return kPixelX | (r << 16) | (g << 8) | b;
}

// Blends n bytes of each of the given source rows with their weights into mid, keeping 7
// fraction bits: (sum of weight x byte + 64) >> 7, at most 255 x 128, so it fits 15 bits.
void BlendRows(const uint8_t* const* rows, const int32_t* weights, int count, size_t n,
               uint16_t* mid) {
  size_t q = 0;
#if defined(__SSE2__)
  // Two rows at a time: interleaved 16-bit bytes against a (weight, weight) pair.
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(64);
  for (; q + 8 <= n; q += 8) {
    __m128i lo = round, hi = round;
    for (int t = 0; t < count; t += 2) {
      const __m128i a =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[t] + q)), zero);
      const bool pair = t + 1 < count;
      const __m128i b =
          pair ? _mm_unpacklo_epi8(
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[t + 1] + q)), zero)
               : zero;
      const __m128i w =
          _mm_set1_epi32(int(uint32_t(weights[t]) | (pair ? uint32_t(weights[t + 1]) << 16 : 0)));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + q),
                     _mm_packs_epi32(_mm_srli_epi32(lo, 7), _mm_srli_epi32(hi, 7)));
  }
#endif
  for (; q < n; ++q) {
    uint32_t acc = 64;
    for (int t = 0; t < count; ++t) acc += uint32_t(weights[t]) * rows[t][q];
    mid[q] = uint16_t(acc >> 7);
  }
}

// The horizontal pass over a blended row: every column has `taps` (offset, weight) pairs.
struct Across {
  int ncols = 0;
  int taps = 1;
  const int32_t* offsets = nullptr;  // into the blended row, in elements
  const int32_t* weights = nullptr;
};

// kTaps is the tap count when known at compile time (0: across.taps).
template <int kTaps>
void FilterAcross(const Across& across, const uint16_t* mid, uint32_t* out) {
  const int n = kTaps > 0 ? kTaps : across.taps;
  const int32_t* off = across.offsets;
  const int32_t* wt = across.weights;
#if defined(__SSE2__)
  // One register per output pixel: the three channels (and a fourth that the X byte overwrites)
  // as 32-bit lanes, one multiply-add per tap.
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kBits + 6));
  for (int d = 0; d < across.ncols; ++d, off += n, wt += n) {
    __m128i acc = round;
#pragma GCC unroll 4
    for (int t = 0; t < n; ++t) {
      const __m128i px =
          _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + off[t])), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(wt[t])));
    }
    const __m128i v = _mm_srli_epi32(acc, kBits + 7);
    out[d] = kPixelX | uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), zero)));
  }
#else
  for (int d = 0; d < across.ncols; ++d, off += n, wt += n) {
    uint32_t b = 1u << (kBits + 6), g = b, r = b;
    for (int t = 0; t < n; ++t) {
      const uint16_t* p = mid + off[t];
      const uint32_t w = uint32_t(wt[t]);
      b += w * p[0];
      g += w * p[1];
      r += w * p[2];
    }
    out[d] = Pack(b >> (kBits + 7), g >> (kBits + 7), r >> (kBits + 7));
  }
#endif
}

void Stretch(Surface& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
             const DibView& source) {
  if (!target.valid() || !source.valid() || dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return;
  const int64_t x_begin = dw > 0 ? int64_t(dx) : int64_t(dx) + dw;
  const int64_t y_begin = dh > 0 ? int64_t(dy) : int64_t(dy) + dh;
  const int64_t aw = dw > 0 ? int64_t(dw) : -int64_t(dw);
  const int64_t ah = dh > 0 ? int64_t(dh) : -int64_t(dh);
  const int64_t cx0 = std::max<int64_t>(x_begin, 0);
  const int64_t cx1 = std::min<int64_t>(x_begin + aw, target.width());
  const int64_t cy0 = std::max<int64_t>(y_begin, 0);
  const int64_t cy1 = std::min<int64_t>(y_begin + ah, target.height());
  if (cx0 >= cx1 || cy0 >= cy1) return;

  const int64_t col_lo = std::max<int64_t>(sx, 0);
  const int64_t col_hi = std::min<int64_t>(int64_t(sx) + sw, source.width) - 1;
  const int64_t row_lo = std::max<int64_t>(sy, 0);
  const int64_t row_hi = std::min<int64_t>(int64_t(sy) + sh, source.height) - 1;
  if (col_lo > col_hi || row_lo > row_hi) return;

  Axis ax{aw, sw, sx, 1, col_lo, col_hi};
  // Screen rows run top-down; the rectangle's top row is DIB row sy + sh - 1.
  Axis ay{ah, sh, int64_t(sy) + sh - 1, -1, row_lo, row_hi};
  const int ncols = int(cx1 - cx0), nrows = int(cy1 - cy0);
  const Taps tx = BuildTaps(ax, cx0 - x_begin, ncols, dw < 0);
  const Taps ty = BuildTaps(ay, cy0 - y_begin, nrows, dh < 0);

  // Columns as read by the horizontal pass, relative to the first one any tap reads.
  const int32_t base = tx.lowest;
  const size_t span = size_t(tx.highest - base + 1);
  bool straight_x = true;  // a 1:1 unmirrored copy across
  for (int d = 0; d < ncols && straight_x; ++d)
    straight_x = tx.Count(size_t(d)) == 1 && tx.index[size_t(tx.begin[size_t(d)])] == base + d;
  // Every column gets as many taps as the widest needs, the extra ones weighing nothing, so the
  // inner loop has a fixed length.
  Across across;
  across.ncols = ncols;
  for (int d = 0; d < ncols; ++d) across.taps = std::max(across.taps, tx.Count(size_t(d)));
  std::vector<int32_t> offsets(size_t(ncols) * size_t(across.taps));
  std::vector<int32_t> weights(offsets.size(), 0);
  for (int d = 0; d < ncols; ++d) {
    const size_t at = size_t(d) * size_t(across.taps);
    for (int t = 0; t < across.taps; ++t) {
      const int32_t i = tx.begin[size_t(d)] + std::min(t, tx.Count(size_t(d)) - 1);
      offsets[at + size_t(t)] = (tx.index[size_t(i)] - base) * 3;
      if (t < tx.Count(size_t(d))) weights[at + size_t(t)] = tx.weight[size_t(i)];
    }
  }
  across.offsets = offsets.data();
  across.weights = weights.data();

  int most_rows = 1;
  for (int k = 0; k < nrows; ++k) most_rows = std::max(most_rows, ty.Count(size_t(k)));

  ParallelRows(nrows, long(ncols) * 3 * across.taps + long(span) * 3, [&](int first, int last) {
    // The vertically filtered row, with spare room so that four-wide reads stay inside. Without
    // memory for it these rows are left undrawn: drawing has no way to report a failure.
    std::vector<uint16_t> mid;
    std::vector<const uint8_t*> rows;
    try {
      mid.resize(span * 3 + 4);
      rows.reserve(size_t(most_rows));
    } catch (const std::bad_alloc&) {
      return;
    }
    for (int k = first; k < last; ++k) {
      uint32_t* out = target.Row(int(cy0 + k)) + cx0;
      const int32_t t0 = ty.begin[size_t(k)], tn = ty.Count(size_t(k));
      if (tn == 1 && straight_x) {
        const uint8_t* s = source.Row(ty.index[size_t(t0)]) + size_t(base) * 3;
        for (int d = 0; d < ncols; ++d, s += 3) out[d] = Pack(s[0], s[1], s[2]);
        continue;
      }
      rows.clear();
      for (int32_t t = t0; t < t0 + tn; ++t)
        rows.push_back(source.Row(ty.index[size_t(t)]) + size_t(base) * 3);
      BlendRows(rows.data(), &ty.weight[size_t(t0)], tn, span * 3, mid.data());
      if (straight_x) {
        const uint16_t* m = mid.data();
        for (int d = 0; d < ncols; ++d, m += 3)
          out[d] = Pack((m[0] + 64u) >> 7, (m[1] + 64u) >> 7, (m[2] + 64u) >> 7);
        continue;
      }
      switch (across.taps) {
        case 1:
          FilterAcross<1>(across, mid.data(), out);
          break;
        case 2:
          FilterAcross<2>(across, mid.data(), out);
          break;
        case 3:
          FilterAcross<3>(across, mid.data(), out);
          break;
        case 4:
          FilterAcross<4>(across, mid.data(), out);
          break;
        default:
          FilterAcross<0>(across, mid.data(), out);
      }
    }
  });
}

}  // namespace

void StretchHalftone(Surface& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                     int sh, const DibView& source) {
  // The tables are as large as the visible part; without memory for them nothing is drawn, as
  // drawing has no way to report a failure.
  try {
    Stretch(target, dx, dy, dw, dh, sx, sy, sw, sh, source);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace tavora
