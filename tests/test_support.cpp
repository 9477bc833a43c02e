/*
 * Builds 24-bit Images from a top-down colour function and reads them back, turns one into the
 * bytes of a bitmap file, and keeps a throwaway temporary folder. MakeImage and PixelAt use the
 * same row flip and the same B, G, R byte order, so a colour written by one reads back unchanged
 * through the other.
 */
#include "test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tavora::test {

Image MakeImage(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  Image image = ImageCreate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    // Row 0 of the storage is the bottom one: with height 4, y = 0 from the top is stored in row
    // 3.
    uint8_t* row = ImageRow24(image, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      // Blue goes to the lowest byte: 0x112233 is stored as 0x33, 0x22, 0x11.
      row[3 * x] = uint8_t(c);
      row[3 * x + 1] = uint8_t(c >> 8);
      row[3 * x + 2] = uint8_t(c >> 16);
    }
  }
  return image;
}

uint32_t PixelAt(const Image& image, int x, int y) {
  const uint8_t* p = ImageRow24(image, ImageHeight(image) - 1 - y) + 3 * x;
  return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

std::vector<uint8_t> EncodeBmp24(const Image& image) {
  const size_t pixels = size_t(ImageRowBytes(ImageWidth(image), 24)) * ImageHeight(image);
  // The 14-byte file header comes first, then the DIB header copied as is from the image. The
  // pixels follow at once, padded rows included, because pixels counts whole padded rows.
  const uint32_t offset = 14 + kDibHeaderSize;
  std::vector<uint8_t> out(offset + pixels);
  out[0] = 'B';
  out[1] = 'M';
  StoreLE32(&out[2], uint32_t(out.size()));
  StoreLE32(&out[10], offset);
  std::memcpy(&out[14], image.header(), kDibHeaderSize);
  std::memcpy(&out[offset], ImagePixels(image), pixels);
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavora-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  FILE* f = std::fopen(File(name).c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + name);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

int RunQuiet(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // Gives -1 when the command was killed by a signal or could not be run.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tavora::test
