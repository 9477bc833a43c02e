// Is a movie file an AVI holding two video streams, one per eye? A stereo camera writes such
// files, and may leave in them a maker note giving the parallax between its two views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavora {

// How much of a movie file the probe looks at.
constexpr size_t kStereoAviProbeBytes = 32000;

enum StereoAviResult : int {
  kStereoAviCannotOpen = -1,
  kStereoAviNotStereo = 0,
  kStereoAviTwoStreams = 1,
};

struct StereoAviProbe {
  int result = kStereoAviNotStereo;  // a StereoAviResult
  // Pixel offsets between the views; set only when the camera's maker note gives them.
  std::optional<int> parallax_x, parallax_y;
};

// The probe over the first bytes of a file (the first kStereoAviProbeBytes or fewer). Never reads
// outside them, whatever they claim.
StereoAviProbe ProbeStereoAviBytes(std::span<const uint8_t> first_bytes);

// Reads the first kStereoAviProbeBytes of the file and probes them; kStereoAviCannotOpen when the
// file cannot be opened.
StereoAviProbe ProbeStereoAvi(const std::string& file);

}  // namespace tavora
