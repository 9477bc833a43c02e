// Byte tables that are a rounded or truncated straight line, rewritten as one multiply, add and
// shift so that wide registers can compute them instead of looking them up. A fit is accepted
// only after it has reproduced all 256 entries, so the arithmetic gives the table's own bytes.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tavora {

// table[x] == (x * factor + offset) >> shift for every byte x, in 32-bit arithmetic.
struct LinearFit {
  int32_t factor = 0;
  int32_t offset = 0;
  int shift = 0;
};

// The fit nearest to `slope` (the table's step per unit) whose products stay inside 32 bits;
// none when no shift up to 23 reproduces the table.
inline std::optional<LinearFit> FitByteTable(const int32_t (&table)[256], double slope) {
  constexpr int64_t kLimit = int64_t(1) << 31;
  for (int shift = 8; shift <= 23; ++shift) {
    const int64_t one = int64_t(1) << shift;
    const int64_t nearest = std::llround(slope * double(one));
    for (int64_t factor = nearest - 2; factor <= nearest + 2; ++factor) {
      // Every entry bounds the offset from both sides: t * one <= x * factor + offset < (t + 1) *
      // one.
      int64_t low = INT64_MIN, high = INT64_MAX;
      for (int x = 0; x < 256; ++x) {
        low = std::max(low, int64_t(table[x]) * one - x * factor);
        high = std::min(high, (int64_t(table[x]) + 1) * one - 1 - x * factor);
      }
      if (low > high) continue;
      const bool fits = [&] {
        for (const int64_t v : {255 * factor, low, 255 * factor + low})
          if (v >= kLimit || v < -kLimit) return false;
        return factor < kLimit && factor > -kLimit && low < kLimit && low >= -kLimit;
      }();
      if (fits) return LinearFit{int32_t(factor), int32_t(low), shift};
    }
  }
  return std::nullopt;
}

}  // namespace tavora
