/*
 * Builds the stereo surface with its signature row, gives its picture rows without the signature
 * row, and reads the header back. MakeStereoSurface writes five little-endian fields at offsets 0
 * to 16 of the last row, and ReadStereoHeader reads them from the same places.
 */
#include "output3d/stereo_surface.h"

#include <cstring>

#include "image/image.h"

namespace tavora {

namespace {

// A texture side larger than this is beyond every OpenGL driver we present through.
constexpr int kMaxSurfaceSide = 32768;
// The header's 20 bytes must fit in the signature row: 2 x 3 pixels of 4 bytes.
constexpr int kMinScreenWidth = 3;

}  // namespace

// The limits keep both sides within kMaxSurfaceSide: screen_w 3..16384 and screen_h 1..32767. For
// example, 1920x1080 gives 3840x1081, with the signature in row 1080.
Surface MakeStereoSurface(int screen_w, int screen_h) {
  if (screen_w < kMinScreenWidth || screen_h <= 0 || screen_w > kMaxSurfaceSide / 2 ||
      screen_h >= kMaxSurfaceSide)
    return Surface();
  Surface surface = Surface::Create(2 * screen_w, screen_h + 1);
  if (!surface.valid()) return surface;
  uint8_t* signature = reinterpret_cast<uint8_t*>(surface.Row(screen_h));
  // The whole stride is set to 0xFF first, and the header then overwrites only its first 20 bytes.
  std::memset(signature, 0xFF, size_t(surface.stride()));
  const uint32_t fields[] = {kStereoSignature, uint32_t(2 * screen_w), uint32_t(screen_h),
                             kStereoBitsPerPixel, kStereoScaleToFit};
  for (uint32_t field : fields) {
    StoreLE32(signature, field);
    signature += 4;
  }
  return surface;
}

Surface StereoPictureRows(Surface& stereo_surface) {
  // A surface one row high has no picture rows.
  if (!stereo_surface.valid() || stereo_surface.height() < 2) return Surface();
  return Surface::Wrap(stereo_surface.bits(), stereo_surface.width(), stereo_surface.height() - 1,
                       stereo_surface.stride());
}

StereoImageHeader ReadStereoHeader(const Surface& stereo_surface) {
  StereoImageHeader header;
  // At 4 bytes per pixel, 20 header bytes need 5 pixels; anything narrower returns the all-zero
  // header.
  if (!stereo_surface.valid() || stereo_surface.width() < 5) return header;
  const uint8_t* row =
      reinterpret_cast<const uint8_t*>(stereo_surface.Row(stereo_surface.height() - 1));
  header.signature = LoadLE32(row);
  header.width = LoadLE32(row + 4);
  header.height = LoadLE32(row + 8);
  header.bits_per_pixel = LoadLE32(row + 12);
  header.flags = LoadLE32(row + 16);
  return header;
}

}  // namespace tavora
