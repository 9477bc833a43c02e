// Opening a side-by-side JPEG for a 1920x1080 screen beside the bare library decoding the same
// file, at 1, 12 and 48 megapixels, in one run: the ratio is what counts on a noisy machine.
//   BareDecode     the file read and decoded by libjpeg-turbo into one buffer (what djpeg does,
//                  less writing the output)
//   Open           PrepareStereoFile: decoded and fitted in one pass, split into the two views
//   OpenWhole      the same with the picture decoded whole first, then fitted (the earlier way;
//                  the same bytes)
// After the timings it prints each ratio and, from a child process per size, the peak memory
// growth per source pixel of one open, in all and beyond the two views the window keeps.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "image/file_bytes.h"
#include "image/fit.h"
#include "image/picture_loader.h"
#include "platform/parallel.h"

namespace tavora {
namespace {

struct Size {
  int megapixels, width, height;
};
constexpr Size kSizes[] = {{1, 1734, 578}, {12, 6000, 2000}, {48, 12000, 4000}};
constexpr ScreenSize kScreen{1920, 1080};

// The side-by-side files, written once and removed at exit.
class Files {
 public:
  Files() {
    for (const Size& s : kSizes) {
      const std::string path = (std::filesystem::temp_directory_path() /
                                ("tavora-bench-open-" + std::to_string(getpid()) + "-" +
                                 std::to_string(s.megapixels) + ".jpg"))
                                   .string();
      const std::vector<uint8_t> bytes = bench::PhotoLikeJpeg(s.width, s.height, 90, 0);
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
      paths_[s.megapixels] = path;
    }
  }
  ~Files() {
    for (const auto& [mp, path] : paths_) std::remove(path.c_str());
  }
  const std::string& Of(int megapixels) { return paths_[megapixels]; }

 private:
  std::map<int, std::string> paths_;
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BareDecode(const std::string& path) {
  std::vector<uint8_t> bytes;
  ReadFileBytes(path, bytes);
  bench::BareLibjpegDecode(bytes, [](uint8_t* buffer) { benchmark::DoNotOptimize(buffer); });
}

// The bytes of the two views the window keeps; 0 when there are none.
size_t Kept(const Image& left, const Image& right) {
  return left && right ? left.block_size() + right.block_size() : 0;
}

size_t Open(const std::string& path) {
  ViewState view;
  PictureState picture;
  PrepareContext ctx{view, picture, kScreen, nullptr};
  ImagePair prepared;
  PrepareStereoFile(ctx, path, prepared);
  return Kept(prepared.left, prepared.right);
}

// As the views were made before the fit ran while decoding.
size_t OpenWhole(const std::string& path) {
  ViewState view;
  PictureState picture;
  PrepareContext ctx{view, picture, kScreen, nullptr};
  const Image whole = LoadPicture(nullptr, path, picture);
  const FittedSize fit =
      FitSize(ImageWidth(whole), ImageHeight(whole), 2 * kScreen.width, kScreen.height);
  const Image fitted = FitImage(whole, fit.width, fit.height);
  const Image left = SplitSideBySide(ctx, fitted, 0, 0);
  const Image right = SplitSideBySide(ctx, fitted, 1, 0);
  return Kept(left, right);
}

void BM_BareDecode(benchmark::State& state) {
  const std::string& path = TheFiles().Of(int(state.range(0)));
  for (auto _ : state) BareDecode(path);
}
void BM_Open(benchmark::State& state) {
  const std::string& path = TheFiles().Of(int(state.range(0)));
  for (auto _ : state)
    if (Open(path) == 0) state.SkipWithError("no views");
}
void BM_OpenWhole(benchmark::State& state) {
  const std::string& path = TheFiles().Of(int(state.range(0)));
  for (auto _ : state)
    if (OpenWhole(path) == 0) state.SkipWithError("no views");
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const Size& s : kSizes) b->Arg(s.megapixels);
  // CPU time of the whole process: work handed to the second core counts too.
  b->ArgName("MP")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}
BENCHMARK(BM_BareDecode)->Apply(Sizes);
BENCHMARK(BM_Open)->Apply(Sizes);
BENCHMARK(BM_OpenWhole)->Apply(Sizes);

// Peak memory growth of one open, in a child process so that nothing before counts.
void ReportPeakGrowth(const char* label, bool whole, const std::string& path, double pixels) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // The child has no copy of the row splitting's helper thread: it works alone.
    SetParallelRowsOnThisThread(false);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const size_t kept = whole ? OpenWhole(path) : Open(path);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long kib = after.ru_maxrss - before.ru_maxrss;
    if (kept != 0)
      std::printf("  %-20s %8ld KiB, %.2f bytes per source pixel, %.2f beyond the views kept\n",
                  label, kib, double(kib) * 1024 / pixels,
                  (double(kib) * 1024 - double(kept)) / pixels);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
}

}  // namespace
}  // namespace tavora

int main(int argc, char** argv) {
  using namespace tavora;
  benchmark::Initialize(&argc, argv);
  TheFiles();
  bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Size& s : kSizes) {
    const std::string mp = "/MP:" + std::to_string(s.megapixels) + "/process_time";
    const double bare = reporter.times["BM_BareDecode" + mp].cpu;
    if (bare <= 0) continue;
    std::printf("%2d MP: open / bare decode %.2f, decoded whole first / bare decode %.2f\n",
                s.megapixels, reporter.times["BM_Open" + mp].cpu / bare,
                reporter.times["BM_OpenWhole" + mp].cpu / bare);
  }
  std::printf("peak memory growth of one open:\n");
  for (const Size& s : kSizes) {
    const double pixels = double(s.width) * s.height;
    std::printf("%2d MP\n", s.megapixels);
    ReportPeakGrowth("open", false, TheFiles().Of(s.megapixels), pixels);
    ReportPeakGrowth("decoded whole first", true, TheFiles().Of(s.megapixels), pixels);
  }
  benchmark::Shutdown();
  return 0;
}
