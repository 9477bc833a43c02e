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

}  // namespace tavora::avx2

#endif
