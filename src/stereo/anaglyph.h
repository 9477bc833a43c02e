// The nine anaglyph methods (codes 9 to 17): the two eyes merged pixel by pixel into one colour
// picture with integer table arithmetic only.
#pragma once

#include <cstdint>

namespace tavora {

// The constant tables every anaglyph row reads. They are compile-time constants, so nothing is
// computed while a picture is drawn and every thread sees the same bytes.
struct AnaglyphTables {
  // The Dubois and luma coefficients, each scaled by 1024: entry i is trunc(i x K).
  enum Coefficient {
    kLumaR,  // 0.299
    kLumaG,  // 0.587
    kLumaB,  // 0.114
    kDuboisRedAr,
    kDuboisRedAg,
    kDuboisRedAb,
    kDuboisRedBr,
    kDuboisRedBg,
    kDuboisRedBb,
    kDuboisGreenAr,
    kDuboisGreenAg,
    kDuboisGreenAb,
    kDuboisGreenBr,
    kDuboisGreenBg,
    kDuboisGreenBb,
    kDuboisBlueAr,
    kDuboisBlueAg,
    kDuboisBlueAb,
    kDuboisBlueBr,
    kDuboisBlueBg,
    kDuboisBlueBb,
    kCoefficientCount
  };
  int32_t fixed[kCoefficientCount][256];
  // The scale factors themselves: fixed[c][i] is trunc(i x factor[c]).
  double factor[kCoefficientCount];
  // 0 below index 100, index - 100 up to 355, 255 above: a sum s becomes
  // clamp10[(s + 102400) >> 10].
  int32_t clamp10[456];
  // Rounded luma weights of the lifted gray value, and its clamp: clamp8[k] = clamp(k - 30).
  uint8_t rw[256], gw[256], bw[256];
  uint8_t clamp8[316];
};

const AnaglyphTables& GetAnaglyphTables();

// The lifted gray value (16 for black, at most 255) and the unlifted luma (0 for black).
int AnaglyphY8(int r, int g, int b);
int AnaglyphY10(int r, int g, int b);

// Merges n pixels (bytes blue, green, red) of the first eye (the left view unless swapped) and
// the second eye into out, in the given method. A code outside 9..17 is taken as 9.
using AnaglyphRowFunction = void (*)(uint8_t* out, const uint8_t* first, const uint8_t* second,
                                     int n);
AnaglyphRowFunction AnaglyphRowFor(int stereo_type);
inline void AnaglyphRow(int stereo_type, uint8_t* out, const uint8_t* first, const uint8_t* second,
                        int n) {
  AnaglyphRowFor(stereo_type)(out, first, second, n);
}

}  // namespace tavora
