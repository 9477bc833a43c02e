// Preparing the picture "next" will show while the user looks at the current one. The worker
// runs the very preparation the navigator runs, on copies of the state it reads, and its result
// is used only when nothing that preparation depends on has changed since: otherwise the
// navigator prepares again, so what is shown never depends on whether the worker was used.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "image/picture_loader.h"
#include "state/view_state.h"

namespace tavora {

// Still pictures into a prepared pair, as the navigator shows them. Right empty: one stereo file
// (a multi-picture file by its name, anything else side by side); right given: two stills, left
// and right. False, and the pair empty, when nothing can be shown.
bool PrepareStillPictures(PrepareContext& ctx, const std::string& left, const std::string& right,
                          ImagePair& out);

// What tells a file from the file once read: a rewrite changes the size or the modification time,
// a replacement also the inode.
struct FileIdentity {
  bool exists = false;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentifyFile(const std::string& name);

class Prefetcher {
 public:
  using PrepareFunction = bool (*)(PrepareContext& ctx, const std::string& left,
                                   const std::string& right, ImagePair& out);

  // The preparation is PrepareStillPictures; tests put in others to provoke what files seldom do.
  explicit Prefetcher(PrepareFunction prepare = &PrepareStillPictures);
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // Prepares left/right (right empty: one file) in the background from copies of the state, the
  // picture's comment cleared as before every load. Replaces any earlier job. Nothing is started
  // when a file cannot be found.
  void Start(const std::string& left, const std::string& right, const ViewState& view,
             const PictureState& picture, ScreenSize screen);

  // The prepared pair for these names, waiting for it when the worker is still at it: true, the
  // Images moved into out and the preparation's changes to view and picture made, only when the
  // result is exactly what preparing now would give. Otherwise false and nothing changed; the job
  // is gone either way.
  bool Take(const std::string& left, const std::string& right, ViewState& view,
            PictureState& picture, ScreenSize screen, ImagePair& out);

  // Drops the job; a preparation under way finishes on the worker and is thrown away there.
  void Cancel();

  // Returns once the worker has nothing left to do (the benchmarks stand in for a user looking at
  // the picture meanwhile).
  void WaitUntilIdle();

  // How many results Take has handed out.
  int taken() const { return taken_; }

 private:
  struct Job;

  void Run();

  const PrepareFunction prepare_;
  std::mutex mutex_;
  std::condition_variable wake_;      // a job was queued, or the worker is to quit
  std::condition_variable finished_;  // the worker finished a job
  // The one job: queued, under way on the worker, or done. Holding only this one keeps at most
  // one prepared pair in memory.
  std::shared_ptr<Job> job_;
  bool busy_ = false;  // the worker is preparing (maybe a job since dropped)
  bool quit_ = false;
  int taken_ = 0;
  std::thread worker_;  // started with the first job
};

}  // namespace tavora
