// "Next" from the user's key to the picture composed for a 1920x1080 screen: a folder of
// 6000x2000 side-by-side JPEGs stepped through, preparing each picture when asked, and with the
// next one prepared in the background while the user looks at the current one, in every stereo
// method. The window's turns are played as its event loop plays them: the key, the loaded
// picture's arrival, the drawing, then what was posted after it. After the timings it prints
// each prefetched step against one 60 Hz frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "control/command_hub.h"
#include "control/navigator.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/surface.h"
#include "stereo/stereo_method.h"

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

// The tasks posted to the window (from any thread), run one at a time in order.
class WindowTurns {
 public:
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  // Runs tasks, waiting for more when there are none, until `done` holds; false when none came
  // for ten seconds.
  bool RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!posted_.wait_for(lock, std::chrono::seconds(10), [this] { return !tasks_.empty(); }))
          return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  void RunWaiting() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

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
  WindowTurns window;
  NavigationServices services;
  services.screen = [] { return kScreen; };
  services.post_to_window = [&window](std::function<void()> task) { window.Post(std::move(task)); };
  Navigator nav(view, picture, slots, hub, shell, store, recent, std::move(services));
  nav.ConnectTo(hub);
  nav.set_prefetch(prefetch);
  hub.SetStereoMethod(method);
  // What is timed is the step to the new picture itself, not a transition into it.
  view.transition_type = 0;
  Surface target = Surface::Create(kScreen.width, kScreen.height);

  // A new picture is shown when the current left view is another Image.
  const uint8_t* shown = nullptr;
  const auto arrived = [&] {
    const uint8_t* now = slots.current.left ? ImagePixels(slots.current.left) : nullptr;
    if (now == shown) return false;
    shown = now;
    return true;
  };

  nav.current_file = folder.File(0);
  hub.Dispatch(CommandId::kOpenStereoFile);
  // Without shutter glasses the window shows one eye, having said that the output cannot start.
  if (!window.RunUntil(arrived) || (shell.messages != 0 && !IsFrameSequential(method))) {
    state.SkipWithError("the first picture was not shown");
    return;
  }
  hub.Paint(target);
  window.RunWaiting();

  for (auto _ : state) {
    // The user looks at the picture until the next one is ready in the background.
    nav.prefetcher().WaitUntilIdle();
    const auto start = std::chrono::steady_clock::now();
    hub.Dispatch(CommandId::kNext);
    if (!window.RunUntil(arrived)) {
      state.SkipWithError("the next picture was not shown");
      return;
    }
    hub.Paint(target);
    benchmark::DoNotOptimize(target.bits());
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    window.RunWaiting();  // what was posted after the drawing: preparing the picture after
  }
  // Every step should have used the background result when it was on.
  state.counters["prefetched"] =
      state.iterations() ? double(nav.prefetcher().taken()) / double(state.iterations()) : 0.0;
}

constexpr double kFrameMs = 1000.0 / 60.0;

}  // namespace
}  // namespace tavora

int main(int argc, char** argv) {
  using namespace tavora;
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> prefetched;
  auto add = [](const std::string& name, int method, bool prefetch) {
    benchmark::RegisterBenchmark(name.c_str(), NextPicture, method, prefetch)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(16);
  };
  // Preparing on the spot, for the two methods that show what the background saves.
  add("NextPicture/side_by_side_on_the_spot", CodeOf(StereoMethod::kSideBySide), false);
  add("NextPicture/dubois_on_the_spot", CodeOf(StereoMethod::kDubois), false);
  for (const StereoMethodInfo& info : StereoMethods()) {
    prefetched.push_back("NextPicture/" + std::string(info.name) + "_prefetched");
    add(prefetched.back(), CodeOf(info.method), true);
  }
  bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("prefetched \"next\" / one 60 Hz frame (%.1f ms):\n", kFrameMs);
  double worst = 0;
  for (const std::string& name : prefetched) {
    const auto it = reporter.times.find(name + "/iterations:16/manual_time");
    if (it == reporter.times.end()) continue;
    worst = std::max(worst, it->second.real / kFrameMs);
    std::printf("  %-45s %.2f\n", name.c_str(), it->second.real / kFrameMs);
  }
  std::printf("  worst %.2f\n", worst);
  benchmark::Shutdown();
  return 0;
}
