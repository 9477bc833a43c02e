#include "image/fit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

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

  std::vector<uint32_t> offset(size_t(ncols));  // byte offset of source column x
  std::vector<uint16_t> fraction(size_t(ncols));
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

// Area-averaging reduction. Across a row a source pixel is fw units wide and a destination
// column w units; a source pixel's weight in a column is kx(overlap) = overlap * 8192 / w (a whole
// pixel inside a column gets kx(fw), the "ex" of the walk). The same holds down a column with ky.
// The walk's running state (units left in the current destination row) is a pure function of the
// source row, so a part of the rows can start at its own first source row and reproduce exactly
// the sums a single walk from the bottom would have made.
void Reduce(const Layout& L, Failure& failure) {
  const int ncols = L.c1 - L.c0;
  const int64_t w = L.w, h = L.h, fw = L.fw, fh = L.fh;

  // Per visible destination column: first source pixel, number of pixels and their weights.
  std::vector<uint32_t> first_byte(size_t(ncols));
  std::vector<uint32_t> tap_begin(size_t(ncols) + 1);
  std::vector<uint16_t> weights;
  weights.reserve(size_t(ncols) * size_t(w / fw + 2));
  for (int i = 0; i < ncols; ++i) {
    const int64_t c = L.c0 + i;
    const int64_t begin = c * w, end = begin + w;  // units of the column
    const int64_t p_first = begin / fw, p_last = (end - 1) / fw;
    first_byte[size_t(i)] = uint32_t(p_first * 3);
    tap_begin[size_t(i)] = uint32_t(weights.size());
    for (int64_t p = p_first; p <= p_last; ++p) {
      const int64_t overlap = std::min(end, (p + 1) * fw) - std::max(begin, p * fw);
      weights.push_back(uint16_t(overlap * kWeightOne / w));
    }
  }
  tap_begin[size_t(ncols)] = uint32_t(weights.size());
  const uint32_t ey = uint32_t(fh * kWeightOne / h);
  auto ky = [&](int64_t units) { return uint32_t(units * kWeightOne / h); };

  const long cost = long(ncols) * 3 * long(h / fh + 1) + long(w / fw + 1) * long(ncols);
  ParallelRows(L.r1 - L.r0, cost, [&](int first, int last) {
    std::vector<uint32_t> sums, xs;
    try {
      sums.assign(size_t(ncols) * 3, 0);
      xs.resize(size_t(ncols) * 3);
    } catch (const std::bad_alloc&) {
      failure.failed = true;
      return;
    }
    const int64_t R_first = L.r0 + first, R_end = L.r0 + last;
    int64_t j = R_first * h / fh;  // the source row holding the first unit of row R_first
    int64_t R = j * fh / h;        // the destination row holding the first unit of row j
    int64_t v = (R + 1) * h - j * fh;
    for (; j < h; ++j) {
      // X of each visible column for this source row: (sum of weight x channel) >> 13.
      const uint8_t* s = L.src + size_t(j) * L.src_stride;
      const uint16_t* wt = weights.data();
      for (int i = 0; i < ncols; ++i) {
        const uint8_t* p = s + first_byte[size_t(i)];
        uint32_t b = 0, g = 0, r = 0;
        for (uint32_t t = tap_begin[size_t(i)], e = tap_begin[size_t(i) + 1]; t < e; ++t) {
          const uint32_t k = wt[t];
          b += k * p[0];
          g += k * p[1];
          r += k * p[2];
          p += 3;
        }
        xs[size_t(i) * 3] = b >> kWeightBits;
        xs[size_t(i) * 3 + 1] = g >> kWeightBits;
        xs[size_t(i) * 3 + 2] = r >> kWeightBits;
      }
      const size_t n = size_t(ncols) * 3;
      if (fh < v) {
        for (size_t q = 0; q < n; ++q) sums[q] += ey * xs[q];
        v -= fh;
        continue;
      }
      // This source row completes destination row R.
      const uint32_t complete = ky(v), rest = ky(fh - v);
      if (R >= R_first) {
        uint8_t* out = L.Out(int(R), L.c0);
        for (size_t q = 0; q < n; ++q) out[q] = uint8_t((sums[q] + xs[q] * complete) >> kWeightBits);
      }
      for (size_t q = 0; q < n; ++q) sums[q] = xs[q] * rest;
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
