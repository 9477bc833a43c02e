// Reading a DibSource header safely: the drawing calls accept only 24-bit bottom-up sources with a
// sane size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/draw.h"

namespace tavora {

struct DibView {
  int width = 0;
  int height = 0;
  size_t row_bytes = 0;
  const uint8_t* pixels = nullptr;

  bool valid() const { return pixels != nullptr; }
  // Memory row r (0 = bottom).
  const uint8_t* Row(int r) const { return pixels + size_t(r) * row_bytes; }
};

// The source as a 24-bit bottom-up picture; invalid for anything else.
DibView ViewOf(const DibSource& source);

}  // namespace tavora
