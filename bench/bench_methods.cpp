// Every stereo method composing a 1920x1080 pair, and a 3840x1080 side-by-side movie frame, into
// a 1920x1080 window: frames per second for each.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "image/image.h"
#include "stereo/presentation.h"

namespace tavora {
namespace {

using bench::Pattern;

// The stereo codes timed, each passed as range(0) to Pair and Frame through AllMethods; 8, 25 and
// 26 are not in the list and get no run.
constexpr int kMethods[] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13,
                            14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27};

void Pair(benchmark::State& state) {
  // Static, so the two patterns are made once for all 25 runs of Pair and their making is never
  // timed; view.stereo_type then picks the method from range(0).
  static Image left = Pattern(1920, 1080, 1), right = Pattern(1920, 1080, 2);
  Surface target = Surface::Create(1920, 1080);
  ViewState view;
  view.stereo_type = int(state.range(0));
  PictureState picture;
  Presentation presentation;
  for (auto _ : state) {
    PresentPair(presentation, target, view, picture, &left, &right);
    benchmark::DoNotOptimize(target.bits());
  }
  // kIsRate divides the iteration count by the elapsed seconds: 500 iterations in 2 s reports 250
  // fps.
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Frame(benchmark::State& state) {
  static Image frame = Pattern(3840, 1080, 3);
  Surface target = Surface::Create(1920, 1080);
  ViewState view;
  view.stereo_type = int(state.range(0));
  view.movie_shown = 1;
  PictureState picture;
  Presentation presentation;
  for (auto _ : state) {
    PresentFrame(presentation, target, view, picture, &frame);
    benchmark::DoNotOptimize(target.bits());
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void AllMethods(benchmark::internal::Benchmark* b) {
  // One registration per code, so each run is reported as Pair/method:N or Frame/method:N.
  for (int m : kMethods) b->Arg(m);
  b->ArgName("method")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Pair)->Apply(AllMethods);
BENCHMARK(Frame)->Apply(AllMethods);

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
