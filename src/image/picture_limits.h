// How many pixels a picture may claim before anything is allocated for it: a few bytes of header
// can claim gigabytes, so every decoder asks here first.
#pragma once

#include <cstdint>

namespace tavora {

// Bytes the system could still give us (MemAvailable of /proc/meminfo); a large value when that
// cannot be read, so the fixed ceiling decides.
uint64_t PictureMemoryAvailable();

// The most pixels one picture may have: 500 megapixels, or fewer when memory is short.
uint64_t MaxPicturePixels();

// The bytes a decoder and its library may spend on one picture, by the same reckoning.
uint64_t PictureMemoryBudget();

// Whether a picture of width x height pixels may be decoded.
bool PicturePixelsAllowed(uint64_t width, uint64_t height);

// The size of the last picture refused for its pixel count on this thread; 0 x 0 when none.
struct RefusedPictureSize {
  int width = 0, height = 0;
};

// PicturePixelsAllowed, remembering a refused size for LastRefusedPictureSize: decoders that do
// not see the picture state leave it there for the loader.
bool AdmitPictureSize(uint64_t width, uint64_t height);
RefusedPictureSize LastRefusedPictureSize();
void ForgetRefusedPictureSize();

// Sets the pixel limit for as long as it lives, then puts back the one before.
class ScopedPixelLimitForTests {
 public:
  explicit ScopedPixelLimitForTests(uint64_t max_pixels);
  ~ScopedPixelLimitForTests();
  ScopedPixelLimitForTests(const ScopedPixelLimitForTests&) = delete;
  ScopedPixelLimitForTests& operator=(const ScopedPixelLimitForTests&) = delete;

 private:
  uint64_t previous_;
};

}  // namespace tavora
