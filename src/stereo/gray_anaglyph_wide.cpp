#include "stereo/gray_anaglyph_wide.h"

#include <optional>
#include <type_traits>

#include "stereo/anaglyph.h"
#include "stereo/stereo_method.h"

#if defined(__x86_64__) || defined(__i386__)
#include "stereo/avx2_pixels.h"
#define TAVORA_GRAY_AVX2 1
#endif

namespace tavora {

#if TAVORA_GRAY_AVX2

namespace {

// The lifted gray value is min(rw[r] + gw[g] + bw[b] + 16, 255); each rounded weight table is a
// straight line the registers compute exactly. So is each truncated luma table of the unlifted
// luma, min((fixed_r[r] + fixed_g[g] + fixed_b[b]) >> 10, 255), on 32-bit products.
struct GrayTerms {
  LinearFit red, green, blue;
};

struct Terms {
  std::optional<GrayTerms> lifted, luma;
};

std::optional<LinearFit> FitWeights(const uint8_t (&weights)[256], double slope) {
  int32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = weights[i];
  const std::optional<LinearFit> fit = FitByteTable(table, slope);
  // The factor is one signed 16-bit half of a multiply-add.
  if (!fit || fit->factor < 0 || fit->factor > INT16_MAX) return std::nullopt;
  return fit;
}

std::optional<GrayTerms> MakeLiftedTerms(const AnaglyphTables& t) {
  const auto red = FitWeights(t.rw, 0.299), green = FitWeights(t.gw, 0.587),
             blue = FitWeights(t.bw, 0.114);
  // The lift is min(k + 16, 255) only while the table clamps that way.
  for (int k = 0; k < 256; ++k)
    if (t.clamp8[46 + k] != std::min(k + 16, 255)) return std::nullopt;
  if (!red || !green || !blue) return std::nullopt;
  return GrayTerms{*red, *green, *blue};
}

std::optional<GrayTerms> MakeLumaTerms(const AnaglyphTables& t) {
  using C = AnaglyphTables::Coefficient;
  const auto red = FitByteTable(t.fixed[C::kLumaR], t.factor[C::kLumaR]);
  const auto green = FitByteTable(t.fixed[C::kLumaG], t.factor[C::kLumaG]);
  const auto blue = FitByteTable(t.fixed[C::kLumaB], t.factor[C::kLumaB]);
  // clamp10[(s + 102400) >> 10] is min(s >> 10, 255) for the sums of these tables (never below 0)
  // only while the table clamps that way.
  for (int k = 100; k < 456; ++k)
    if (t.clamp10[k] != std::min(k - 100, 255)) return std::nullopt;
  if (!red || !green || !blue) return std::nullopt;
  return GrayTerms{*red, *green, *blue};
}

const Terms& TheTerms() {
  static const Terms terms = [] {
    if (!__builtin_cpu_supports("avx2")) return Terms{};
    const AnaglyphTables& t = GetAnaglyphTables();
    return Terms{MakeLiftedTerms(t), MakeLumaTerms(t)};
  }();
  return terms;
}

// One channel's luma term on 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i Term32(__m256i bytes, const LinearFit& f) {
  const __m256i product = _mm256_mullo_epi32(bytes, _mm256_set1_epi32(f.factor));
  return _mm256_srai_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(f.offset)), f.shift);
}

// The channels of sixteen pixels (16-bit lanes in pixel order) on 32-bit lanes: pixels 0-3 and
// 8-11 in wide[0], the others in wide[1]; the 16-bit pack of the two puts them back in order.
__attribute__((target("avx2"))) inline void Widen(const __m256i rgb[3], __m256i wide[2][3]) {
  const __m256i zero = _mm256_setzero_si256();
  for (int c = 0; c < 3; ++c) {
    wide[0][c] = _mm256_unpacklo_epi16(rgb[c], zero);
    wide[1][c] = _mm256_unpackhi_epi16(rgb[c], zero);
  }
}

// The lifted gray of sixteen pixels (16-bit lanes in pixel order) from their channels.
__attribute__((target("avx2"))) inline __m256i Gray(const __m256i rgb[3], const GrayTerms& t) {
  __m256i wide[2][3], half[2];
  Widen(rgb, wide);
  for (int h = 0; h < 2; ++h)
    half[h] = _mm256_add_epi32(
        _mm256_add_epi32(avx2::Term(wide[h][0], t.red), avx2::Term(wide[h][1], t.green)),
        avx2::Term(wide[h][2], t.blue));
  // No sum passes 255 + 16, so the 16-bit pack is exact; the byte pack later clamps to 255.
  return _mm256_add_epi16(_mm256_packs_epi32(half[0], half[1]), _mm256_set1_epi16(16));
}

// The unlifted luma of sixteen pixels likewise.
__attribute__((target("avx2"))) inline __m256i Luma(const __m256i rgb[3], const GrayTerms& t) {
  __m256i wide[2][3], half[2];
  Widen(rgb, wide);
  for (int h = 0; h < 2; ++h)
    half[h] = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(Term32(wide[h][0], t.red), Term32(wide[h][1], t.green)),
                         Term32(wide[h][2], t.blue)),
        10);
  return _mm256_min_epi16(_mm256_packs_epi32(half[0], half[1]), _mm256_set1_epi16(255));
}

constexpr bool UsesLuma(int method) {
  return method == CodeOf(StereoMethod::kGrayYellowBlue) ||
         method == CodeOf(StereoMethod::kHalfColorYellowBlue);
}

// Sixteen pixels a step: store(x, blue, green, red) with 16-bit lanes in pixel order.
template <int kMethod, typename Store>
__attribute__((target("avx2"))) inline int Merge(const uint8_t* a, const uint8_t* b, int n,
                                                 const Terms& t, Store store) {
  constexpr int kStep = 16;
  const avx2::BgrPicks pick = avx2::MakeBgrPicks();
  const __m256i zero = _mm256_setzero_si256();
  const GrayTerms& terms = UsesLuma(kMethod) ? *t.luma : *t.lifted;
  int x = 0;
  for (; x + kStep + 2 <= n; x += kStep, a += 3 * kStep, b += 3 * kStep) {
    __m256i first[3], second[3];
    avx2::LoadBgr16(a, pick, first);
    avx2::LoadBgr16(b, pick, second);
    if constexpr (kMethod == CodeOf(StereoMethod::kGrayYellowBlue)) {
      const __m256i yb = Luma(second, terms);
      store(x, Luma(first, terms), yb, yb);
    } else if constexpr (kMethod == CodeOf(StereoMethod::kHalfColorYellowBlue)) {
      store(x, Luma(first, terms), second[1], second[0]);
    } else if constexpr (kMethod == CodeOf(StereoMethod::kHalfColorAnaglyph)) {
      store(x, second[2], second[1], Gray(first, terms));
    } else {
      const __m256i ya = Gray(first, terms), yb = Gray(second, terms);
      if constexpr (kMethod == CodeOf(StereoMethod::kGrayRedCyan))
        store(x, yb, yb, ya);
      else if constexpr (kMethod == CodeOf(StereoMethod::kGrayRedGreen))
        store(x, zero, yb, ya);
      else
        store(x, yb, zero, ya);
    }
  }
  return x;
}

template <int kMethod>
__attribute__((target("avx2"))) int Row(uint8_t* out, const uint8_t* a, const uint8_t* b, int n,
                                        const Terms& t) {
  const avx2::BgrPack pack = avx2::MakeBgrPack([](int pixel) { return pixel; });
  struct Store {
    uint8_t* out;
    const avx2::BgrPack& pack;
    __attribute__((target("avx2"))) void operator()(int x, __m256i blue, __m256i green,
                                                    __m256i red) const {
      avx2::StoreBgr(out + 3 * x, _mm256_packus_epi16(blue, green), _mm256_packus_epi16(red, red),
                     pack);
    }
  };
  return Merge<kMethod>(a, b, n, t, Store{out, pack});
}

template <int kMethod>
__attribute__((target("avx2"))) int Pixels(uint32_t* out, const uint8_t* a, const uint8_t* b, int n,
                                           const Terms& t) {
  struct Store {
    uint32_t* out;
    __attribute__((target("avx2"))) void operator()(int x, __m256i blue, __m256i green,
                                                    __m256i red) const {
      avx2::StorePixels16(out + x, blue, green, red);
    }
  };
  return Merge<kMethod>(a, b, n, t, Store{out});
}

// f<kMethod>() when the terms the method needs were fitted; 0 when not.
template <int kMethod, typename F>
int WithTerms(const Terms& t, F f) {
  const bool fitted = UsesLuma(kMethod) ? t.luma.has_value() : t.lifted.has_value();
  return fitted ? f(std::integral_constant<int, kMethod>{}, t) : 0;
}

// Runs f for the methods the wide path has; 0 for any other.
template <typename F>
int ForMethod(int stereo_type, F f) {
  const Terms& t = TheTerms();
  switch (stereo_type) {
    case CodeOf(StereoMethod::kGrayRedCyan):
      return WithTerms<CodeOf(StereoMethod::kGrayRedCyan)>(t, f);
    case CodeOf(StereoMethod::kGrayRedGreen):
      return WithTerms<CodeOf(StereoMethod::kGrayRedGreen)>(t, f);
    case CodeOf(StereoMethod::kGrayRedBlue):
      return WithTerms<CodeOf(StereoMethod::kGrayRedBlue)>(t, f);
    case CodeOf(StereoMethod::kHalfColorAnaglyph):
      return WithTerms<CodeOf(StereoMethod::kHalfColorAnaglyph)>(t, f);
    case CodeOf(StereoMethod::kGrayYellowBlue):
      return WithTerms<CodeOf(StereoMethod::kGrayYellowBlue)>(t, f);
    case CodeOf(StereoMethod::kHalfColorYellowBlue):
      return WithTerms<CodeOf(StereoMethod::kHalfColorYellowBlue)>(t, f);
    default:
      return 0;
  }
}

}  // namespace

int GrayAnaglyphRowWide(int stereo_type, uint8_t* out, const uint8_t* first, const uint8_t* second,
                        int n) {
  return ForMethod(stereo_type, [&](auto method, const Terms& t) {
    return Row<decltype(method)::value>(out, first, second, n, t);
  });
}

int GrayAnaglyphPixelsWide(int stereo_type, uint32_t* out, const uint8_t* first,
                           const uint8_t* second, int n) {
  return ForMethod(stereo_type, [&](auto method, const Terms& t) {
    return Pixels<decltype(method)::value>(out, first, second, n, t);
  });
}

#else

int GrayAnaglyphRowWide(int, uint8_t*, const uint8_t*, const uint8_t*, int) {
  return 0;
}

int GrayAnaglyphPixelsWide(int, uint32_t*, const uint8_t*, const uint8_t*, int) {
  return 0;
}

#endif

}  // namespace tavora
