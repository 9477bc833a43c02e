#include "platform/draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dib_view.h"
#include "platform/halftone.h"
#include "platform/parallel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVORA_DRAW_AVX2 1
#endif

namespace tavora {

namespace {

int32_t ReadI32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24));
}

inline uint32_t PixelFrom24(const uint8_t* p) {
  return kPixelX | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

#if TAVORA_DRAW_AVX2
// Eight pixels from 24 bytes (28 read).
__attribute__((target("avx2"))) inline __m256i Eight(const uint8_t* from, __m256i spread,
                                                     __m256i x_byte) {
  const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(from + 12),
                                            reinterpret_cast<const __m128i*>(from));
  return _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), x_byte);
}

// Sixteen pixels a step once the output is on a 32-byte boundary, so no store splits a cache
// line; returns the pixels done, always leaving two so that the 28 bytes each half-step reads
// stay inside the row.
__attribute__((target("avx2"))) int PixelsFrom24Wide(const uint8_t* src, uint32_t* out, int64_t n) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i x_byte = _mm256_set1_epi32(int(kPixelX));
  int64_t x = 0;
  for (; x < n && reinterpret_cast<uintptr_t>(out + x) % 32 != 0; ++x)
    out[x] = PixelFrom24(src + 3 * x);
  for (; x + 18 <= n; x += 16) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(out + x), Eight(src + 3 * x, spread, x_byte));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out + x + 8),
                       Eight(src + 3 * x + 24, spread, x_byte));
  }
  for (; x + 10 <= n; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Eight(src + 3 * x, spread, x_byte));
  return int(x);
}

// Every other pixel, eight a step (sixteen source pixels, 48 bytes read); returns the pixels done,
// keeping the reads below avail bytes from src.
__attribute__((target("avx2"))) int64_t HalvingWide(const uint8_t* src, uint32_t* out, int64_t n,
                                                    size_t avail) {
  // Pixels 0, 2, 4 (8, 10, 12) from a load at 0 (24), pixel 6 (14) from one at 8 (32).
  const __m256i from_first =
      _mm256_setr_epi8(0, 1, 2, -1, 6, 7, 8, -1, 12, 13, 14, -1, -1, -1, -1, -1, 0, 1, 2, -1, 6, 7,
                       8, -1, 12, 13, 14, -1, -1, -1, -1, -1);
  const __m256i from_second =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1);
  const __m256i x_byte = _mm256_set1_epi32(int(kPixelX));
  int64_t x = 0;
  // Single pixels up to a 32-byte boundary of the output, so no store splits a cache line.
  for (; x < n && size_t(6 * x) + 4 <= avail && reinterpret_cast<uintptr_t>(out + x) % 32 != 0; ++x)
    out[x] = PixelFrom24(src + 6 * x);
  for (; x + 8 <= n && size_t(6 * x) + 48 <= avail; x += 8) {
    const uint8_t* p = src + 6 * x;
    const __m256i first = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 24),
                                              reinterpret_cast<const __m128i*>(p));
    const __m256i second = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 32),
                                               reinterpret_cast<const __m128i*>(p + 8));
    const __m256i pixels = _mm256_or_si256(_mm256_shuffle_epi8(first, from_first),
                                           _mm256_shuffle_epi8(second, from_second));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(pixels, x_byte));
  }
  return x;
}

// Eight pixels a step, each read as four bytes at its offset; returns the pixels done, stopping
// before a block with an offset past limit (whose fourth byte lies outside the picture).
__attribute__((target("avx2"))) int64_t GatherWide(const uint8_t* src, const uint32_t* map,
                                                   uint32_t* out, int64_t n, uint32_t limit) {
  const __m256i low_bytes = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i x_byte = _mm256_set1_epi32(int(kPixelX));
  const __m256i over = _mm256_set1_epi32(int(limit));
  int64_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + x));
    // An offset past the limit (compared as signed: offsets stay below 2^31) ends the run.
    if (!_mm256_testz_si256(_mm256_cmpgt_epi32(offsets, over), _mm256_cmpgt_epi32(offsets, over)))
      break;
    const __m256i gathered = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), offsets, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(_mm256_and_si256(gathered, low_bytes), x_byte));
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

__attribute__((target("avx2"))) int64_t FillWide(uint32_t* out, int64_t n, uint32_t px) {
  const __m256i pixels = _mm256_set1_epi32(int(px));
  int64_t x = 0;
  for (; x < n && reinterpret_cast<uintptr_t>(out + x) % 32 != 0; ++x) out[x] = px;
  for (; x + 8 <= n; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
  return x;
}
#endif

void FillPixels(uint32_t* out, int64_t n, uint32_t px) {
  int64_t x = 0;
#if TAVORA_DRAW_AVX2
  if (HasAvx2()) x = FillWide(out, n, px);
#endif
  std::fill(out + x, out + n, px);
}

// The destination span [begin, end) a rectangle of signed extent covers.
void Span(int origin, int extent, int64_t& begin, int64_t& end) {
  if (extent >= 0) {
    begin = origin;
    end = int64_t(origin) + extent;
  } else {
    begin = int64_t(origin) + extent;
    end = origin;
  }
}

// True when the source rectangle covers any of the picture. A rectangle reaching outside it is
// not rescaled: the mapping keeps the caller's extent and sampling is clamped to the picture.
bool SourceOverlaps(const DibView& v, int sx, int sy, int sw, int sh) {
  if (sw <= 0 || sh <= 0) return false;
  return int64_t(sx) + sw > 0 && int64_t(sy) + sh > 0 && sx < v.width && sy < v.height;
}

}  // namespace

void PixelsFrom24(const uint8_t* src, uint32_t* out, int64_t n) {
  int64_t x = 0;
#if TAVORA_DRAW_AVX2
  if (HasAvx2()) x = PixelsFrom24Wide(src, out, n);
#endif
  for (; x < n; ++x) out[x] = PixelFrom24(src + 3 * x);
}

namespace {

// One row through a column map: out[x] is the pixel at byte offset map[x] of src. Offsets up to
// limit may read four bytes; the offsets of a row below 2^31 bytes compare as signed lanes. A map
// that takes every other pixel (halving) has its own path.
void PixelsGathered(const uint8_t* src, const uint32_t* map, uint32_t* out, int64_t n, size_t limit,
                    size_t row_bytes, bool halving) {
  int64_t x = 0;
#if TAVORA_DRAW_AVX2
  if (HasAvx2() && halving) {
    // Bytes up to limit + 4 may be read.
    const size_t avail = limit + 4 > map[0] ? limit + 4 - map[0] : 0;
    x = HalvingWide(src + map[0], out, n, avail);
  } else if (HasAvx2() && row_bytes <= size_t(INT32_MAX)) {
    for (;;) {
      x += GatherWide(src, map + x, out + x, n - x, uint32_t(limit));
      if (x + 8 > n) break;
      // A block holding the row's last pixel: one pixel by itself, then the wide path again.
      out[x] = PixelFrom24(src + map[x]);
      ++x;
    }
  }
#endif
  for (; x < n; ++x) out[x] = PixelFrom24(src + map[x]);
}

}  // namespace

DibView ViewOf(const DibSource& source) {
  DibView v;
  if (!source.header || !source.pixels) return v;
  const uint8_t* h = source.header;
  const int32_t width = ReadI32(h + 4);
  const int32_t height = ReadI32(h + 8);
  const uint16_t bits = uint16_t(h[14] | (h[15] << 8));
  if (bits != 24 || width <= 0 || height <= 0) return v;
  v.width = width;
  v.height = height;
  v.row_bytes = ((size_t(width) * 3 + 3) / 4) * 4;
  v.pixels = source.pixels;
  return v;
}

void StretchDIBits(Surface& target, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                   const DibSource& source, StretchMode mode) {
  if (!target.valid() || dw == 0 || dh == 0) return;
  const DibView v = ViewOf(source);
  if (!v.valid() || !SourceOverlaps(v, sx, sy, sw, sh)) return;
  if (mode == StretchMode::kHalftone) {
    StretchHalftone(target, dx, dy, dw, dh, sx, sy, sw, sh, v);
    return;
  }
  int64_t x_begin, x_end, y_begin, y_end;
  Span(dx, dw, x_begin, x_end);
  Span(dy, dh, y_begin, y_end);
  const int64_t aw = x_end - x_begin, ah = y_end - y_begin;
  const int64_t cx0 = std::max<int64_t>(x_begin, 0), cx1 = std::min<int64_t>(x_end, target.width());
  const int64_t cy0 = std::max<int64_t>(y_begin, 0),
                cy1 = std::min<int64_t>(y_end, target.height());
  if (cx0 >= cx1 || cy0 >= cy1) return;

  const int64_t n = cx1 - cx0;
  // A 1:1 unmirrored rectangle whose columns all fall inside the picture reads its source pixels
  // in order, from source column sx + (cx0 - x_begin) on: no column map is needed.
  const int64_t first_column = int64_t(sx) + (cx0 - x_begin);
  const bool straight = dw > 0 && aw == sw && first_column >= 0 && first_column + n <= v.width;
  // Otherwise the byte offset of the source pixel for each visible destination column, in a
  // buffer each thread keeps, so that drawing a frame allocates nothing once it has grown.
  thread_local std::vector<uint32_t> column;
  if (!straight) {
    column.resize(size_t(n));
    for (int64_t x = cx0; x < cx1; ++x) {
      int64_t i = dw > 0 ? x - x_begin : x_end - 1 - x;  // index inside the rectangle
      int64_t s = int64_t(sx) + i * sw / aw;
      s = std::clamp<int64_t>(s, 0, v.width - 1);
      column[size_t(x - cx0)] = uint32_t(s * 3);
    }
  }
  bool halving = !straight && n >= 2;
  for (int64_t i = 1; i < n && halving; ++i) halving = column[size_t(i)] == column[0] + 6 * i;
  const uint32_t* map = column.data();
  const size_t straight_offset = straight ? size_t(first_column) * 3 : 0;
  const int rows = int(cy1 - cy0);
  ParallelRows(rows, long(n), [&](int first, int last) {
    for (int k = first; k < last; ++k) {
      const int64_t y = cy0 + k;
      const int64_t j = dh > 0 ? y - y_begin : y_end - 1 - y;  // rows from the rectangle's top
      int64_t r = int64_t(sy) + sh - 1 - j * sh / ah;
      r = std::clamp<int64_t>(r, 0, v.height - 1);
      const uint8_t* src = v.Row(int(r));
      uint32_t* out = target.Row(int(y)) + cx0;
      if (straight) {
        PixelsFrom24(src + straight_offset, out, n);
        continue;
      }
      // Each gathered pixel reads four bytes: below the top row the next row holds the fourth.
      const size_t limit = r + 1 < v.height ? v.row_bytes : v.row_bytes - 4;
      PixelsGathered(src, map, out, n, limit, v.row_bytes, halving);
    }
  });
}

void DrawDibDraw(Surface& target, int dx, int dy, int dw, int dh, const DibSource& source, int sx,
                 int sy, int sw, int sh) {
  if (dw <= 0 || dh <= 0) return;  // the plain blit never mirrors
  StretchDIBits(target, dx, dy, dw, dh, sx, sy, sw, sh, source, StretchMode::kColorOnColor);
}

void SetDIBitsToDevice(Surface& target, int dx, int dy, int w, int h, int sx, int sy,
                       const DibSource& source) {
  if (!target.valid() || w <= 0 || h <= 0) return;
  const DibView v = ViewOf(source);
  if (!v.valid()) return;
  // Column i of the rectangle lands at dx + i and reads source column sx + i: keep the i for
  // which both are inside.
  const int64_t i0 = std::max({int64_t(0), -int64_t(dx), -int64_t(sx)});
  const int64_t i1 = std::min({int64_t(w), int64_t(target.width()) - dx, int64_t(v.width) - sx});
  if (i0 >= i1) return;
  // Row j of the rectangle lands at dy + j and reads DIB row sy + h - 1 - j.
  const int64_t j0 = std::max({int64_t(0), -int64_t(dy), int64_t(sy) + h - v.height});
  const int64_t j1 = std::min({int64_t(h), int64_t(target.height()) - dy, int64_t(sy) + h});
  for (int64_t j = j0; j < j1; ++j) {
    const int64_t y = int64_t(dy) + j;
    const int64_t r = int64_t(sy) + h - 1 - j;
    const uint8_t* src = v.Row(int(r)) + (sx + i0) * 3;
    uint32_t* out = target.Row(int(y)) + dx + i0;
    for (int64_t i = 0; i < i1 - i0; ++i) out[i] = PixelFrom24(src + i * 3);
  }
}

void FillRect(Surface& target, int left, int top, int right, int bottom, Rgb color) {
  if (!target.valid()) return;
  const int x0 = std::max(left, 0), x1 = std::min(right, target.width());
  const int y0 = std::max(top, 0), y1 = std::min(bottom, target.height());
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t px = kPixelX | (color & 0x00FFFFFFu);
  for (int y = y0; y < y1; ++y) FillPixels(target.Row(y) + x0, x1 - x0, px);
}

void BitBlt(Surface& target, int dx, int dy, const Surface& source) {
  if (!target.valid() || !source.valid()) return;
  const int x0 = std::max(dx, 0), x1 = std::min(dx + source.width(), target.width());
  const int y0 = std::max(dy, 0), y1 = std::min(dy + source.height(), target.height());
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y)
    std::memcpy(target.Row(y) + x0, source.Row(y - dy) + (x0 - dx), size_t(x1 - x0) * 4);
}

}  // namespace tavora
