// Hostile bytes through the JPEG comment writer: the file is written, rewritten and removed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/jpeg_comment_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char name[] = "/tmp/tavora-jpeg-comment-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) break;
    done += size_t(wrote);
  }
  close(fd);
  if (done == size) tavora::WriteJpegComment(nullptr, name, "fuzz");
  unlink(name);
  return 0;
}
