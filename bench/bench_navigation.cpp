// "Next" from the user's key to the picture composed for a 1920x1080 screen: a folder of
// 6000x2000 side-by-side JPEGs stepped through, preparing each picture on the spot, and with
// the next one prepared in the background while the user looks at the current one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "control/command_hub.h"
#include "control/navigator.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/surface.h"

namespace tavora {
namespace {

constexpr int kPictures = 4;
constexpr ScreenSize kScreen{1920, 1080};

// The pictures, written once for every benchmark and removed at exit.
class PictureFolder {
 public:
  PictureFolder()
      : path_((std::filesystem::temp_directory_path() /
               ("tavora-bench-navigation-" + std::to_string(getpid())))
                  .string()) {
    std::filesystem::create_directories(path_);
    for (int i = 0; i < kPictures; ++i) {
      const std::vector<uint8_t> bytes = bench::PhotoLikeJpeg(6000, 2000, 90, i);
      if (FILE* f = std::fopen(File(i).c_str(), "wb")) {
        ok_ = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && ok_;
        ok_ = std::fclose(f) == 0 && ok_;
      } else {
        ok_ = false;
      }
    }
  }
  ~PictureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(int i) const { return path_ + "/" + std::to_string(i) + ".jpg"; }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = true;
};

const PictureFolder& Pictures() {
  static const PictureFolder folder;
  return folder;
}

class QuietShell : public Shell {
 public:
  void MessageBox(std::string_view, std::string_view, MessageIcon) override { ++messages; }
  int messages = 0;
};

// method: the stereo code (0 side by side, 15 Dubois anaglyph).
void NextPicture(benchmark::State& state, int method, bool prefetch) {
  const PictureFolder& folder = Pictures();
  if (!folder.ok()) {
    state.SkipWithError("cannot write the pictures");
    return;
  }
  ViewState view;
  PictureState picture;
  ImageSlots slots;
  Presentation presentation;
  QuietShell shell;
  MemorySettingsStore store;
  RecentFiles recent;
  CommandHub hub(view, picture, slots, presentation, shell, nullptr);
  NavigationServices services;
  services.screen = [] { return kScreen; };
  Navigator nav(view, picture, slots, hub, shell, store, recent, std::move(services));
  nav.ConnectTo(hub);
  nav.set_prefetch(prefetch);
  hub.SetStereoMethod(method);
  // What is timed is the step to the new picture itself, not a transition into it.
  view.transition_type = 0;
  Surface target = Surface::Create(kScreen.width, kScreen.height);

  nav.current_file = folder.File(0);
  hub.Dispatch(CommandId::kOpenStereoFile);
  hub.Paint(target);
  if (!slots.current.left || shell.messages != 0) {
    state.SkipWithError("the first picture was not shown");
    return;
  }

  for (auto _ : state) {
    // The user looks at the picture until the next one is ready in the background.
    nav.prefetcher().WaitUntilIdle();
    const auto start = std::chrono::steady_clock::now();
    hub.Dispatch(CommandId::kNext);
    hub.Paint(target);
    benchmark::DoNotOptimize(target.bits());
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // Every step should have used the background result when it was on.
  state.counters["prefetched"] =
      state.iterations() ? double(nav.prefetcher().taken()) / double(state.iterations()) : 0.0;
}

BENCHMARK_CAPTURE(NextPicture, side_by_side_on_the_spot, 0, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);
BENCHMARK_CAPTURE(NextPicture, side_by_side_prefetched, 0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);
BENCHMARK_CAPTURE(NextPicture, dubois_on_the_spot, 15, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);
BENCHMARK_CAPTURE(NextPicture, dubois_prefetched, 15, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(16);

}  // namespace
}  // namespace tavora

BENCHMARK_MAIN();
