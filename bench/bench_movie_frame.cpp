// Movie frame building speed: a 1920x1080 frame, YUY2 converted or RGB24 copied into the frame
// Image with floating-window margins, one core and two.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/parallel.h"
#include "stereo/movie_frame.h"

namespace tavora {
namespace {

void BuildFrame(benchmark::State& state, GrabFormat format, bool parallel) {
  const int w = 1920, h = 1080;
  const int stride = (format == GrabFormat::kRgb24 ? 3 : 2) * w;
  std::vector<uint8_t> bytes(size_t(stride) * h);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + (i >> 11));
  GrabbedFrame grabbed;
  grabbed.bytes = bytes.data();
  grabbed.size = bytes.size();
  grabbed.width = w;
  grabbed.height = h;
  grabbed.stride = stride;
  grabbed.format = format;
  MovieFrameState frames;
  ViewState view;
  view.floating_offset = 5;
  PictureState picture;
  SetParallelEnabled(parallel);
  for (auto _ : state) {
    BuildMovieFrame(frames, view, picture, grabbed);
    benchmark::DoNotOptimize(frames.frame.header());
  }
  SetParallelEnabled(true);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BuildFrame, yuy2_1core, GrabFormat::kYuy2, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildFrame, yuy2_2cores, GrabFormat::kYuy2, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildFrame, rgb24_1core, GrabFormat::kRgb24, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildFrame, rgb24_2cores, GrabFormat::kRgb24, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
