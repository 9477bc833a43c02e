/*
 * Edits muxed container files in place so that test fixtures carry data ffmpeg will not write
 * itself. WriteIntoAviJunk reads at most the first 1 MiB and walks the top-level RIFF chunks that
 * follow the 12-byte file header, up to the "movi" list. It overwrites the body of the first JUNK
 * chunk that is big enough, through WriteAt, which changes only those bytes.
 * RemoveMatroskaDefaultDurations reads the whole file and checks that its first element is the
 * EBML header. It then recurses along Segment, Tracks and TrackEntry, rewriting each
 * DefaultDuration as a Void element of equal length, and writes the buffer back at offset 0 only
 * when something changed. Element sizes are clipped to the bytes present, so no walk reads past
 * its range.
 */
#include "container_patch.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavora::fixtures {
namespace {

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "AVI "
constexpr size_t kChunkHeaderBytes = 8;  // four-character code, size
constexpr size_t kAviHeaderLookahead = 1 << 20;

// A file shorter than `limit` still succeeds, with the vector cut to the bytes actually read, so
// an empty file gives an empty vector and true.
bool ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->resize(limit);
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(limit));
  bytes->resize(static_cast<size_t>(in.gcount()));
  return true;
}

bool WriteAt(const std::string& path, uint64_t offset, const uint8_t* data, size_t size) {
  // Opening for both in and out keeps the file's other bytes. Opening for out alone would truncate
  // the file.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return false;
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The stream state after the write is returned, so a failed seek or a short write counts as
  // failure.
  return static_cast<bool>(out);
}

uint32_t LittleEndian32(const uint8_t* p) {
  // p[3] is widened before the 24-bit shift because a promoted int byte of 128 or more would shift
  // into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsCode(const uint8_t* p, const char* code) {
  // The caller must ensure four bytes exist at p.
  return std::memcmp(p, code, 4) == 0;
}

// One Matroska (EBML) element header read from bytes[at, end).
struct Element {
  uint32_t id = 0;
  uint64_t header_bytes = 0;
  uint64_t size = 0;  // clipped to the bytes that follow when unknown or too large
};

// A variable-length EBML number: its length is told by the leading zero bits of the first byte.
bool ReadVint(const std::vector<uint8_t>& bytes, uint64_t at, uint64_t end, bool keep_marker,
              uint64_t* value, uint64_t* length, bool* all_ones) {
  // The byte length is one more than the leading zero bits of the first byte. For example, 0x1A
  // (0001 1010) gives 4 and 0x81 gives 1.
  if (at >= end) return false;
  const uint8_t first = bytes[at];
  // A zero byte has no marker bit, so its length cannot be told within eight bytes, and it is
  // refused.
  if (first == 0) return false;
  int count = 1;
  while (!(first & (0x80 >> (count - 1)))) ++count;
  // The whole number must lie inside [at, end).
  if (at + count > end) return false;
  // IDs keep the marker bit so they compare against constants such as 0x1A45DFA3 as written. Sizes
  // drop it, so 0x81 reads as 1.
  uint64_t number = keep_marker ? first : (first & (0xFF >> count));
  const uint8_t value_bits = 0xFF >> count;
  // All value bits set marks an unknown size, for example 0xFF as a one-byte size.
  bool ones = (first & value_bits) == value_bits;
  for (int i = 1; i < count; ++i) {
    number = (number << 8) | bytes[at + i];
    ones = ones && bytes[at + i] == 0xFF;
  }
  *value = number;
  *length = static_cast<uint64_t>(count);
  if (all_ones) *all_ones = ones;
  return true;
}

bool ReadElement(const std::vector<uint8_t>& bytes, uint64_t at, uint64_t end, Element* element) {
  uint64_t id, id_bytes, size, size_bytes;
  bool unknown_size = false;
  // IDs longer than four bytes are refused, so every ID fits the uint32_t field.
  if (!ReadVint(bytes, at, end, true, &id, &id_bytes, nullptr) || id_bytes > 4) return false;
  if (!ReadVint(bytes, at + id_bytes, end, false, &size, &size_bytes, &unknown_size)) return false;
  element->id = static_cast<uint32_t>(id);
  element->header_bytes = id_bytes + size_bytes;
  // ReadVint has already checked that the header ends within `end`, so this difference cannot
  // wrap.
  const uint64_t room = end - (at + element->header_bytes);
  // An unknown size, as a streamed Segment may have, is taken to run to the end of the enclosing
  // range.
  element->size = unknown_size ? room : std::min(size, room);
  return true;
}

constexpr uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr uint32_t kEbmlSegment = 0x18538067;
constexpr uint32_t kEbmlTracks = 0x1654AE6B;
constexpr uint32_t kEbmlTrackEntry = 0xAE;
constexpr uint32_t kEbmlDefaultDuration = 0x23E383;
constexpr uint8_t kEbmlVoid = 0xEC;
// A one-byte size is 0x80 plus a 7-bit value. A value of 127 would make all bits ones, so 126 is
// the largest usable size.
constexpr uint64_t kLargestOneByteSize = 126;  // 0x7F is reserved for "unknown"

// Rewrites the element at [at, at + length) as a Void element of the same length.
void MakeVoid(std::vector<uint8_t>& bytes, uint64_t at, uint64_t length) {
  // `length` must be 2 to 128. For example, an 8-byte DefaultDuration (3-byte ID, 1-byte size,
  // 4-byte value) becomes EC 86 followed by six zero bytes.
  bytes[at] = kEbmlVoid;
  bytes[at + 1] = static_cast<uint8_t>(0x80 | (length - 2));
  std::fill(bytes.begin() + static_cast<ptrdiff_t>(at + 2),
            bytes.begin() + static_cast<ptrdiff_t>(at + length), 0);
}

// Walks the children of [at, end), descending into the path Segment > Tracks > TrackEntry.
int VoidDefaultDurations(std::vector<uint8_t>& bytes, uint64_t at, uint64_t end) {
  int voided = 0;
  while (at < end) {
    Element element;
    if (!ReadElement(bytes, at, end, &element)) break;
    const uint64_t body = at + element.header_bytes;
    // Because the size was clipped, `length` never carries `at` beyond `end`.
    const uint64_t length = element.header_bytes + element.size;
    if (element.id == kEbmlSegment || element.id == kEbmlTracks || element.id == kEbmlTrackEntry) {
      voided += VoidDefaultDurations(bytes, body, body + element.size);
      // Returning here ends the walk of the Segment's children once its Tracks are done. The outer
      // loop then moves on past the Segment.
      if (element.id == kEbmlTracks) return voided;  // nothing of interest follows
    } else if (element.id == kEbmlDefaultDuration && length - 2 <= kLargestOneByteSize) {
      MakeVoid(bytes, at, length);
      ++voided;
    }
    at += length;
  }
  return voided;
}

}  // namespace

int64_t WriteIntoAviJunk(const std::string& path, const std::vector<uint8_t>& payload,
                         int64_t within, std::string* error) {
  std::vector<uint8_t> bytes;
  // JUNK chunks after the first 1 MiB are never considered.
  if (!ReadFile(path, kAviHeaderLookahead, &bytes)) {
    *error = "cannot read " + path;
    return -1;
  }
  if (bytes.size() < kRiffHeaderBytes || !IsCode(&bytes[0], "RIFF") || !IsCode(&bytes[8], "AVI ")) {
    *error = path + " is not an AVI file";
    return -1;
  }
  uint64_t at = kRiffHeaderBytes;
  // Stops as soon as a full chunk header no longer fits in the bytes read.
  while (at + kChunkHeaderBytes <= bytes.size()) {
    const uint8_t* chunk = &bytes[at];
    const uint64_t size = LittleEndian32(chunk + 4);
    // The list type sits in the four bytes after the chunk header, and that check needs those
    // bytes to be present.
    if (IsCode(chunk, "LIST") && at + kChunkHeaderBytes + 4 <= bytes.size() &&
        IsCode(chunk + kChunkHeaderBytes, "movi")) {
      break;  // the movie data starts; the header has no room left
    }
    const uint64_t payload_at = at + kChunkHeaderBytes;
    // Only top-level JUNK is seen; a JUNK chunk nested in a LIST is skipped along with its list.
    // The payload lands at the chunk body's start, and any spare junk bytes are left as they were.
    if (IsCode(chunk, "JUNK") && size >= payload.size()) {
      if (payload_at + payload.size() > static_cast<uint64_t>(within)) {
        *error = "the padding of " + path + " lies beyond the first " + std::to_string(within) +
                 " bytes";
        return -1;
      }
      if (!WriteAt(path, payload_at, payload.data(), payload.size())) {
        *error = "cannot write " + path;
        return -1;
      }
      return static_cast<int64_t>(payload_at);
    }
    // For example, a 5-byte chunk at 12 is followed by the next chunk at 12 + 8 + 5 + 1 = 26.
    at = payload_at + size + (size & 1);  // chunks are padded to even sizes
  }
  *error = "no padding chunk large enough in the header of " + path;
  return -1;
}

int RemoveMatroskaDefaultDurations(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot read " + path;
      return -1;
    }
    // The whole file is read because a Matroska Tracks element can sit anywhere in the Segment.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Element header;
  if (!ReadElement(bytes, 0, bytes.size(), &header) || header.id != kEbmlHeader) {
    *error = path + " is not a Matroska file";
    return -1;
  }
  // The walk starts at 0, so the EBML header is stepped over as a sibling and the Segment after it
  // is entered.
  const int voided = VoidDefaultDurations(bytes, 0, bytes.size());
  // Each void keeps its element's length, so writing the buffer back from offset 0 leaves the file
  // size unchanged.
  if (voided > 0 && !WriteAt(path, 0, bytes.data(), bytes.size())) {
    *error = "cannot write " + path;
    return -1;
  }
  return voided;
}

}  // namespace tavora::fixtures
