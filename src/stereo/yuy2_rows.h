// YUY2 rows (Y0, U, Y1, V for each pixel pair) turned into blue, green, red bytes with BT.601 or
// BT.709 limited-range integer arithmetic.
#pragma once

#include <cstdint>

#include "stereo/exact_linear.h"

namespace tavora {

// The matrix of a YUY2 row; both in limited range.
enum class YuvMatrix { kBt601, kBt709 };

// Converts count pixels starting at a pair boundary. The last pair may be half used; its bytes are
// read but only its first pixel is written. Nothing outside the count pixels is written and
// nothing outside their pairs read. Uses the widest registers the processor has.
void Yuy2RowToBgr(const uint8_t* in, int count, uint8_t* out, YuvMatrix matrix = YuvMatrix::kBt601);

// The same through the lookup tables alone: the reference the wide path is held to.
void Yuy2RowToBgrPlain(const uint8_t* in, int count, uint8_t* out,
                       YuvMatrix matrix = YuvMatrix::kBt601);

// The five contributions (luma, blue from U, green from U, red from V, green from V) as multiply,
// add and shift on the byte, each proven equal to its table; null when the processor lacks the
// wide registers or a fit is refused.
struct Yuy2LinearTerms {
  LinearFit luma, blue_u, green_u, red_v, green_v;
};
const Yuy2LinearTerms* Yuy2WideTerms(YuvMatrix matrix = YuvMatrix::kBt601);

}  // namespace tavora
