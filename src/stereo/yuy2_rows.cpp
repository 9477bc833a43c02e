#include "stereo/yuy2_rows.h"

#include <algorithm>
#include <optional>

#include "stereo/exact_linear.h"

#if defined(__x86_64__) || defined(__i386__)
#include "stereo/avx2_pixels.h"
#define TAVORA_YUY2_AVX2 1
#endif

namespace tavora {

namespace {

// Limited range as integer tables. Each entry packs red, green and blue contributions in 10-bit
// fields (bits 20, 10 and 0); the luma table carries a bias of 384 in every field, which keeps
// each field of a sum inside 0..1023 (the sums run from -277 to 534 before the bias for BT.601,
// from -289 to 546 for BT.709), so three lookups and two adds give all three channels at once.
constexpr int kBias = 384;

// The rounded contributions, as thousandths per step of the byte from its zero point.
struct Coefficients {
  int luma, blue_u, green_u, red_v, green_v;
};
constexpr Coefficients kBt601 = {1164, 2018, -391, 1596, -813};
constexpr Coefficients kBt709 = {1164, 2112, -213, 1793, -533};

int IndexOf(YuvMatrix matrix) {
  return matrix == YuvMatrix::kBt709 ? 1 : 0;
}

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

Yuy2Tables MakeYuy2Tables(const Coefficients& c) {
  Yuy2Tables t;
  for (int i = 0; i < 256; ++i) {
    const int luma = Rounded(c.luma, i - 16) + kBias;
    t.y[i] = Pack(luma, luma, luma);
    t.u[i] = Pack(0, Rounded(c.green_u, i - 128), Rounded(c.blue_u, i - 128));
    t.v[i] = Pack(Rounded(c.red_v, i - 128), Rounded(c.green_v, i - 128), 0);
  }
  for (int j = 0; j < 1024; ++j) t.clamp[j] = uint8_t(std::clamp(j - kBias, 0, 255));
  return t;
}

const Yuy2Tables& Tables(YuvMatrix matrix) {
  static const Yuy2Tables tables[2] = {MakeYuy2Tables(kBt601), MakeYuy2Tables(kBt709)};
  return tables[IndexOf(matrix)];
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

std::optional<Yuy2LinearTerms> MakeWideTerms(const Coefficients& c) {
  if (!__builtin_cpu_supports("avx2")) return std::nullopt;
  const auto luma = FitTerm(c.luma, 16), blue_u = FitTerm(c.blue_u, 128),
             green_u = FitTerm(c.green_u, 128), red_v = FitTerm(c.red_v, 128),
             green_v = FitTerm(c.green_v, 128);
  if (!luma || !blue_u || !green_u || !red_v || !green_v) return std::nullopt;
  return Yuy2LinearTerms{*luma, *blue_u, *green_u, *red_v, *green_v};
}

const std::optional<Yuy2LinearTerms>& Wide(YuvMatrix matrix) {
  static const std::optional<Yuy2LinearTerms> terms[2] = {MakeWideTerms(kBt601),
                                                          MakeWideTerms(kBt709)};
  return terms[IndexOf(matrix)];
}

// Sixteen pixels a step; returns the pixels done. Each step reads 32 bytes and writes 48.
__attribute__((target("avx2"))) int Yuy2Wide(const uint8_t* in, int count, uint8_t* out,
                                             const Yuy2LinearTerms& w) {
  constexpr int kStep = 16;
  const avx2::Yuy2Picks pick = avx2::MakeYuy2Picks();
  // A half's 16-bit lanes hold pixels 0, 2, 4, 6, 1, 3, 5, 7.
  const avx2::BgrPack pack =
      avx2::MakeBgrPack([](int pixel) { return pixel % 2 == 0 ? pixel / 2 : 4 + pixel / 2; });
  int x = 0;
  for (; x + kStep <= count; x += kStep, in += 2 * kStep, out += 3 * kStep) {
    __m256i rgb[3];
    avx2::Yuy2Channels(in, pick, w, rgb);
    avx2::StoreBgr(out, _mm256_packus_epi16(rgb[2], rgb[1]), _mm256_packus_epi16(rgb[0], rgb[0]),
                   pack);
  }
  return x;
}

#endif

}  // namespace

void Yuy2RowToBgrPlain(const uint8_t* in, int count, uint8_t* out, YuvMatrix matrix) {
  const Yuy2Tables& t = Tables(matrix);
  int x = 0;
  for (; x + 1 < count; x += 2, in += 4, out += 6) {
    const int32_t chroma = t.u[in[1]] + t.v[in[3]];
    PutPixel(out, t.y[in[0]] + chroma, t);
    PutPixel(out + 3, t.y[in[2]] + chroma, t);
  }
  if (x < count) PutPixel(out, t.y[in[0]] + t.u[in[1]] + t.v[in[3]], t);
}

const Yuy2LinearTerms* Yuy2WideTerms(YuvMatrix matrix) {
#if TAVORA_YUY2_AVX2
  if (const auto& wide = Wide(matrix)) return &*wide;
#endif
  return nullptr;
}

void Yuy2RowToBgr(const uint8_t* in, int count, uint8_t* out, YuvMatrix matrix) {
  int done = 0;
#if TAVORA_YUY2_AVX2
  if (const auto& wide = Wide(matrix)) done = Yuy2Wide(in, count, out, *wide);
#endif
  Yuy2RowToBgrPlain(in + 2 * size_t(done), count - done, out + 3 * size_t(done), matrix);
}

}  // namespace tavora
