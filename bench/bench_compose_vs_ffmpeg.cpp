// The methods ffmpeg's stereo3d filter also has, composing a 3840x1080 side-by-side frame into a
// 1920x1080 window: the seven gray and colour anaglyphs and Dubois, row and column interlace, the
// checkerboard and the left eye alone, with a memcpy of the window's bytes as the floor no
// composition can beat; side by side is timed against that floor alone.
// bench/compose_vs_ffmpeg.sh runs this and bench/ffmpeg_stereo3d.sh in turn and prints the ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_support.h"
#include "image/image.h"
#include "stereo/presentation.h"
#include "stereo/stereo_method.h"

namespace tavora {
namespace {

constexpr int kFrameWidth = 3840, kFrameHeight = 1080;
constexpr int kWindowWidth = 1920, kWindowHeight = 1080;

void Units(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void Compose(benchmark::State& state, StereoMethod method) {
  static const Image frame = bench::Pattern(kFrameWidth, kFrameHeight, 3);
  Surface target = Surface::Create(kWindowWidth, kWindowHeight);
  ViewState view;
  view.stereo_type = CodeOf(method);
  view.movie_shown = 1;
  PictureState picture;
  Presentation presentation;
  for (auto _ : state) {
    PresentFrame(presentation, target, view, picture, &frame);
    benchmark::DoNotOptimize(target.bits());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(Compose, dubois, StereoMethod::kDubois)->Apply(Units);
BENCHMARK_CAPTURE(Compose, gray_red_cyan, StereoMethod::kGrayRedCyan)->Apply(Units);
BENCHMARK_CAPTURE(Compose, gray_red_green, StereoMethod::kGrayRedGreen)->Apply(Units);
BENCHMARK_CAPTURE(Compose, gray_red_blue, StereoMethod::kGrayRedBlue)->Apply(Units);
BENCHMARK_CAPTURE(Compose, gray_yellow_blue, StereoMethod::kGrayYellowBlue)->Apply(Units);
BENCHMARK_CAPTURE(Compose, color, StereoMethod::kColorAnaglyph)->Apply(Units);
BENCHMARK_CAPTURE(Compose, half_color, StereoMethod::kHalfColorAnaglyph)->Apply(Units);
BENCHMARK_CAPTURE(Compose, color_yellow_blue, StereoMethod::kColorYellowBlue)->Apply(Units);
BENCHMARK_CAPTURE(Compose, half_color_yellow_blue, StereoMethod::kHalfColorYellowBlue)
    ->Apply(Units);
BENCHMARK_CAPTURE(Compose, row_interlaced, StereoMethod::kRowInterlaced)->Apply(Units);
BENCHMARK_CAPTURE(Compose, column_interlaced, StereoMethod::kColumnInterlaced)->Apply(Units);
BENCHMARK_CAPTURE(Compose, dlp_checkerboard, StereoMethod::kDlpCheckerboard)->Apply(Units);
BENCHMARK_CAPTURE(Compose, single_view, StereoMethod::kSingleView)->Apply(Units);
// Not in ffmpeg's set; measured against the memcpy floor only.
BENCHMARK_CAPTURE(Compose, side_by_side, StereoMethod::kSideBySide)->Apply(Units);

// Every byte of the window written once from memory of the same size, on one core.
void MemcpyFloor(benchmark::State& state) {
  const size_t bytes = size_t(4) * kWindowWidth * kWindowHeight;
  std::vector<uint8_t> from(bytes, 1);
  Surface target = Surface::Create(kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    std::memcpy(target.bits(), from.data(), bytes);
    benchmark::DoNotOptimize(target.bits());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(MemcpyFloor)->Apply(Units);

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
