#include "stereo/gray_anaglyph_wide.h"

#include <optional>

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
// straight line the registers compute exactly.
struct GrayTerms {
  LinearFit red, green, blue;
};

std::optional<LinearFit> FitWeights(const uint8_t (&weights)[256], double slope) {
  int32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = weights[i];
  const std::optional<LinearFit> fit = FitByteTable(table, slope);
  // The factor is one signed 16-bit half of a multiply-add.
  if (!fit || fit->factor < 0 || fit->factor > INT16_MAX) return std::nullopt;
  return fit;
}

std::optional<GrayTerms> MakeTerms() {
  if (!__builtin_cpu_supports("avx2")) return std::nullopt;
  const AnaglyphTables& t = GetAnaglyphTables();
  const auto red = FitWeights(t.rw, 0.299), green = FitWeights(t.gw, 0.587),
             blue = FitWeights(t.bw, 0.114);
  // The lift is min(k + 16, 255) only while the table clamps that way.
  for (int k = 0; k < 256; ++k)
    if (t.clamp8[46 + k] != std::min(k + 16, 255)) return std::nullopt;
  if (!red || !green || !blue) return std::nullopt;
  return GrayTerms{*red, *green, *blue};
}

const std::optional<GrayTerms>& Terms() {
  static const std::optional<GrayTerms> terms = MakeTerms();
  return terms;
}

// The lifted gray of sixteen pixels (16-bit lanes in pixel order) from their channels.
__attribute__((target("avx2"))) inline __m256i Gray(const __m256i rgb[3], const GrayTerms& t) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i half[2];
  __m256i wide[2][3];
  for (int c = 0; c < 3; ++c) {
    wide[0][c] = _mm256_unpacklo_epi16(rgb[c], zero);
    wide[1][c] = _mm256_unpackhi_epi16(rgb[c], zero);
  }
  for (int h = 0; h < 2; ++h)
    half[h] = _mm256_add_epi32(
        _mm256_add_epi32(avx2::Term(wide[h][0], t.red), avx2::Term(wide[h][1], t.green)),
        avx2::Term(wide[h][2], t.blue));
  // No sum passes 255 + 16, so the 16-bit pack is exact; the byte pack later clamps to 255.
  return _mm256_add_epi16(_mm256_packs_epi32(half[0], half[1]), _mm256_set1_epi16(16));
}

// Sixteen pixels a step: store(x, blue, green, red) with 16-bit lanes in pixel order.
template <int kMethod, typename Store>
__attribute__((target("avx2"))) inline int Merge(const uint8_t* a, const uint8_t* b, int n,
                                                 const GrayTerms& t, Store store) {
  constexpr int kStep = 16;
  const avx2::BgrPicks pick = avx2::MakeBgrPicks();
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + kStep + 2 <= n; x += kStep, a += 3 * kStep, b += 3 * kStep) {
    __m256i first[3], second[3];
    avx2::LoadBgr16(a, pick, first);
    avx2::LoadBgr16(b, pick, second);
    const __m256i ya = Gray(first, t), yb = Gray(second, t);
    if constexpr (kMethod == CodeOf(StereoMethod::kGrayRedCyan))
      store(x, yb, yb, ya);
    else if constexpr (kMethod == CodeOf(StereoMethod::kGrayRedGreen))
      store(x, zero, yb, ya);
    else
      store(x, yb, zero, ya);
  }
  return x;
}

template <int kMethod>
__attribute__((target("avx2"))) int Row(uint8_t* out, const uint8_t* a, const uint8_t* b, int n,
                                        const GrayTerms& t) {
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
                                           const GrayTerms& t) {
  struct Store {
    uint32_t* out;
    __attribute__((target("avx2"))) void operator()(int x, __m256i blue, __m256i green,
                                                    __m256i red) const {
      avx2::StorePixels16(out + x, blue, green, red);
    }
  };
  return Merge<kMethod>(a, b, n, t, Store{out});
}

}  // namespace

int GrayAnaglyphRowWide(int stereo_type, uint8_t* out, const uint8_t* first, const uint8_t* second,
                        int n) {
  const auto& terms = Terms();
  if (!terms) return 0;
  switch (stereo_type) {
    case CodeOf(StereoMethod::kGrayRedCyan):
      return Row<CodeOf(StereoMethod::kGrayRedCyan)>(out, first, second, n, *terms);
    case CodeOf(StereoMethod::kGrayRedGreen):
      return Row<CodeOf(StereoMethod::kGrayRedGreen)>(out, first, second, n, *terms);
    case CodeOf(StereoMethod::kGrayRedBlue):
      return Row<CodeOf(StereoMethod::kGrayRedBlue)>(out, first, second, n, *terms);
    default:
      return 0;
  }
}

int GrayAnaglyphPixelsWide(int stereo_type, uint32_t* out, const uint8_t* first,
                           const uint8_t* second, int n) {
  const auto& terms = Terms();
  if (!terms) return 0;
  switch (stereo_type) {
    case CodeOf(StereoMethod::kGrayRedCyan):
      return Pixels<CodeOf(StereoMethod::kGrayRedCyan)>(out, first, second, n, *terms);
    case CodeOf(StereoMethod::kGrayRedGreen):
      return Pixels<CodeOf(StereoMethod::kGrayRedGreen)>(out, first, second, n, *terms);
    case CodeOf(StereoMethod::kGrayRedBlue):
      return Pixels<CodeOf(StereoMethod::kGrayRedBlue)>(out, first, second, n, *terms);
    default:
      return 0;
  }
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
