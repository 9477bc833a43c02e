// Hostile bytes through the stereo-AVI probe: it must count streams and read a maker note without
// stepping outside what it was given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "movie/stereo_avi_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tavora::StereoAviProbe probe = tavora::ProbeStereoAviBytes(std::span(data, size));
  if (probe.result != tavora::kStereoAviNotStereo && probe.result != tavora::kStereoAviTwoStreams)
    __builtin_trap();
  return 0;
}
