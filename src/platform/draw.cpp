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
// Eight pixels a step; returns the pixels done, always leaving two so that the 28 bytes each step
// reads stay inside the row.
__attribute__((target("avx2"))) int PixelsFrom24Wide(const uint8_t* src, uint32_t* out, int64_t n) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i x_byte = _mm256_set1_epi32(int(kPixelX));
  int64_t x = 0;
  for (; x + 10 <= n; x += 8, src += 24) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(src + 12),
                                              reinterpret_cast<const __m128i*>(src));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), x_byte));
  }
  return int(x);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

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

  // Byte offset of the source pixel for each visible destination column.
  std::vector<uint32_t> column(size_t(cx1 - cx0));
  for (int64_t x = cx0; x < cx1; ++x) {
    int64_t i = dw > 0 ? x - x_begin : x_end - 1 - x;  // index inside the rectangle
    int64_t s = int64_t(sx) + i * sw / aw;
    s = std::clamp<int64_t>(s, 0, v.width - 1);
    column[size_t(x - cx0)] = uint32_t(s * 3);
  }
  // A 1:1 unmirrored row reads its source pixels in order.
  bool straight = true;
  for (size_t i = 1; i < column.size() && straight; ++i) straight = column[i] == column[0] + 3 * i;
  const int rows = int(cy1 - cy0);
  ParallelRows(rows, long(cx1 - cx0), [&](int first, int last) {
    for (int k = first; k < last; ++k) {
      const int64_t y = cy0 + k;
      const int64_t j = dh > 0 ? y - y_begin : y_end - 1 - y;  // rows from the rectangle's top
      int64_t r = int64_t(sy) + sh - 1 - j * sh / ah;
      r = std::clamp<int64_t>(r, 0, v.height - 1);
      const uint8_t* src = v.Row(int(r));
      uint32_t* out = target.Row(int(y)) + cx0;
      const uint32_t* map = column.data();
      const int64_t n = cx1 - cx0;
      if (straight) {
        PixelsFrom24(src + map[0], out, n);
        continue;
      }
      for (int64_t x = 0; x < n; ++x) out[x] = PixelFrom24(src + map[x]);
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
  for (int y = y0; y < y1; ++y) std::fill(target.Row(y) + x0, target.Row(y) + x1, px);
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
