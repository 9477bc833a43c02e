// Transition speed at 1920x1080 per view: one step of each effect for both views, composed with
// the Dubois anaglyph into a 1920x1080 window, over steps spread across the second. A step has
// 10 ms. The one-off work of a transition (the letterboxed copies on the first step, the Globe's
// maps) is measured on its own.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "image/image.h"
#include "platform/parallel.h"
#include "stereo/presentation.h"
#include "stereo/transition.h"

namespace tavora {
namespace {

using bench::Pattern;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kDubois = 15;

ImagePair Pair(int seed) {
  return ImagePair{Pattern(kWidth, kHeight, seed), Pattern(kWidth, kHeight, seed + 1)};
}

// A transition of the given type past its first step, so the copies and maps exist.
struct Running {
  int64_t now = 0;
  Transition transition{[this] { return now; }, [] { return 7; }};
  ImagePair current = Pair(1), next = Pair(3);

  explicit Running(int type) {
    transition.Start(type);
    transition.Step(0, current, next, nullptr);
  }
};

void StepAndCompose(benchmark::State& state, int type, bool compose, bool parallel) {
  SetParallelEnabled(parallel);
  Running run(type);
  Surface target = Surface::Create(kWidth, kHeight);
  ViewState view;
  view.stereo_type = kDubois;
  view.transition_running = 1;
  PictureState picture;
  Presentation presentation;
  int step = 1;
  for (auto _ : state) {
    run.transition.Step(step, run.current, run.next, nullptr);
    if (compose) {
      PresentPair(presentation, target, view, picture, &run.transition.frame_left(),
                  &run.transition.frame_right());
    }
    benchmark::DoNotOptimize(target.bits());
    step = step % 99 + 1;  // 1..99 in turn
  }
  SetParallelEnabled(true);
}

// The first step: both views letterboxed (four copies) and the frames of a Dissolve.
void FirstStep(benchmark::State& state, bool parallel) {
  SetParallelEnabled(parallel);
  ImagePair current = Pair(1), next = Pair(3);
  for (auto _ : state) {
    Transition transition([] { return int64_t(0); }, [] { return 2; });
    transition.Start(4);
    transition.Step(0, current, next, nullptr);
    benchmark::DoNotOptimize(transition.frame_left().header());
  }
  SetParallelEnabled(true);
}

void GlobeMapOneView(benchmark::State& state, bool parallel) {
  SetParallelEnabled(parallel);
  const Image picture = Pattern(kWidth, kHeight, 1);
  for (auto _ : state) {
    Image map = GlobeMap(picture);
    benchmark::DoNotOptimize(map.header());
  }
  SetParallelEnabled(true);
}

void ComposeOnly(benchmark::State& state) {
  const ImagePair pair = Pair(1);
  Surface target = Surface::Create(kWidth, kHeight);
  ViewState view;
  view.stereo_type = kDubois;
  view.transition_running = 1;
  PictureState picture;
  Presentation presentation;
  for (auto _ : state) {
    PresentPair(presentation, target, view, picture, &pair.left, &pair.right);
    benchmark::DoNotOptimize(target.bits());
  }
}

#define TRANSITION_BENCH(name, type)                                            \
  BENCHMARK_CAPTURE(StepAndCompose, name##_step_and_dubois, type, true, true)   \
      ->Unit(benchmark::kMillisecond)                                           \
      ->UseRealTime();                                                          \
  BENCHMARK_CAPTURE(StepAndCompose, name##_step_only, type, false, true)        \
      ->Unit(benchmark::kMillisecond)                                           \
      ->UseRealTime();                                                          \
  BENCHMARK_CAPTURE(StepAndCompose, name##_step_only_1core, type, false, false) \
      ->Unit(benchmark::kMillisecond)                                           \
      ->UseRealTime();

TRANSITION_BENCH(slide, 2)
TRANSITION_BENCH(perspective, 3)
TRANSITION_BENCH(dissolve, 4)
TRANSITION_BENCH(globe, 5)
TRANSITION_BENCH(roller, 6)

BENCHMARK(ComposeOnly)->Name("dubois_compose_only")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FirstStep, letterbox_and_first_frames, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FirstStep, letterbox_and_first_frames_1core, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GlobeMapOneView, globe_map_one_view, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GlobeMapOneView, globe_map_one_view_1core, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
