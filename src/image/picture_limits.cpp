#include "image/picture_limits.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace tavora {
namespace {

// No picture bigger than this is opened, whatever the machine.
constexpr uint64_t kPixelCeiling = uint64_t(500) * 1000 * 1000;
// What one pixel costs from decoding to the screen: the 24-bit picture (3 bytes), the fitted
// copy made from it (up to 3 more) and the libraries' own rows and coefficients or an indexed
// picture widened to 24 bits (about 2 more). A picture that needs more than the memory there is
// would push the machine into swap or the out-of-memory killer instead of failing here.
constexpr uint64_t kBytesPerPixel = 8;
// Taken as available when /proc/meminfo cannot be read: large enough that the ceiling decides.
constexpr uint64_t kUnknownAvailable = uint64_t(1) << 40;

// 0 when no test has set a limit.
std::atomic<uint64_t> test_limit{0};
thread_local RefusedPictureSize last_refused;

int ClampedSide(uint64_t side) {
  return int(std::min<uint64_t>(side, INT32_MAX));
}

}  // namespace

uint64_t PictureMemoryAvailable() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return kUnknownAvailable;
  uint64_t available = kUnknownAvailable;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    uint64_t kib = 0;
    if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kib) == 1) {
      available = kib > UINT64_MAX / 1024 ? UINT64_MAX : kib * 1024;
      break;
    }
  }
  std::fclose(f);
  return available;
}

uint64_t MaxPicturePixels() {
  if (const uint64_t limit = test_limit.load(std::memory_order_relaxed); limit != 0) return limit;
  return std::min(kPixelCeiling, PictureMemoryAvailable() / kBytesPerPixel);
}

uint64_t PictureMemoryBudget() {
  return MaxPicturePixels() * kBytesPerPixel;
}

bool PicturePixelsAllowed(uint64_t width, uint64_t height) {
  const uint64_t limit = MaxPicturePixels();
  // Written as a division so no claimed size can overflow the product.
  return width == 0 || height == 0 || width <= limit / height;
}

bool AdmitPictureSize(uint64_t width, uint64_t height) {
  if (PicturePixelsAllowed(width, height)) return true;
  last_refused = {ClampedSide(width), ClampedSide(height)};
  return false;
}

RefusedPictureSize LastRefusedPictureSize() {
  return last_refused;
}

void ForgetRefusedPictureSize() {
  last_refused = {};
}

ScopedPixelLimitForTests::ScopedPixelLimitForTests(uint64_t max_pixels)
    : previous_(test_limit.exchange(std::max<uint64_t>(max_pixels, 1))) {}

ScopedPixelLimitForTests::~ScopedPixelLimitForTests() {
  test_limit.store(previous_);
}

}  // namespace tavora
