// Running a helper program (ffmpeg, gst-launch-1.0) from a test, without a shell in between.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavora::fixtures {

// Writes a program's standard input through `write_all`; false stops the feeding early.
using InputFeed = std::function<bool(const std::function<bool(const void*, size_t)>& write_all)>;

// Runs argv[0], looked up on PATH, and waits for it. `feed` (optional) supplies its standard input,
// else it reads nothing; `output` (optional) receives its standard output, else it is discarded.
// Feeding and capturing the output together are refused: neither side would be drained in time.
// Its error output is appended to *errors when given. True when it ran and exited with 0.
bool RunProgram(const std::vector<std::string>& argv, const InputFeed& feed = {},
                std::string* output = nullptr, std::string* errors = nullptr);

}  // namespace tavora::fixtures
