#include "image/picture_signature.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/regular_file.h"

namespace tavora {

namespace {

// Enough for every signature below together with the least each decoder asks of a file.
constexpr size_t kHeadBytes = 18;

bool Starts(const uint8_t* head, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(head, signature, length) == 0;
}

// The same first-byte rules the decoders apply, including the shortest file each one takes.
bool HeadIsPicture(const uint8_t* head, size_t size) {
  const bool jpeg = Starts(head, size, "\xFF\xD8", 2);
  const bool png = Starts(head, size, "\x89PNG\r\n\x1A\n", 8);
  const bool tiff =
      size >= 8 && (Starts(head, size, "II*\0", 4) || Starts(head, size, "II+\0", 4) ||
                    Starts(head, size, "MM\0*", 4) || Starts(head, size, "MM\0+", 4));
  const bool gif = size >= 13 && Starts(head, size, "GIF8", 4);
  const bool bmp = size >= 18 && (Starts(head, size, "BM", 2) || Starts(head, size, "MB", 2));
  return jpeg || png || tiff || gif || bmp;
}

}  // namespace

bool LooksLikePicture(const std::string& path) {
  // A folder, a FIFO or a device is no picture (and a FIFO would hold the open up).
  const FilePointer file = OpenRegularFile(path);
  if (!file) return false;
  uint8_t head[kHeadBytes];
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  return HeadIsPicture(head, got);
}

}  // namespace tavora
