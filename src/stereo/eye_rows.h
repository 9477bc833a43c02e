// Reading one eye's rows for the pixel renderers, whatever the other eye's size: rows or columns
// an eye lacks read as black, so a smaller right picture is never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stereo/presentation.h"

namespace tavora {

// A 24-bit picture with pixels and a positive size.
bool Usable24(const EyeSource& eye);

struct EyeRows {
  const uint8_t* pixels = nullptr;
  size_t stride = 0;
  int rows = 0;
  int columns = 0;
};

// A whole picture of a pair; empty when it is not usable.
EyeRows PairEye(const EyeSource& eye);
// View `index` (0 left, 1 right) of a side-by-side frame: each view_w pixels wide, the right one
// starting at pixel view_w, so an odd frame width leaves its last column out.
EyeRows FrameEye(const EyeSource& frame, int index, int view_w);
// Row i, n pixels long: in place when the eye has them all, else a black-padded copy in scratch.
const uint8_t* EyeRow(const EyeRows& eye, int i, int n, std::vector<uint8_t>& scratch);

}  // namespace tavora
