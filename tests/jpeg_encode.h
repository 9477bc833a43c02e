// JPEG pictures for the tests, made with libjpeg's compressor into memory.
#pragma once

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavora::test {

struct Marker {
  int code;
  std::string payload;
};

struct JpegOptions {
  J_COLOR_SPACE space = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK input samples
  int quality = 100;
  int luma_h = 2, luma_v = 2;  // sampling of the first component (colour pictures)
  bool progressive = false;
  // A progressive file's own scan script instead of libjpeg's usual one.
  std::vector<jpeg_scan_info> scans;
  bool jfif = true;             // without it, written markers follow the start of image
  std::vector<Marker> markers;  // written after the file header, before the frame
  // CMYK input only: stored as YCCK (Adobe transform 2, luma and black sampled as above) instead of
  // as CMYK; and whether the Adobe segment libjpeg writes for both is written.
  bool ycck = false;
  bool adobe_marker = true;
};

int ComponentsOf(J_COLOR_SPACE space);

// sample(x, y) gives 0xRRGGBB for RGB, the grey level for grey, 0xCCMMYYKK for CMYK.
std::vector<uint8_t> EncodeJpeg(int width, int height, const JpegOptions& options,
                                const std::function<uint32_t(int, int)>& sample);

}  // namespace tavora::test
