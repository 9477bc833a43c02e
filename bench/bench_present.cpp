// Composition speed: a prepared 1920x1080 pair drawn side by side into a 1920x1080 window, on the
// plain and the smooth path, one core and two.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "image/image.h"
#include "platform/parallel.h"
#include "stereo/presentation.h"

namespace tavora {
namespace {

using bench::Pattern;

// Times one composition of a fixed pair of 1920x1080 patterns into a surface of the same size,
// with the stereo method, the smooth path and the parallel switch set by each registration below.
// Parallel work is switched before the loop and turned back on after it, so a one-core case does
// not leave later cases on one core. The fps counter turns iterations into a rate over real time.
void PresentSideBySide(benchmark::State& state, int method, bool smooth, bool parallel) {
  Image left = Pattern(1920, 1080, 1), right = Pattern(1920, 1080, 2);
  Surface target = Surface::Create(1920, 1080);
  ViewState view;
  view.stereo_type = method;
  view.high_quality = smooth ? 1 : 0;
  PictureState picture;
  Presentation presentation;
  SetParallelEnabled(parallel);
  for (auto _ : state) {
    PresentPair(presentation, target, view, picture, &left, &right);
    // Marks the target's pixels as used, so the composition cannot be optimised away.
    benchmark::DoNotOptimize(target.bits());
  }
  SetParallelEnabled(true);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The captured values are the method code, the smooth flag and the parallel flag, in that order.
BENCHMARK_CAPTURE(PresentSideBySide, plain_1core, 0, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PresentSideBySide, plain_2cores, 0, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PresentSideBySide, smooth_1core, 0, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PresentSideBySide, smooth_2cores, 0, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PresentSideBySide, mirror_both_plain_2cores, 3, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PresentSideBySide, above_below_plain_2cores, 4, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavora

// Supplies main, which parses the benchmark flags and runs every registered case.
BENCHMARK_MAIN();
