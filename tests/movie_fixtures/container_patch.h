// Small in-place edits of files ffmpeg has muxed, for fixtures ffmpeg cannot make directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavora::fixtures {

// Copies `payload` to the start of the first top-level JUNK chunk ahead of an AVI file's movie
// data that can hold it, so the file stays a valid AVI. Fails unless the payload then ends within
// the first `within` bytes of the file. Returns the payload's file offset, or -1 (reason in
// *error).
int64_t WriteIntoAviJunk(const std::string& path, const std::vector<uint8_t>& payload,
                         int64_t within, std::string* error);

// Turns every DefaultDuration of a Matroska file's track entries into a Void element of the same
// length, so the file no longer states a frame rate. Returns how many were turned, or -1 when the
// file is not Matroska as expected (reason in *error).
int RemoveMatroskaDefaultDurations(const std::string& path, std::string* error);

}  // namespace tavora::fixtures
