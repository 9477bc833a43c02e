// The stereo surface the shutter-glasses output shows: both eyes side by side at the screen's
// size, 32-bit pixels, and one row more at the bottom, the signature row, which tells a stereo
// driver how to read the surface: all bytes 0xFF, then over its first 20 bytes a header of five
// little-endian 32-bit fields.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace tavora {

inline constexpr uint32_t kStereoSignature = 0x4433564E;  // the bytes "NV3D"
inline constexpr uint32_t kStereoScaleToFit = 2;          // the header's flags
inline constexpr uint32_t kStereoBitsPerPixel = 32;

struct StereoImageHeader {
  uint32_t signature = 0;
  uint32_t width = 0;   // of both eyes: 2 x screen width
  uint32_t height = 0;  // the screen height, without the signature row
  uint32_t bits_per_pixel = 0;
  uint32_t flags = 0;
  bool operator==(const StereoImageHeader&) const = default;
};

// The surface for a screen of w x h: 2w x (h + 1), picture rows black, the signature row made.
// Invalid for a screen narrower than 3 pixels (the header would not fit) or no taller than 0, a
// size too large for the stereo driver, or short memory.
Surface MakeStereoSurface(int screen_w, int screen_h);
// The picture rows of a stereo surface (all but the signature row), over the same memory.
Surface StereoPictureRows(Surface& stereo_surface);
// The header the signature row of a stereo surface carries.
StereoImageHeader ReadStereoHeader(const Surface& stereo_surface);

}  // namespace tavora
