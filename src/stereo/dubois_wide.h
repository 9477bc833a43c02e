// The Dubois anaglyph row on wide registers, byte for byte what its lookup tables give.
#pragma once

#include <cstdint>

namespace tavora {

// Merges as many leading pixels of a row as the wide path takes (a multiple of sixteen, always
// leaving at least two) and returns how many; 0 when the processor lacks the registers. Reads and
// writes stay inside the n pixels of each row. Bytes are blue, green, red.
int DuboisRowWide(uint8_t* out, const uint8_t* first, const uint8_t* second, int n);

}  // namespace tavora
