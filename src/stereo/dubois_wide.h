// The Dubois anaglyph row on wide registers, byte for byte what its lookup tables give.
#pragma once

#include <cstdint>

#include "stereo/yuy2_rows.h"

namespace tavora {

// Merges as many leading pixels of a row as the wide path takes (a multiple of sixteen, always
// leaving at least two) and returns how many; 0 when the processor lacks the registers. Reads and
// writes stay inside the n pixels of each row. Bytes are blue, green, red.
int DuboisRowWide(uint8_t* out, const uint8_t* first, const uint8_t* second, int n);

// The same merge written as 32-bit window pixels (blue, green, red, 255): what the merge and the
// 24-to-32-bit spread give one after the other.
int DuboisPixelsWide(uint32_t* out, const uint8_t* first, const uint8_t* second, int n);

// The same straight from two YUY2 rows (each starting at a pair boundary) to 32-bit window
// pixels (blue, green, red, 255), converting and merging in registers: what the YUY2 rows,
// this merge and the 24-to-32-bit spread give one after the other. Takes a multiple of sixteen
// pixels, reads only within the n pixels' pairs and returns how many; 0 without the registers.
int DuboisYuy2RowWide(uint32_t* out, const uint8_t* first, const uint8_t* second, int n,
                      YuvMatrix matrix = YuvMatrix::kBt601);

}  // namespace tavora
