// JPEG decoding: our DecodeJpeg beside a bare libjpeg-turbo decode of the same 24-megapixel
// photo-like picture (the difference is our overhead), and a side-by-side JPEG file prepared end
// to end for a 1920x1080 screen.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "image/image.h"
#include "image/jpeg_decoder.h"
#include "image/picture_loader.h"
#include "state/view_state.h"

namespace tavora {
namespace {

// With --benchmark_repetitions, the fastest run: on a busy machine the least disturbed figure.
double Fastest(const std::vector<double>& runs) {
  return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
}

const std::vector<uint8_t>& Photo6000x4000() {
  static const std::vector<uint8_t> bytes = bench::PhotoLikeJpeg(6000, 4000, 90, 0);
  return bytes;
}

void BM_DecodeJpeg6000x4000(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Photo6000x4000();
  for (auto _ : state) {
    PictureState picture;
    Image image = DecodeJpeg(bytes.data(), bytes.size(), picture);
    if (!image) {
      state.SkipWithError("DecodeJpeg gave no picture");
      break;
    }
    benchmark::DoNotOptimize(image.header());
  }
  state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodeJpeg6000x4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// The bare library with its default settings: red, green, blue scanlines (as many per call as
// it takes) into one freshly allocated buffer.
void BM_BareLibjpegDecode6000x4000(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Photo6000x4000();
  for (auto _ : state)
    bench::BareLibjpegDecode(bytes, [](uint8_t* buffer) { benchmark::DoNotOptimize(buffer); });
}
BENCHMARK(BM_BareLibjpegDecode6000x4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// A 6000x2000 side-by-side JPEG file loaded, fitted to a 1920x1080 screen and split into the two
// 1920-wide views. This reaches DecodeJpeg only once it is in LoadPicture's decoder chain; until
// then the file is not recognised and the benchmark reports that instead of timing the blank
// picture.
void BM_PrepareStereoFile6000x2000(benchmark::State& state) {
  static const std::vector<uint8_t> bytes = bench::PhotoLikeJpeg(6000, 2000, 90, 0);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("tavora-bench-" + std::to_string(getpid()) + "-side-by-side.jpg"))
                               .string();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    state.SkipWithError("cannot write the temporary file");
    return;
  }
  {
    PictureState picture;
    Image loaded = LoadPicture(nullptr, path, picture);
    if (!loaded || ImageWidth(loaded) != 6000) {
      std::remove(path.c_str());
      state.SkipWithError("the JPEG decoder is not in LoadPicture's chain yet");
      return;
    }
  }
  ViewState view;
  for (auto _ : state) {
    PictureState picture;
    PrepareContext ctx{view, picture, ScreenSize{1920, 1080}, nullptr};
    ImagePair prepared;
    PrepareStereoFile(ctx, path, prepared);
    benchmark::DoNotOptimize(prepared.left.header());
    benchmark::DoNotOptimize(prepared.right.header());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_PrepareStereoFile6000x2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
