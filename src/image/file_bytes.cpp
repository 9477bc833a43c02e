/*
 * Reads a whole file into out in 64 KiB chunks; returns false, with out empty, on a read error or
 * a total past the limit.
 */
#include "image/file_bytes.h"

#include "platform/regular_file.h"

namespace tavora {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t limit) {
  out.clear();
  if (path.empty()) return false;
  const FilePointer f = OpenRegularFile(path);
  if (!f) return false;
  uint8_t chunk[65536];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
    if (got == 0) break;
    // Checked before inserting, so out never holds more than limit bytes.
    if (out.size() + got > limit) {
      out.clear();
      return false;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
  if (std::ferror(f.get())) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tavora
