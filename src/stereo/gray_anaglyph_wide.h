// The anaglyphs made of gray values on wide registers (gray red/cyan, red/green, red/blue and
// yellow/blue, half colour red/cyan and yellow/blue), byte for byte what their lookup tables give.
#pragma once

#include <cstdint>

namespace tavora {

// Merges as many leading pixels of a row as the wide path takes (a multiple of sixteen, always
// leaving at least two) and returns how many; 0 when the processor lacks the registers or the
// method is not one of the six. Bytes are blue, green, red.
int GrayAnaglyphRowWide(int stereo_type, uint8_t* out, const uint8_t* first, const uint8_t* second,
                        int n);

// The same written as 32-bit window pixels (blue, green, red, 255).
int GrayAnaglyphPixelsWide(int stereo_type, uint32_t* out, const uint8_t* first,
                           const uint8_t* second, int n);

}  // namespace tavora
