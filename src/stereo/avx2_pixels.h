// AVX2 building blocks shared by the wide row kernels: byte shuffle masks, the YUY2 arithmetic
// left in registers, and the store of sixteen pixels' channels as 48 bytes of BGR. Callers check
// the processor at run time before they use any of it.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#include "stereo/exact_linear.h"
#include "stereo/yuy2_rows.h"

namespace tavora::avx2 {

// Byte k of each 16-byte half of the mask is m(k); -1 leaves a zero.
template <typename F>
__attribute__((target("avx2"))) inline __m256i Mask(F m) {
  alignas(32) int8_t bytes[32];
  for (int k = 0; k < 16; ++k) bytes[k] = bytes[k + 16] = int8_t(m(k));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// One YUY2 contribution of eight bytes held in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i Term(__m256i bytes, const LinearFit& f) {
  const __m256i product = _mm256_madd_epi16(bytes, _mm256_set1_epi32(uint16_t(f.factor)));
  return _mm256_srai_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(f.offset)), f.shift);
}

// Byte `at` of each of four YUY2 pairs into 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i PickByte(int at) {
  return Mask([at](int k) { return k % 4 == 0 ? k + at : -1; });
}

// Luma plus a chroma term (32-bit lanes, twice over to match), clamped to a byte.
__attribute__((target("avx2"))) inline __m256i AddClamped(__m256i luma, __m256i term) {
  const __m256i sum = _mm256_add_epi16(luma, _mm256_packs_epi32(term, term));
  return _mm256_min_epi16(_mm256_max_epi16(sum, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

struct Yuy2Picks {
  __m256i y0, u, y1, v;
};

__attribute__((target("avx2"))) inline Yuy2Picks MakeYuy2Picks() {
  return Yuy2Picks{PickByte(0), PickByte(1), PickByte(2), PickByte(3)};
}

// Red, green and blue of sixteen YUY2 pixels (32 bytes) as 16-bit lanes clamped to a byte, each
// 128-bit half holding its pixels in the order 0, 2, 4, 6, 1, 3, 5, 7.
__attribute__((target("avx2"))) inline void Yuy2Channels(const uint8_t* in, const Yuy2Picks& pick,
                                                         const Yuy2LinearTerms& w, __m256i* rgb) {
  const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i u = _mm256_shuffle_epi8(pairs, pick.u);
  const __m256i v = _mm256_shuffle_epi8(pairs, pick.v);
  const __m256i luma = _mm256_packs_epi32(Term(_mm256_shuffle_epi8(pairs, pick.y0), w.luma),
                                          Term(_mm256_shuffle_epi8(pairs, pick.y1), w.luma));
  const __m256i blue_term = Term(u, w.blue_u), red_term = Term(v, w.red_v);
  const __m256i green_term = _mm256_add_epi32(Term(u, w.green_u), Term(v, w.green_v));
  rgb[0] = AddClamped(luma, red_term);
  rgb[1] = AddClamped(luma, green_term);
  rgb[2] = AddClamped(luma, blue_term);
}

// Masks that turn a (B, G) and an (R, R) byte vector of sixteen pixels into 48 bytes of BGR;
// lane(p) is the 16-bit lane pixel p of a half sits in.
struct BgrPack {
  __m256i front_bg, front_r, back_bg, back_r;
};

template <typename Lane>
__attribute__((target("avx2"))) inline BgrPack MakeBgrPack(Lane lane) {
  // Byte k of a half's 24 output bytes is channel k % 3 of pixel k / 3.
  const auto from_bg = [lane](int k) { return k % 3 == 2 ? -1 : lane(k / 3) + 8 * (k % 3); };
  const auto from_r = [lane](int k) { return k % 3 == 2 ? lane(k / 3) : -1; };
  return BgrPack{Mask(from_bg), Mask(from_r),
                 Mask([from_bg](int k) { return k < 8 ? from_bg(k + 16) : -1; }),
                 Mask([from_r](int k) { return k < 8 ? from_r(k + 16) : -1; })};
}

__attribute__((target("avx2"))) inline void StoreBgr(uint8_t* out, __m256i bg, __m256i rr,
                                                     const BgrPack& p) {
  const __m256i front =
      _mm256_or_si256(_mm256_shuffle_epi8(bg, p.front_bg), _mm256_shuffle_epi8(rr, p.front_r));
  const __m256i back =
      _mm256_or_si256(_mm256_shuffle_epi8(bg, p.back_bg), _mm256_shuffle_epi8(rr, p.back_r));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(front));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(back));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(front, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 40), _mm256_extracti128_si256(back, 1));
}

// Masks that take channel c (red, green, blue: bytes 2, 1, 0) of four BGR pixels (12 bytes) into
// 16-bit lanes 0-3 (first) or 4-7 (second).
struct BgrPicks {
  __m256i first[3], second[3];
};

__attribute__((target("avx2"))) inline BgrPicks MakeBgrPicks() {
  BgrPicks picks;
  for (int c = 0; c < 3; ++c) {
    const int at = 2 - c;
    picks.first[c] = Mask([at](int k) { return k < 8 && k % 2 == 0 ? 3 * (k / 2) + at : -1; });
    picks.second[c] =
        Mask([at](int k) { return k >= 8 && k % 2 == 0 ? 3 * (k / 2 - 4) + at : -1; });
  }
  return picks;
}

// Red, green and blue of sixteen BGR pixels as 16-bit lanes, pixels 0-7 in the low half and 8-15
// in the high; reads 52 bytes from p, so eighteen pixels must lie there.
__attribute__((target("avx2"))) inline void LoadBgr16(const uint8_t* p, const BgrPicks& pick,
                                                      __m256i rgb[3]) {
  // Pixels 0-3 and 8-11, then 4-7 and 12-15; each load reads 16 bytes for 12.
  const __m256i first = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 24),
                                            reinterpret_cast<const __m128i*>(p));
  const __m256i second = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 36),
                                             reinterpret_cast<const __m128i*>(p + 12));
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c)
    rgb[c] = _mm256_or_si256(_mm256_shuffle_epi8(first, pick.first[c]),
                             _mm256_shuffle_epi8(second, pick.second[c]));
}

// Sixteen window pixels (blue, green, red, 255) from 16-bit channel lanes in the order LoadBgr16
// gives, each clamped to a byte.
__attribute__((target("avx2"))) inline void StorePixels16(uint32_t* out, __m256i blue,
                                                          __m256i green, __m256i red) {
  const __m256i bg = _mm256_packus_epi16(blue, green);                  // B0-7 G0-7 per half
  const __m256i rx = _mm256_packus_epi16(red, _mm256_set1_epi16(255));  // R0-7 then 255s
  const __m256i br = _mm256_unpacklo_epi8(bg, rx), gx = _mm256_unpackhi_epi8(bg, rx);
  const __m256i low = _mm256_unpacklo_epi8(br, gx);   // pixels 0-3, 8-11
  const __m256i high = _mm256_unpackhi_epi8(br, gx);  // pixels 4-7, 12-15
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(low, high, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8),
                      _mm256_permute2x128_si256(low, high, 0x31));
}

}  // namespace tavora::avx2

#endif
