// Fitting a decoded picture to the screen, and the smooth stretch used for on-screen drawing.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "image/fit.h"
#include "image/image.h"
#include "platform/draw.h"
#include "platform/parallel.h"
#include "platform/surface.h"

namespace tavora {
namespace {

// A picture with detail everywhere, so no path can take a shortcut on flat areas.
Image Pattern(int w, int h) {
  Image image = ImageCreate(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = ImageRow24(image, y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = uint8_t(x * 7 + y);
      row[3 * x + 1] = uint8_t(x ^ y);
      row[3 * x + 2] = uint8_t(x + y * 3);
    }
  }
  return image;
}

// range(0): 1 for one core, 2 for both.
void SetCores(const benchmark::State& state) {
  SetParallelEnabled(state.range(0) > 1);
}

void BM_FitReduce6000x4000To1920x1280(benchmark::State& state) {
  SetCores(state);
  const Image source = Pattern(6000, 4000);
  for (auto _ : state) {
    Image fitted = FitImage(source, 1920, 1280);
    benchmark::DoNotOptimize(fitted.header());
  }
  state.counters["source_MP/s"] = benchmark::Counter(
      6000.0 * 4000.0 / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
  SetParallelEnabled(true);
}
BENCHMARK(BM_FitReduce6000x4000To1920x1280)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FitEnlarge640x480To1920x1440(benchmark::State& state) {
  SetCores(state);
  const Image source = Pattern(640, 480);
  for (auto _ : state) {
    Image fitted = FitImage(source, 1920, 1440);
    benchmark::DoNotOptimize(fitted.header());
  }
  state.counters["dest_MP/s"] = benchmark::Counter(
      1920.0 * 1440.0 / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
  SetParallelEnabled(true);
}
BENCHMARK(BM_FitEnlarge640x480To1920x1440)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Halftone stretch of a whole sw x sh picture onto a dw x dh surface.
void StretchFrames(benchmark::State& state, int sw, int sh, int dw, int dh) {
  SetCores(state);
  const Image source = Pattern(sw, sh);
  Surface target = Surface::Create(dw, dh);
  for (auto _ : state) {
    StretchDIBits(target, 0, 0, dw, dh, 0, 0, sw, sh, ImageSource(source), StretchMode::kHalftone);
    benchmark::DoNotOptimize(target.bits());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  SetParallelEnabled(true);
}

void BM_Halftone1920x1080To1920x1080(benchmark::State& state) {
  StretchFrames(state, 1920, 1080, 1920, 1080);
}
BENCHMARK(BM_Halftone1920x1080To1920x1080)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Halftone3840x1080To1920x540(benchmark::State& state) {
  StretchFrames(state, 3840, 1080, 1920, 540);
}
BENCHMARK(BM_Halftone3840x1080To1920x540)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 1620 x 1080 view shrunk into a 960 x 640 window.
void BM_Halftone1620x1080To960x640(benchmark::State& state) {
  StretchFrames(state, 1620, 1080, 960, 640);
}
BENCHMARK(BM_Halftone1620x1080To960x640)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
