// Preparing the picture "next" will show while the user looks at the current one. The worker
// runs the very preparation the navigator runs, on copies of the state it reads, and its result
// is used only when nothing that preparation depends on has changed since: otherwise the
// navigator prepares again, so what is shown never depends on whether the worker was used.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

  // The picture to show now, prepared off the caller's thread: like Start, but from the state as
  // it is (the comment kept), and `finished` is called on the worker's thread once the job is done
  // (at once when it is done already). A job for the same names and the same inputs, queued,
  // under way or done, is kept rather than begun again: a step onto the picture prepared for
  // "next" waits only for what is left of it.
  void Load(const std::string& left, const std::string& right, const ViewState& view,
            const PictureState& picture, ScreenSize screen, std::function<void()> finished);

  enum class Outcome {
    kMissing,  // no finished job for these names
    kStale,    // what the job read has changed since: load again
    kFailed,   // nothing to show; the picture state says why
    kTaken,    // the result is in out, with the preparation's changes to view and picture
  };
  // A finished job's result, for Load's caller once `finished` has been called. The messages the
  // preparation showed are shown through `tell`, in their order, unless the job is stale. The
  // job is gone afterwards, whatever the outcome.
  Outcome Collect(const std::string& left, const std::string& right, ViewState& view,
                  PictureState& picture, ScreenSize screen, ImagePair& out, Shell& tell);

  // Drops the job; a preparation under way finishes on the worker and is thrown away there.
  void Cancel();
  // The same, unless the job is for these names.
  void CancelUnlessFor(const std::string& left, const std::string& right);

  // Returns once the worker has nothing left to do (the benchmarks stand in for a user looking at
  // the picture meanwhile).
  void WaitUntilIdle();

  // How many results Take and Collect have handed out, and how many preparations the worker has
  // run (each job is prepared at most once).
  int taken() const { return taken_; }
  int prepared() const { return prepared_; }

 private:
  struct Job;

  void Run();
  std::shared_ptr<Job> MakeJob(const std::string& left, const std::string& right,
                               const ViewState& view, const PictureState& picture,
                               ScreenSize screen, bool clear_comment) const;
  // Whether the job's result is what preparing now would give.
  static bool StillCurrent(const Job& job, const ViewState& view, const PictureState& picture,
                           ScreenSize screen);
  // Whether the job held is for these names and still current (the lock held).
  bool HoldsJobFor(const std::string& left, const std::string& right, const ViewState& view,
                   const PictureState& picture, ScreenSize screen) const;
  // A job no longer wanted: a decode under way for it may give up.
  static void Drop(Job* job);
  // Hands the job's result and its changes to the state over.
  void Merge(Job& job, ViewState& view, PictureState& picture, ImagePair& out);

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
  std::atomic<int> prepared_{0};
  std::thread worker_;  // started with the first job
};

}  // namespace tavora
