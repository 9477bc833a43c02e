// What the benchmark programs share.
#pragma once

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/image.h"

namespace tavora::bench {

// A 24-bit picture of busy, deterministic bytes: no two neighbours alike, so no stage can take a
// shortcut on flat colour.
inline Image Pattern(int w, int h, int seed) {
  Image image = ImageCreate(w, h, 24);
  for (int r = 0; r < h; ++r) {
    uint8_t* row = ImageRow24(image, r);
    for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t(x * 31 + r * 17 + seed);
  }
  return image;
}

// A JPEG of gradients, broad waves and fine noise, different for each seed: photo-like enough
// that the decoder does the work a real picture takes (a flat or purely random picture would be
// unrepresentatively cheap or dear).
inline std::vector<uint8_t> PhotoLikeJpeg(int width, int height, int quality, int seed) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<float> wave_x(size_t(width) * 3);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c)
      wave_x[size_t(x) * 3 + c] = 60.0f * std::sin(float(x) / (170.0f + 60.0f * c) + c + seed);
  std::vector<JSAMPLE> row(size_t(width) * 3);
  uint32_t noise = 12345u + uint32_t(seed);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int c = 0; c < 3; ++c) {
      const float wave_y = 50.0f * std::cos(float(y) / (230.0f - 50.0f * c) + 2 * c + seed);
      for (int x = 0; x < width; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const float ramp = 255.0f * float(x + (c + 1) * y) / float(width + 3 * height);
        const float v =
            0.5f * ramp + 64.0f + wave_x[size_t(x) * 3 + c] + wave_y + float(int(noise >> 28) - 8);
        row[size_t(x) * 3 + c] = JSAMPLE(std::clamp(v, 0.0f, 255.0f));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + length);
  std::free(buffer);
  jpeg_destroy_compress(&cinfo);
  return out;
}

}  // namespace tavora::bench
