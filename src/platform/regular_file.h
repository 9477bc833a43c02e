// Opening a file the program reads from outside: only a regular file is taken, and the open never
// waits (a FIFO or a device would block the open or the first read until another program acts).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace tavora {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The file open for reading; null when it is missing, unreadable, or not a regular file (a
// folder, a FIFO, a device, a socket).
FilePointer OpenRegularFile(const std::string& path);

}  // namespace tavora
