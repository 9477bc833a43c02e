// What the TIFF tests share: decoding bytes, and changing a tag of a written file.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/file_bytes.h"
#include "image/image.h"
#include "image/tiff_decoder.h"

namespace tavora::test {

// Samples packed as the library takes them: most significant bits first within a byte, rows
// starting on a byte, 16-bit samples in the machine's byte order, wider ones most significant
// byte first.
class SamplePacker {
 public:
  explicit SamplePacker(int bits) : bits_(bits) {}
  void Add(int value) {
    if (bits_ == 16) {
      const uint16_t word = uint16_t(value);
      uint8_t bytes[2];
      std::memcpy(bytes, &word, 2);
      out_.insert(out_.end(), bytes, bytes + 2);
    } else if (bits_ >= 8) {
      for (int b = bits_ / 8 - 1; b >= 0; --b) out_.push_back(uint8_t(value >> (8 * b)));
    } else {
      acc_ = (acc_ << bits_) | uint32_t(value);
      filled_ += bits_;
      if (filled_ == 8) {
        out_.push_back(uint8_t(acc_));
        acc_ = 0;
        filled_ = 0;
      }
    }
  }
  void EndRow() {
    if (filled_ > 0) out_.push_back(uint8_t(acc_ << (8 - filled_)));
    acc_ = 0;
    filled_ = 0;
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  int bits_;
  std::vector<uint8_t> out_;
  uint32_t acc_ = 0;
  int filled_ = 0;
};

// Finishes a file written with libtiff and gives its bytes.
inline std::vector<uint8_t> CloseTiffAndRead(TIFF* tif, const std::string& path) {
  TIFFClose(tif);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes));
  return bytes;
}

inline Image DecodeTiffBytes(const std::vector<uint8_t>& bytes) {
  return DecodeTiff(bytes.data(), bytes.size());
}

// Changes the value of a one-value tag of the first directory of a little-endian file.
inline void PatchTag(std::vector<uint8_t>& tiff, uint16_t tag, uint32_t value) {
  ASSERT_GE(tiff.size(), 8u);
  const uint32_t ifd = LoadLE32(&tiff[4]);
  ASSERT_LE(size_t(ifd) + 2, tiff.size());
  const uint16_t count = LoadLE16(&tiff[ifd]);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t* entry = &tiff[ifd + 2 + 12 * size_t(i)];
    if (LoadLE16(entry) != tag) continue;
    ASSERT_EQ(LoadLE32(entry + 4), 1u) << "tag " << tag << " holds more than one value";
    StoreLE16(entry + 2, 4);  // LONG
    StoreLE32(entry + 8, value);
    return;
  }
  ADD_FAILURE() << "no tag " << tag;
}

}  // namespace tavora::test
