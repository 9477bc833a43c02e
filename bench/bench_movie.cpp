// Movie playback speed: a 3840x1080 25 fps H.264 side-by-side movie decoded and converted by the
// player's own pipeline, with and without the Dubois composition of every frame, as fast as it
// goes; then the same movie in real time for 10 seconds, counting the frames that never reached
// the screen. ffmpeg's decode-and-anaglyph rate of the same movie, measured in the same run, is the
// peer to compare with.
//
// The movie is made on the first run (bench/make_bench_movie.sh) and kept in the temp folder;
// TAVORA_BENCH_MOVIE names another one.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "control/movie_frame_exchange.h"
#include "movie/frame_composer.h"
#include "movie/gst/movie_pipeline.h"
#include "stereo/stereo_method.h"

namespace tavora {
namespace {

constexpr int kDuboisCode = 15;

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

const std::string& BenchMovie() {
  static const std::string path = [] {
    if (const char* chosen = std::getenv("TAVORA_BENCH_MOVIE")) return std::string(chosen);
    const char* tmp = std::getenv("TMPDIR");
    std::string movie = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavora_bench_3840x1080.mp4";
    if (!Exists(movie)) {
      const std::string make =
          std::string(TAVORA_SOURCE_DIR) + "/bench/make_bench_movie.sh '" + movie + "'";
      if (std::system(make.c_str()) != 0) movie.clear();
    }
    return movie;
  }();
  return path;
}

// Plays the movie to its end (or for `seconds` of wall time) with the handler on every frame;
// the frames handled and the seconds taken, or none when the movie cannot be played.
struct Played {
  uint64_t frames = 0;
  double seconds = 0;
  double stream_seconds = 0;
};

std::optional<Played> Play(bool sync, GrabSink::Handler handler, double seconds = 0,
                           bool rgb_only = false) {
  PipelineOptions options;
  options.sync = sync;
  options.rgb_only = rgb_only;
  options.sound = false;
  std::atomic<uint64_t> frames{0};
  PipelineFailure failure;
  auto pipeline = MoviePipeline::Open(
      MovieShape::kOneFile, BenchMovie(), "", options,
      [&](const GrabbedFrame& frame) {
        if (handler) handler(frame);
        ++frames;
      },
      &failure);
  if (!pipeline) return std::nullopt;
  const uint64_t prerolled = frames.load();
  const auto start = std::chrono::steady_clock::now();
  pipeline->Run();
  for (;;) {
    bool ended = false;
    for (PipelineEvent e : pipeline->TakeEvents())
      ended = ended || e == PipelineEvent::kEndOfStream;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ended || (seconds > 0 && elapsed >= seconds) || elapsed > 600) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Played p;
  p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  p.stream_seconds = pipeline->Position().value_or(0);
  pipeline.reset();
  // The first frame is handed over twice: once prerolled, once played.
  p.frames = frames.load() - prerolled;
  return p;
}

// The window's composition as the player does it, at 1920x1080 in the Dubois anaglyph.
struct DuboisComposer {
  DuboisComposer() : composer(mirror, exchange, nullptr) {
    view.stereo_type = kDuboisCode;
    view.client = ClientRect{0, 0, 1920, 1080};
    view.movie_shown = 1;
    mirror.Publish(view, picture);
    composer.StartMovie();
  }
  ViewState view;
  PictureState picture;
  ViewMirror mirror;
  MovieFrameExchange exchange;
  FrameComposer composer;
};

void Report(benchmark::State& state, const Played& p) {
  state.counters["fps"] = double(p.frames) / p.seconds;
  state.counters["frames"] = double(p.frames);
}

void BM_DecodeAndConvert(benchmark::State& state) {
  for (auto _ : state) {
    const auto played = Play(false, nullptr);
    if (!played) return state.SkipWithError("the benchmark movie cannot be played");
    Report(state, *played);
  }
}

void BM_DecodeConvertAndComposeDubois(benchmark::State& state) {
  for (auto _ : state) {
    DuboisComposer c;
    const auto played = Play(false, [&](const GrabbedFrame& f) { c.composer.FrameReady(f); });
    if (!played) return state.SkipWithError("the benchmark movie cannot be played");
    Report(state, *played);
  }
}

// The same with the sink taking BGR rows from the converter instead of YUY2.
void BM_DecodeToBgrAndComposeDubois(benchmark::State& state) {
  for (auto _ : state) {
    DuboisComposer c;
    const auto played = Play(
        false, [&](const GrabbedFrame& f) { c.composer.FrameReady(f); }, 0, true);
    if (!played) return state.SkipWithError("the benchmark movie cannot be played");
    Report(state, *played);
  }
}

// Real time: the frames due in 10 seconds of the movie's clock against the frames composed.
void BM_RealTimeDuboisDroppedFrames(benchmark::State& state) {
  for (auto _ : state) {
    DuboisComposer c;
    const auto played = Play(
        true, [&](const GrabbedFrame& f) { c.composer.FrameReady(f); }, 10.0);
    if (!played) return state.SkipWithError("the benchmark movie cannot be played");
    const double due = std::floor(played->stream_seconds * 25.0 + 1e-6);
    state.counters["frames_due"] = due;
    state.counters["frames_shown"] = double(played->frames);
    state.counters["dropped"] = std::max(0.0, due - double(played->frames));
  }
}

void BM_FfmpegAnaglyphReference(benchmark::State& state) {
  for (auto _ : state) {
    const std::string command = std::string(TAVORA_SOURCE_DIR) + "/bench/ffmpeg_reference.sh '" +
                                BenchMovie() + "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    double fps = 0;
    if (!out || std::fscanf(out, "%lf", &fps) != 1) fps = 0;
    if (out) pclose(out);
    if (fps <= 0) return state.SkipWithError("ffmpeg could not play the benchmark movie");
    state.counters["fps"] = fps;
  }
}

BENCHMARK(BM_DecodeAndConvert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DecodeConvertAndComposeDubois)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DecodeToBgrAndComposeDubois)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegAnaglyphReference)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RealTimeDuboisDroppedFrames)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tavora

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
