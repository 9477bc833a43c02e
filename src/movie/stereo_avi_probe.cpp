#include "movie/stereo_avi_probe.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/image.h"
#include "platform/regular_file.h"

namespace tavora {

namespace {

// The scan stops this far before the end of what was read, so the fixed-length patterns it looks
// for always fit.
constexpr size_t kScanTail = 20;
// The camera's maker note starts this far before its "FILM" mark.
constexpr size_t kMakerNoteLead = 4;
constexpr size_t kDirectoryEntryBytes = 12;
constexpr size_t kValueOffsetInEntry = 8;
// How far into the maker note its parallax entries are looked for.
constexpr size_t kParallaxSearchBytes = 400;

constexpr uint16_t kHorizontalParallaxTag = 0xB211;
constexpr uint16_t kVerticalParallaxTag = 0xB212;
constexpr int kParallaxDivisor = 100;

constexpr uint8_t kMakerNoteMark[] = {'F', 'I', 'L', 'M', 0x0C, 0x00};

bool HasAt(std::span<const uint8_t> bytes, size_t at, const void* pattern, size_t length) {
  return at <= bytes.size() && length <= bytes.size() - at &&
         std::memcmp(bytes.data() + at, pattern, length) == 0;
}

bool HasTagAt(std::span<const uint8_t> bytes, size_t at, uint16_t tag) {
  return at <= bytes.size() && 2 <= bytes.size() - at && LoadLE16(bytes.data() + at) == tag;
}

// The 32-bit word at `at`, when it lies inside the bytes.
std::optional<uint32_t> WordAt(std::span<const uint8_t> bytes, uint64_t at) {
  if (at > bytes.size() || 4 > bytes.size() - at) return std::nullopt;
  return LoadLE32(bytes.data() + at);
}

struct Rational {
  int32_t numerator, denominator;
};

// The rational value of the directory entry at `entry`, whose value offset counts from the note's
// start; none when the offset or the value lie outside the bytes.
std::optional<Rational> EntryRational(std::span<const uint8_t> bytes, size_t note, size_t entry) {
  const std::optional<uint32_t> offset = WordAt(bytes, uint64_t(entry) + kValueOffsetInEntry);
  if (!offset) return std::nullopt;
  const uint64_t value = uint64_t(note) + *offset;
  const std::optional<uint32_t> numerator = WordAt(bytes, value);
  const std::optional<uint32_t> denominator = WordAt(bytes, value + 4);
  if (!numerator || !denominator) return std::nullopt;
  return Rational{int32_t(*numerator), int32_t(*denominator)};
}

// The parallax entries of the maker note starting at `note`, when they are there.
void ReadParallax(std::span<const uint8_t> bytes, size_t note, StereoAviProbe& probe) {
  for (size_t k = note; k < note + kParallaxSearchBytes; ++k) {
    if (!HasTagAt(bytes, k, kHorizontalParallaxTag) ||
        !HasTagAt(bytes, k + kDirectoryEntryBytes, kVerticalParallaxTag))
      continue;
    // The camera records the offsets against a 640 x 480 or 320 x 240 picture; other sizes say
    // nothing usable.
    if (const auto x = EntryRational(bytes, note, k);
        x && (x->denominator == 640 || x->denominator == 320))
      probe.parallax_x = x->numerator / -kParallaxDivisor;
    if (const auto y = EntryRational(bytes, note, k + kDirectoryEntryBytes);
        y && (y->denominator == 480 || y->denominator == 240))
      probe.parallax_y = y->numerator / kParallaxDivisor;
    return;
  }
}

}  // namespace

StereoAviProbe ProbeStereoAviBytes(std::span<const uint8_t> first_bytes) {
  StereoAviProbe probe;
  if (first_bytes.size() > kStereoAviProbeBytes)
    first_bytes = first_bytes.first(kStereoAviProbeBytes);
  if (first_bytes.size() <= kScanTail) return probe;
  const size_t scan_end = first_bytes.size() - kScanTail;

  int video_streams = 0;
  int marks = 0;
  std::optional<size_t> note;
  for (size_t j = 0; j < scan_end; ++j) {
    // A stream header list whose stream header, 12 bytes on, says the stream is video.
    if (HasAt(first_bytes, j, "strl", 4) && HasAt(first_bytes, j + 12, "vids", 4)) ++video_streams;
    if (HasAt(first_bytes, j, kMakerNoteMark, sizeof kMakerNoteMark)) {
      // The first mark belongs to the camera's header; the maker note is the second.
      if (++marks == 2 && j >= kMakerNoteLead) note = j - kMakerNoteLead;
    }
  }
  if (note && *note > 0) ReadParallax(first_bytes, *note, probe);
  probe.result = video_streams >= 2 ? kStereoAviTwoStreams : kStereoAviNotStereo;
  return probe;
}

StereoAviProbe ProbeStereoAvi(const std::string& file) {
  const FilePointer f = OpenRegularFile(file);
  if (!f) {
    StereoAviProbe cannot_open;
    cannot_open.result = kStereoAviCannotOpen;
    return cannot_open;
  }
  std::vector<uint8_t> bytes(kStereoAviProbeBytes);
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), f.get());
  bytes.resize(read);
  return ProbeStereoAviBytes(bytes);
}

}  // namespace tavora
