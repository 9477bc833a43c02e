// What the benchmark programs share.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "image/image.h"
#include "jpeg_encode.h"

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
  std::vector<float> wave_x(size_t(width) * 3);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c)
      wave_x[size_t(x) * 3 + c] = 60.0f * std::sin(float(x) / (170.0f + 60.0f * c) + c + seed);
  float wave_y[3] = {};
  int wave_row = -1;
  uint32_t noise = 12345u + uint32_t(seed);
  test::JpegOptions options;
  options.quality = quality;
  // The encoder asks for the pixels row by row, left to right, which the noise relies on.
  return test::EncodeJpeg(width, height, options, [&](int x, int y) {
    if (y != wave_row) {
      for (int c = 0; c < 3; ++c)
        wave_y[c] = 50.0f * std::cos(float(y) / (230.0f - 50.0f * c) + 2 * c + seed);
      wave_row = y;
    }
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const float ramp = 255.0f * float(x + (c + 1) * y) / float(width + 3 * height);
      const float v =
          0.5f * ramp + 64.0f + wave_x[size_t(x) * 3 + c] + wave_y[c] + float(int(noise >> 28) - 8);
      rgb = (rgb << 8) | uint32_t(std::clamp(v, 0.0f, 255.0f));
    }
    return rgb;
  });
}

// The bare library with its default settings: red, green, blue scanlines (as many per call as
// it takes) into one freshly allocated buffer, handed to `use` before it is freed.
template <typename Use>
void BareLibjpegDecode(const std::vector<uint8_t>& bytes, Use use) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * 3;
  auto* buffer = static_cast<uint8_t*>(std::malloc(stride * cinfo.output_height));
  JSAMPROW rows[16];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - y);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = buffer + (y + i) * stride;
    jpeg_read_scanlines(&cinfo, rows, count);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  use(buffer);
  std::free(buffer);
}

// The console's report, keeping each benchmark's real and CPU time per iteration (in its unit)
// for the ratios a benchmark prints after it.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0, cpu = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Times> times;
};

}  // namespace tavora::bench
