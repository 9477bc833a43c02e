// Movie frame building speed: a 1920x1080 frame, YUY2 converted or RGB24 copied into the frame
// Image with floating-window margins, one core and two. Then a whole movie frame as the player
// handles it: a 3840x1080 side-by-side frame composed in the Dubois anaglyph (or side by side)
// into a 1920x1080 window.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/parallel.h"
#include "stereo/movie_frame.h"
#include "stereo/presentation.h"

namespace tavora {
namespace {

// Times BuildMovieFrame on one 1920x1080 grabbed frame rebuilt every iteration from the same
// bytes; parallel switches row splitting on or off for the whole process, so it is set back to
// true after the loop for the runs that follow.
void BuildFrame(benchmark::State& state, GrabFormat format, bool parallel) {
  const int w = 1920, h = 1080;
  // Bytes per row: 3 per pixel for RGB24 and 2 for YUY2, so 5760 or 3840 for w = 1920.
  const int stride = (format == GrabFormat::kRgb24 ? 3 : 2) * w;
  std::vector<uint8_t> bytes(size_t(stride) * h);
  // Neighbouring bytes differ by 31 or 32, never by a multiple of 256, so no two adjacent values
  // are equal and no area is flat.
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
  // A non-zero floating offset, so the margins are part of each timed build.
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

constexpr int kDubois = 15;

// Each iteration runs the player's two steps in order: PrepareMovieFrame fills a fresh
// PendingMovieFrame from the 3840x1080 grab, then PresentMovieFrame composes it with the chosen
// method into the 1920x1080 surface.
void BuildAndCompose(benchmark::State& state, GrabFormat format, int method, bool parallel) {
  const int w = 3840, h = 1080;
  const int stride = (format == GrabFormat::kRgb24 ? 3 : 2) * w;
  std::vector<uint8_t> bytes(size_t(stride) * h);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + (i >> 11));
  // Aggregate initialisation in GrabbedFrame's member order; the trailing true sets a seventh
  // field that BuildFrame leaves at its default.
  const GrabbedFrame grabbed{bytes.data(), bytes.size(), w, h, stride, format, true};
  MovieFrameState frames;
  ViewState view;
  view.stereo_type = method;
  // The client area matches the 1920x1080 target the frame is composed into.
  view.client = ClientRect{0, 0, 1920, 1080};
  view.movie_shown = 1;
  PictureState picture;
  Presentation presentation;
  Surface target = Surface::Create(1920, 1080);
  SetParallelEnabled(parallel);
  for (auto _ : state) {
    PendingMovieFrame pending;
    PrepareMovieFrame(frames, view, picture, grabbed, pending);
    PresentMovieFrame(frames, presentation, target, view, picture, pending);
    benchmark::DoNotOptimize(target.bits());
  }
  SetParallelEnabled(true);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BuildAndCompose, yuy2_dubois_1core, GrabFormat::kYuy2, kDubois, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildAndCompose, yuy2_dubois_2cores, GrabFormat::kYuy2, kDubois, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildAndCompose, rgb24_dubois_2cores, GrabFormat::kRgb24, kDubois, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Method code 0 gives the side-by-side run named here.
BENCHMARK_CAPTURE(BuildAndCompose, yuy2_side_by_side_2cores, GrabFormat::kYuy2, 0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
