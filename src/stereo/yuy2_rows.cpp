#include "stereo/yuy2_rows.h"

#include <algorithm>
#include <optional>

#include "stereo/exact_linear.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVORA_YUY2_AVX2 1
#endif

namespace tavora {

namespace {

// BT.601 limited range as integer tables. Each entry packs red, green and blue contributions in
// 10-bit fields (bits 20, 10 and 0); the luma table carries a bias of 384 in every field, which
// keeps each field of a sum inside 0..1023 (the sums run from -277 to 534 before the bias), so
// three lookups and two adds give all three channels at once.
constexpr int kBias = 384;

// The rounded contributions, as thousandths per step of the byte from its zero point.
constexpr int kLuma = 1164, kBlueU = 2018, kGreenU = -391, kRedV = 1596, kGreenV = -813;

struct Yuy2Tables {
  int32_t y[256], u[256], v[256];
  uint8_t clamp[1024];
};

// floor(thousandths / 1000 * k + 0.5), exactly.
int Rounded(int thousandths, int k) {
  const int n = thousandths * k + 500;
  return n >= 0 ? n / 1000 : -((-n + 999) / 1000);
}

int32_t Pack(int r, int g, int b) {
  return r * (1 << 20) + g * (1 << 10) + b;
}

Yuy2Tables MakeYuy2Tables() {
  Yuy2Tables t;
  for (int i = 0; i < 256; ++i) {
    const int luma = Rounded(kLuma, i - 16) + kBias;
    t.y[i] = Pack(luma, luma, luma);
    t.u[i] = Pack(0, Rounded(kGreenU, i - 128), Rounded(kBlueU, i - 128));
    t.v[i] = Pack(Rounded(kRedV, i - 128), Rounded(kGreenV, i - 128), 0);
  }
  for (int j = 0; j < 1024; ++j) t.clamp[j] = uint8_t(std::clamp(j - kBias, 0, 255));
  return t;
}

const Yuy2Tables& Tables() {
  static const Yuy2Tables tables = MakeYuy2Tables();
  return tables;
}

inline void PutPixel(uint8_t* out, int32_t packed, const Yuy2Tables& t) {
  out[0] = t.clamp[packed & 1023];
  out[1] = t.clamp[(packed >> 10) & 1023];
  out[2] = t.clamp[packed >> 20];
}

#if TAVORA_YUY2_AVX2

std::optional<LinearFit> FitTerm(int thousandths, int zero) {
  int32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = Rounded(thousandths, i - zero);
  const auto fit = FitByteTable(table, thousandths / 1000.0);
  // The products are formed from 16-bit factors.
  if (fit && (fit->factor > INT16_MAX || fit->factor < INT16_MIN)) return std::nullopt;
  return fit;
}

std::optional<Yuy2LinearTerms> MakeWideTerms() {
  if (!__builtin_cpu_supports("avx2")) return std::nullopt;
  const auto luma = FitTerm(kLuma, 16), blue_u = FitTerm(kBlueU, 128),
             green_u = FitTerm(kGreenU, 128), red_v = FitTerm(kRedV, 128),
             green_v = FitTerm(kGreenV, 128);
  if (!luma || !blue_u || !green_u || !red_v || !green_v) return std::nullopt;
  return Yuy2LinearTerms{*luma, *blue_u, *green_u, *red_v, *green_v};
}

const std::optional<Yuy2LinearTerms>& Wide() {
  static const std::optional<Yuy2LinearTerms> terms = MakeWideTerms();
  return terms;
}

// One contribution of eight bytes held in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i Term(__m256i bytes, const LinearFit& f) {
  const __m256i product = _mm256_madd_epi16(bytes, _mm256_set1_epi32(uint16_t(f.factor)));
  return _mm256_srai_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(f.offset)), f.shift);
}

// Byte k of each 16-byte half of the mask is m(k); -1 leaves a zero.
template <typename F>
__attribute__((target("avx2"))) inline __m256i Mask(F m) {
  alignas(32) int8_t bytes[32];
  for (int k = 0; k < 16; ++k) bytes[k] = bytes[k + 16] = int8_t(m(k));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// Byte `at` of each of four pairs into 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i PickByte(int at) {
  return Mask([at](int k) { return k % 4 == 0 ? k + at : -1; });
}

// Sixteen pixels a step; returns the pixels done. Each step reads 32 bytes and writes 48.
__attribute__((target("avx2"))) int Yuy2Wide(const uint8_t* in, int count, uint8_t* out,
                                             const Yuy2LinearTerms& w) {
  constexpr int kStep = 16;
  const __m256i pick_y0 = PickByte(0), pick_u = PickByte(1), pick_y1 = PickByte(2),
                pick_v = PickByte(3);
  // After packing, 16-bit lane l of a half holds pixel 2l (l < 4) or 2(l - 4) + 1; out of
  // (B, G) and (R, R) bytes, byte k of the half's 24 output bytes is channel k % 3 of pixel k / 3.
  const auto lane = [](int pixel) { return pixel % 2 == 0 ? pixel / 2 : 4 + pixel / 2; };
  const auto from_bg = [lane](int k) { return k % 3 == 2 ? -1 : lane(k / 3) + 8 * (k % 3); };
  const auto from_r = [lane](int k) { return k % 3 == 2 ? lane(k / 3) : -1; };
  const __m256i front_bg = Mask(from_bg), front_r = Mask(from_r);
  const __m256i back_bg = Mask([from_bg](int k) { return k < 8 ? from_bg(k + 16) : -1; });
  const __m256i back_r = Mask([from_r](int k) { return k < 8 ? from_r(k + 16) : -1; });
  int x = 0;
  for (; x + kStep <= count; x += kStep, in += 2 * kStep, out += 3 * kStep) {
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i u = _mm256_shuffle_epi8(pairs, pick_u);
    const __m256i v = _mm256_shuffle_epi8(pairs, pick_v);
    // 16-bit lanes: luma of the pairs' first pixels, then of their second ones; the chroma
    // terms twice to match.
    const __m256i luma = _mm256_packs_epi32(Term(_mm256_shuffle_epi8(pairs, pick_y0), w.luma),
                                            Term(_mm256_shuffle_epi8(pairs, pick_y1), w.luma));
    const __m256i blue_term = Term(u, w.blue_u), red_term = Term(v, w.red_v);
    const __m256i green_term = _mm256_add_epi32(Term(u, w.green_u), Term(v, w.green_v));
    const __m256i blue = _mm256_add_epi16(luma, _mm256_packs_epi32(blue_term, blue_term));
    const __m256i green = _mm256_add_epi16(luma, _mm256_packs_epi32(green_term, green_term));
    const __m256i red = _mm256_add_epi16(luma, _mm256_packs_epi32(red_term, red_term));
    // Saturating packs clamp each channel to a byte.
    const __m256i bg = _mm256_packus_epi16(blue, green);
    const __m256i rr = _mm256_packus_epi16(red, red);
    const __m256i front =
        _mm256_or_si256(_mm256_shuffle_epi8(bg, front_bg), _mm256_shuffle_epi8(rr, front_r));
    const __m256i back =
        _mm256_or_si256(_mm256_shuffle_epi8(bg, back_bg), _mm256_shuffle_epi8(rr, back_r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(front));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(front, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 40), _mm256_extracti128_si256(back, 1));
  }
  return x;
}

#endif

}  // namespace

void Yuy2RowToBgrPlain(const uint8_t* in, int count, uint8_t* out) {
  const Yuy2Tables& t = Tables();
  int x = 0;
  for (; x + 1 < count; x += 2, in += 4, out += 6) {
    const int32_t chroma = t.u[in[1]] + t.v[in[3]];
    PutPixel(out, t.y[in[0]] + chroma, t);
    PutPixel(out + 3, t.y[in[2]] + chroma, t);
  }
  if (x < count) PutPixel(out, t.y[in[0]] + t.u[in[1]] + t.v[in[3]], t);
}

const Yuy2LinearTerms* Yuy2WideTerms() {
#if TAVORA_YUY2_AVX2
  if (const auto& wide = Wide()) return &*wide;
#endif
  return nullptr;
}

void Yuy2RowToBgr(const uint8_t* in, int count, uint8_t* out) {
  int done = 0;
#if TAVORA_YUY2_AVX2
  if (const auto& wide = Wide()) done = Yuy2Wide(in, count, out, *wide);
#endif
  Yuy2RowToBgrPlain(in + 2 * size_t(done), count - done, out + 3 * size_t(done));
}

}  // namespace tavora
