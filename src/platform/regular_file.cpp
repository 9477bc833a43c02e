#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavora {

FilePointer OpenRegularFile(const std::string& path) {
  FilePointer none(nullptr, &std::fclose);
  if (path.empty()) return none;
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return none;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return none;
  }
  // Reads from a regular file never wait anyway; the flag goes so stdio sees a plain file.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return none;
  }
  return FilePointer(file, &std::fclose);
}

}  // namespace tavora
