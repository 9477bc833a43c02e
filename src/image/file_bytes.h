// Reading a whole file into memory, with a size limit, for the decoders that parse from memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavora {

// The largest picture file read whole (1 GiB); larger files are refused.
constexpr uint64_t kMaxPictureFileBytes = uint64_t(1) << 30;

// False when the file cannot be opened or read, or is larger than the limit.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out,
                   uint64_t limit = kMaxPictureFileBytes);

}  // namespace tavora
