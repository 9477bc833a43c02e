#include "stereo/dubois_wide.h"

#include <optional>

#include "stereo/anaglyph.h"
#include "stereo/yuy2_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "stereo/avx2_pixels.h"
#define TAVORA_DUBOIS_AVX2 1
#endif

namespace tavora {

#if TAVORA_DUBOIS_AVX2

namespace {

using T = AnaglyphTables;

// Each table entry trunc(v x k) is split as v x n + trunc(v x f), n the whole part of k: the
// whole parts sum exactly in 32 bits, two at a time, and each fraction term is the high half of
// a 16-bit product v x F, with F found by trying all 256 entries. A channel is the floor of its
// sum over 1024, clamped to a byte.
struct Channel {
  int coefficient[6];  // in input order: first eye red, green, blue; second eye red, green, blue
  int sign[6];
};

constexpr Channel kRed = {{T::kDuboisRedAr, T::kDuboisRedAg, T::kDuboisRedAb, T::kDuboisRedBr,
                           T::kDuboisRedBg, T::kDuboisRedBb},
                          {1, 1, 1, -1, -1, -1}};
constexpr Channel kGreen = {{T::kDuboisGreenAr, T::kDuboisGreenAg, T::kDuboisGreenAb,
                             T::kDuboisGreenBr, T::kDuboisGreenBg, T::kDuboisGreenBb},
                            {-1, -1, -1, 1, 1, -1}};
constexpr Channel kBlue = {{T::kDuboisBlueAr, T::kDuboisBlueAg, T::kDuboisBlueAb, T::kDuboisBlueBr,
                            T::kDuboisBlueBg, T::kDuboisBlueBb},
                           {-1, -1, -1, -1, -1, 1}};

// One output channel's constants: three pairs of signed whole parts, six fraction factors with
// their signs.
struct ChannelTerms {
  int32_t whole_pair[3];
  uint16_t fraction[6];
};

struct DuboisTerms {
  ChannelTerms red, green, blue;
};

std::optional<ChannelTerms> MakeChannel(const Channel& channel) {
  const AnaglyphTables& tables = GetAnaglyphTables();
  ChannelTerms terms{};
  int16_t whole[6];
  for (int j = 0; j < 6; ++j) {
    const int32_t* table = tables.fixed[channel.coefficient[j]];
    const int32_t n = table[1];  // trunc(k): the whole part
    if (n < 0 || n > INT16_MAX) return std::nullopt;
    const double f = tables.factor[channel.coefficient[j]] - n;
    std::optional<uint16_t> found;
    for (int64_t factor = int64_t(f * 65536) - 3; factor <= int64_t(f * 65536) + 3 && !found;
         ++factor) {
      if (factor < 0 || factor > UINT16_MAX) continue;
      bool exact = true;
      for (int v = 0; v < 256 && exact; ++v)
        exact = int32_t(v * n + ((v * factor) >> 16)) == table[v];
      if (exact) found = uint16_t(factor);
    }
    if (!found) return std::nullopt;
    whole[j] = int16_t(channel.sign[j] * n);
    terms.fraction[j] = *found;
  }
  for (int p = 0; p < 3; ++p)
    terms.whole_pair[p] =
        int32_t(uint32_t(uint16_t(whole[2 * p])) | (uint32_t(uint16_t(whole[2 * p + 1])) << 16));
  return terms;
}

std::optional<DuboisTerms> MakeTerms() {
  if (!__builtin_cpu_supports("avx2")) return std::nullopt;
  const auto red = MakeChannel(kRed), green = MakeChannel(kGreen), blue = MakeChannel(kBlue);
  if (!red || !green || !blue) return std::nullopt;
  return DuboisTerms{*red, *green, *blue};
}

const std::optional<DuboisTerms>& Terms() {
  static const std::optional<DuboisTerms> terms = MakeTerms();
  return terms;
}

// The six inputs of sixteen pixels as 16-bit lanes, pixels 0-7 in the low half, 8-15 in the high.
struct Inputs {
  __m256i v[6];
  __m256i pair_low[3], pair_high[3];  // (v0, v1), (v2, v3), (v4, v5) interleaved
};

// A channel of sixteen pixels, as 16-bit lanes in pixel order, before clamping. Bit j of
// kPositive says input j adds its fraction term rather than subtracting it.
template <int kPositive>
__attribute__((target("avx2"))) inline __m256i Sum(const Inputs& in, const ChannelTerms& t) {
  __m256i fraction = _mm256_setzero_si256();
#pragma GCC unroll 6
  for (int j = 0; j < 6; ++j) {
    const __m256i part = _mm256_mulhi_epu16(in.v[j], _mm256_set1_epi16(int16_t(t.fraction[j])));
    fraction =
        (kPositive >> j) & 1 ? _mm256_add_epi16(fraction, part) : _mm256_sub_epi16(fraction, part);
  }
  const __m256i fraction_sign = _mm256_srai_epi16(fraction, 15);
  __m256i low = _mm256_unpacklo_epi16(fraction, fraction_sign);
  __m256i high = _mm256_unpackhi_epi16(fraction, fraction_sign);
#pragma GCC unroll 3
  for (int p = 0; p < 3; ++p) {
    const __m256i whole = _mm256_set1_epi32(t.whole_pair[p]);
    low = _mm256_add_epi32(low, _mm256_madd_epi16(in.pair_low[p], whole));
    high = _mm256_add_epi32(high, _mm256_madd_epi16(in.pair_high[p], whole));
  }
  return _mm256_packs_epi32(_mm256_srai_epi32(low, 10), _mm256_srai_epi32(high, 10));
}

// The sign patterns of the three channels (bit j: input j counts positively).
constexpr int SignBits(const Channel& c) {
  int bits = 0;
  for (int j = 0; j < 6; ++j) bits |= (c.sign[j] > 0 ? 1 : 0) << j;
  return bits;
}

// The three channels of sixteen pixels a step, as 16-bit lanes in pixel order before clamping,
// handed to store(red, green, blue); returns the pixels done, always leaving two for the loads.
template <typename Store>
__attribute__((target("avx2"))) inline int Merge(const uint8_t* a, const uint8_t* b, int n,
                                                 const DuboisTerms& t, Store store) {
  constexpr int kStep = 16;
  const avx2::BgrPicks pick = avx2::MakeBgrPicks();
  int x = 0;
  for (; x + kStep + 2 <= n; x += kStep, a += 3 * kStep, b += 3 * kStep) {
    Inputs in;
    avx2::LoadBgr16(a, pick, &in.v[0]);
    avx2::LoadBgr16(b, pick, &in.v[3]);
#pragma GCC unroll 3
    for (int p = 0; p < 3; ++p) {
      in.pair_low[p] = _mm256_unpacklo_epi16(in.v[2 * p], in.v[2 * p + 1]);
      in.pair_high[p] = _mm256_unpackhi_epi16(in.v[2 * p], in.v[2 * p + 1]);
    }
    store(x, Sum<SignBits(kRed)>(in, t.red), Sum<SignBits(kGreen)>(in, t.green),
          Sum<SignBits(kBlue)>(in, t.blue));
  }
  return x;
}

__attribute__((target("avx2"))) int Wide(uint8_t* out, const uint8_t* a, const uint8_t* b, int n,
                                         const DuboisTerms& t) {
  // Eight pixels' blue, green, red from (B0-7, G0-7) and (R0-7, R0-7), lanes in pixel order.
  const avx2::BgrPack pack = avx2::MakeBgrPack([](int pixel) { return pixel; });
  struct Store {
    uint8_t* out;
    const avx2::BgrPack& pack;
    __attribute__((target("avx2"))) void operator()(int x, __m256i red, __m256i green,
                                                    __m256i blue) const {
      avx2::StoreBgr(out + 3 * x, _mm256_packus_epi16(blue, green), _mm256_packus_epi16(red, red),
                     pack);
    }
  };
  return Merge(a, b, n, t, Store{out, pack});
}

__attribute__((target("avx2"))) int WidePixels(uint32_t* out, const uint8_t* a, const uint8_t* b,
                                               int n, const DuboisTerms& t) {
  struct Store {
    uint32_t* out;
    __attribute__((target("avx2"))) void operator()(int x, __m256i red, __m256i green,
                                                    __m256i blue) const {
      avx2::StorePixels16(out + x, blue, green, red);
    }
  };
  return Merge(a, b, n, t, Store{out});
}

// Sixteen pixels a step from two YUY2 rows to 32-bit window pixels; returns the pixels done.
__attribute__((target("avx2"))) int Yuy2Wide(uint32_t* out, const uint8_t* a, const uint8_t* b,
                                             int n, const DuboisTerms& t,
                                             const Yuy2LinearTerms& w) {
  constexpr int kStep = 16;
  const avx2::Yuy2Picks pick = avx2::MakeYuy2Picks();
  const __m256i opaque = _mm256_set1_epi16(255);  // the fourth byte of every window pixel
  const bool stream = reinterpret_cast<uintptr_t>(out) % sizeof(__m128i) == 0;
  int x = 0;
  for (; x + kStep <= n; x += kStep, a += 2 * kStep, b += 2 * kStep, out += kStep) {
    Inputs in;
    avx2::Yuy2Channels(a, pick, w, &in.v[0]);
    avx2::Yuy2Channels(b, pick, w, &in.v[3]);
#pragma GCC unroll 3
    for (int p = 0; p < 3; ++p) {
      in.pair_low[p] = _mm256_unpacklo_epi16(in.v[2 * p], in.v[2 * p + 1]);
      in.pair_high[p] = _mm256_unpackhi_epi16(in.v[2 * p], in.v[2 * p + 1]);
    }
    const __m256i br =
        _mm256_packus_epi16(Sum<SignBits(kBlue)>(in, t.blue), Sum<SignBits(kRed)>(in, t.red));
    const __m256i gx = _mm256_packus_epi16(Sum<SignBits(kGreen)>(in, t.green), opaque);
    // (B, G) and (R, X) byte pairs, then whole pixels 0, 2, 4, 6 and 1, 3, 5, 7, then in order.
    const __m256i bg = _mm256_unpacklo_epi8(br, gx), rx = _mm256_unpackhi_epi8(br, gx);
    const __m256i even = _mm256_unpacklo_epi16(bg, rx), odd = _mm256_unpackhi_epi16(bg, rx);
    const __m256i low = _mm256_unpacklo_epi32(even, odd), high = _mm256_unpackhi_epi32(even, odd);
    const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);
    const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);
    if (stream) {
      // Nothing here reads the window pixels again: stored past the caches, no line is fetched.
      __m128i* to = reinterpret_cast<__m128i*>(out);
      _mm_stream_si128(to, _mm256_castsi256_si128(first));
      _mm_stream_si128(to + 1, _mm256_extracti128_si256(first, 1));
      _mm_stream_si128(to + 2, _mm256_castsi256_si128(second));
      _mm_stream_si128(to + 3, _mm256_extracti128_si256(second, 1));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), second);
    }
  }
  if (stream) _mm_sfence();
  return x;
}

}  // namespace

int DuboisRowWide(uint8_t* out, const uint8_t* first, const uint8_t* second, int n) {
  const auto& terms = Terms();
  return terms ? Wide(out, first, second, n, *terms) : 0;
}

int DuboisPixelsWide(uint32_t* out, const uint8_t* first, const uint8_t* second, int n) {
  const auto& terms = Terms();
  return terms ? WidePixels(out, first, second, n, *terms) : 0;
}

int DuboisYuy2RowWide(uint32_t* out, const uint8_t* first, const uint8_t* second, int n,
                      YuvMatrix matrix) {
  const auto& terms = Terms();
  const Yuy2LinearTerms* yuy2 = Yuy2WideTerms(matrix);
  return terms && yuy2 ? Yuy2Wide(out, first, second, n, *terms, *yuy2) : 0;
}

#else

int DuboisRowWide(uint8_t*, const uint8_t*, const uint8_t*, int) {
  return 0;
}

int DuboisPixelsWide(uint32_t*, const uint8_t*, const uint8_t*, int) {
  return 0;
}

int DuboisYuy2RowWide(uint32_t*, const uint8_t*, const uint8_t*, int, YuvMatrix) {
  return 0;
}

#endif

}  // namespace tavora
