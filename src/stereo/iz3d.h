// The iZ3D output (method 23): the monitor stacks a rear colour panel, which emits the light, and
// a front panel, which divides that light between the two polarised eyes. A lookup table, made
// at build time by resources/make_iz3d_table.cpp, gives for each pair of eye values the rear
// code and the front code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavora {

// T[y][x][k] at byte ((y * 512) + x) * 3 + k: y = 255 - q, x = p for the rear code and 256 + p
// for the front code, k = 0 blue, 1 green, 2 red; p is the value of the eye that selects the
// column, q that of the eye that selects the row.
constexpr size_t kIz3dTableSize = 393216;
extern const unsigned char kIz3dTable[kIz3dTableSize];

constexpr size_t Iz3dRearOffset(int p, int q, int k) {
  return (size_t(255 - q) * 512 + size_t(p)) * 3 + size_t(k);
}
constexpr size_t kIz3dFrontDistance = 256 * 3;  // from a rear entry to its front entry

// The linear-light scale of the composition: code c is floor((c/255)^2.2 * 32640 + 0.5).
constexpr int kIz3dLinearMax = 32640;
int Iz3dLinear(int code);
// Back from linear light 0..32640 to a code: floor((k/32640)^(1/2.2) * 255 + 0.5).
int Iz3dCode(int light);

}  // namespace tavora
