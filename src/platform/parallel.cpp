#include "platform/parallel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavora {

namespace {

std::atomic<bool> g_enabled{true};

// Waking a sleeping thread takes far longer than the short jobs a composition hands over one after
// the other, so each side first watches for a while before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(50);

// Calls ready() until it is true or the watch is over.
template <typename Ready>
void Watch(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int i = 1; !ready(); ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
  }
}

// One helper thread, started on first use and kept, so that a composition at 60 frames a
// second does not pay for a thread start each time. Jobs from several callers are serialised.
class Helper {
 public:
  static Helper& Get() {
    static Helper helper;
    return helper;
  }

  // Runs job on the helper while the caller runs its own part; returns when both are done.
  void RunAlongside(const std::function<void()>& job, const std::function<void()>& own) {
    std::unique_lock<std::mutex> caller(serial_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      done_ = false;
      pending_.store(true, std::memory_order_release);
      finished_flag_.store(false, std::memory_order_relaxed);
    }
    wake_.notify_one();
    own();
    Watch([this] { return finished_flag_.load(std::memory_order_acquire); });
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
  }

 private:
  Helper() : thread_([this] { Loop(); }) {}
  ~Helper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!quit_ && job_ == nullptr) {
        lock.unlock();
        Watch([this] { return pending_.load(std::memory_order_acquire); });
        lock.lock();
      }
      wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
      if (quit_) return;
      const std::function<void()>* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      job_ = nullptr;
      done_ = true;
      pending_.store(false, std::memory_order_relaxed);
      finished_flag_.store(true, std::memory_order_release);
      finished_.notify_one();
    }
  }

  std::mutex serial_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = false;
  // Mirrors of job_ and done_ that the watching side reads without the lock.
  std::atomic<bool> pending_{false};
  std::atomic<bool> finished_flag_{false};
  bool quit_ = false;
  std::thread thread_;
};

thread_local bool t_inside = false;

}  // namespace

void SetParallelEnabled(bool enabled) {
  g_enabled.store(enabled);
}

namespace {
thread_local bool t_alone = false;
}  // namespace

void SetParallelRowsOnThisThread(bool enabled) {
  t_alone = !enabled;
}

void ParallelRows(int count, long cost_per_item, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  constexpr long kMinimumWork = 200000;  // below this a hand-over costs more than it saves
  const bool split = g_enabled.load() && !t_inside && !t_alone && count >= 2 &&
                     std::thread::hardware_concurrency() >= 2 &&
                     long(count) * cost_per_item >= kMinimumWork;
  if (!split) {
    body(0, count);
    return;
  }
  const int middle = count / 2;
  std::function<void()> second = [&] {
    t_inside = true;
    body(middle, count);
    t_inside = false;
  };
  std::function<void()> first = [&] {
    t_inside = true;
    body(0, middle);
    t_inside = false;
  };
  Helper::Get().RunAlongside(second, first);
}

}  // namespace tavora
