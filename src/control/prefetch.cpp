#include "control/prefetch.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <utility>
#include <vector>

#include "image/decode_cancel.h"
#include "image/picture_type.h"
#include "platform/parallel.h"
#include "platform/shell.h"

namespace tavora {

bool PrepareStillPictures(PrepareContext& ctx, const std::string& left, const std::string& right,
                          ImagePair& out) {
  bool prepared;
  if (!right.empty()) {
    prepared = LoadPicturePair(ctx, left, right, out.left, out.right) != 0 &&
               PreparePair(ctx, out.left, out.right) != 0;
  } else if (PictureTypeMatches(left, kMultiPicture) == 1) {
    prepared = PrepareMpoFile(ctx, left, out) != 0;
  } else {
    // Anything else is tried as a still picture: the decoders go by the content, not the name.
    PrepareStereoFile(ctx, left, out);
    prepared = out.left && out.right;
  }
  if (!prepared) {
    out = ImagePair{};
    // The files decoded but could not be fitted or placed.
    if (ctx.picture.load_failure == LoadFailure::kNone) {
      ctx.picture.load_failure = LoadFailure::kNoMemory;
      ctx.picture.failed_name = left;
    }
  }
  return prepared;
}

FileIdentity IdentifyFile(const std::string& name) {
  FileIdentity id;
  struct stat st;
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return id;
  id.exists = true;
  id.size = int64_t(st.st_size);
  id.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

namespace {

struct HeldMessage {
  std::string text, caption;
  MessageIcon icon;
};

// Messages belong on the window's thread: the worker keeps them for whoever takes the result.
// Preparing asks no questions; one would be answered No, as without a window.
class MessageKeeper : public Shell {
 public:
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    messages.push_back({std::string(text), std::string(caption), icon});
  }
  bool AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override {
    MessageBox(text, caption, icon);
    return false;
  }
  std::vector<HeldMessage> messages;
};

// Preparation writes these fields without reading them. The worker's copies start with values
// no preparation writes, so afterwards a field that still holds its marker was not written and
// the live value stays, whatever it has become meanwhile.
constexpr int kUnwrittenNumber = INT_MIN;
const std::string kUnwrittenName(1, '\0');  // no file name holds a NUL
constexpr SourceKind kUnwrittenSource = static_cast<SourceKind>(-1);

void MarkWriteOnlyFields(ViewState& view, PictureState& picture) {
  view.zoom = view.fit = kUnwrittenNumber;
  picture.parallax_x = picture.parallax_y = kUnwrittenNumber;
  picture.left_name = picture.right_name = kUnwrittenName;
  picture.source = kUnwrittenSource;
}

template <typename T>
void CopyIfWritten(T& live, const T& prepared, const T& marker) {
  if (!(prepared == marker)) live = prepared;
}

// Everything preparation reads from the view and the picture.
bool SameInputs(const ViewState& a, const PictureState& pa, const ViewState& b,
                const PictureState& pb) {
  return a.comment_on == b.comment_on && a.comment_size == b.comment_size &&
         a.comment_font == b.comment_font && a.panorama_scroll == b.panorama_scroll &&
         a.floating_offset == b.floating_offset && pa.comment == pb.comment;
}

}  // namespace

struct Prefetcher::Job {
  enum class State { kQueued, kRunning, kDone };

  std::string left, right;
  FileIdentity left_id, right_id;
  ScreenSize screen;
  ViewState view_before;
  PictureState picture_before;

  // The worker's alone while running.
  ViewState view_after;
  PictureState picture_after;
  ImagePair result;
  bool prepared = false;
  std::vector<HeldMessage> messages;

  State state = State::kQueued;      // guarded by the mutex
  std::atomic<bool> dropped{false};  // no longer wanted: its decode may give up
  std::function<void()> finished;    // guarded by the mutex; called once the job is done
};

Prefetcher::Prefetcher(PrepareFunction prepare) : prepare_(prepare) {}

Prefetcher::~Prefetcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    Drop(job_.get());
    job_.reset();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<Prefetcher::Job> Prefetcher::MakeJob(const std::string& left,
                                                     const std::string& right,
                                                     const ViewState& view,
                                                     const PictureState& picture, ScreenSize screen,
                                                     bool clear_comment) const {
  auto job = std::make_shared<Job>();
  job->left = left;
  job->right = right;
  job->left_id = IdentifyFile(left);
  job->right_id = IdentifyFile(right);
  job->screen = screen;
  job->view_before = view;
  job->picture_before = picture;
  if (clear_comment) job->picture_before.comment.clear();
  job->view_after = job->view_before;
  job->picture_after = job->picture_before;
  MarkWriteOnlyFields(job->view_after, job->picture_after);
  return job;
}

bool Prefetcher::HoldsJobFor(const std::string& left, const std::string& right,
                             const ViewState& view, const PictureState& picture,
                             ScreenSize screen) const {
  return job_ && job_->left == left && job_->right == right &&
         StillCurrent(*job_, view, picture, screen);
}

void Prefetcher::Start(const std::string& left, const std::string& right, const ViewState& view,
                       const PictureState& picture, ScreenSize screen) {
  {
    // The same preparation asked for again keeps what is done or under way.
    std::lock_guard<std::mutex> lock(mutex_);
    if (HoldsJobFor(left, right, view, picture, screen)) return;
  }
  std::shared_ptr<Job> job = MakeJob(left, right, view, picture, screen, /*clear_comment=*/true);
  if (!job->left_id.exists || (!right.empty() && !job->right_id.exists)) {
    Cancel();
    return;
  }

  std::shared_ptr<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped = std::exchange(job_, std::move(job));
    if (!worker_.joinable()) worker_ = std::thread(&Prefetcher::Run, this);
  }
  Drop(dropped.get());
  wake_.notify_one();
}

void Prefetcher::Load(const std::string& left, const std::string& right, const ViewState& view,
                      const PictureState& picture, ScreenSize screen,
                      std::function<void()> finished) {
  std::shared_ptr<Job> dropped;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (HoldsJobFor(left, right, view, picture, screen)) {
      if (job_->state != Job::State::kDone) {
        job_->finished = std::move(finished);
        return;
      }
      lock.unlock();
      finished();
      return;
    }
    // A missing file is the preparation's to report, so the job runs whatever the names.
    std::shared_ptr<Job> job = MakeJob(left, right, view, picture, screen, /*clear_comment=*/false);
    job->finished = std::move(finished);
    dropped = std::exchange(job_, std::move(job));
    if (!worker_.joinable()) worker_ = std::thread(&Prefetcher::Run, this);
  }
  Drop(dropped.get());
  wake_.notify_one();
}

void Prefetcher::Drop(Job* job) {
  if (job) job->dropped = true;
}

void Prefetcher::CancelUnlessFor(const std::string& left, const std::string& right) {
  std::shared_ptr<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (job_ && job_->left == left && job_->right == right) return;
    dropped = std::move(job_);
  }
  Drop(dropped.get());
}

void Prefetcher::Cancel() {
  std::shared_ptr<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped = std::move(job_);
  }
  Drop(dropped.get());
}

void Prefetcher::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return !busy_ && !(job_ && job_->state == Job::State::kQueued); });
}

bool Prefetcher::StillCurrent(const Job& job, const ViewState& view, const PictureState& picture,
                              ScreenSize screen) {
  return SameInputs(view, picture, job.view_before, job.picture_before) &&
         screen.width == job.screen.width && screen.height == job.screen.height &&
         IdentifyFile(job.left) == job.left_id && IdentifyFile(job.right) == job.right_id;
}

void Prefetcher::Merge(Job& job, ViewState& view, PictureState& picture, ImagePair& out) {
  out = std::move(job.result);
  const ViewState& v = job.view_after;
  const PictureState& p = job.picture_after;
  CopyIfWritten(view.zoom, v.zoom, kUnwrittenNumber);
  CopyIfWritten(view.fit, v.fit, kUnwrittenNumber);
  picture.comment = p.comment;  // read and written: it started equal to the live one
  CopyIfWritten(picture.parallax_x, p.parallax_x, kUnwrittenNumber);
  CopyIfWritten(picture.parallax_y, p.parallax_y, kUnwrittenNumber);
  CopyIfWritten(picture.left_name, p.left_name, kUnwrittenName);
  CopyIfWritten(picture.right_name, p.right_name, kUnwrittenName);
  CopyIfWritten(picture.source, p.source, kUnwrittenSource);
  picture.refused_width = picture.refused_height = 0;
  picture.load_failure = LoadFailure::kNone;
  picture.failed_name.clear();
  ++taken_;
}

bool Prefetcher::Take(const std::string& left, const std::string& right, ViewState& view,
                      PictureState& picture, ScreenSize screen, ImagePair& out) {
  std::shared_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    job = std::move(job_);  // gone either way
    if (!job) return false;
    // Not begun because the worker is still at a dropped job: preparing here is sooner.
    if (job->left != left || job->right != right || (job->state == Job::State::kQueued && busy_)) {
      Drop(job.get());
      return false;
    }
    job_ = job;  // for the worker to find it when it has not begun yet
    finished_.wait(lock, [&] { return job->state == Job::State::kDone; });
    job_.reset();
  }
  // A message shown while preparing is shown again when the caller prepares on the spot.
  if (!job->prepared || !job->messages.empty()) return false;
  if (!StillCurrent(*job, view, picture, screen)) return false;
  Merge(*job, view, picture, out);
  return true;
}

Prefetcher::Outcome Prefetcher::Collect(const std::string& left, const std::string& right,
                                        ViewState& view, PictureState& picture, ScreenSize screen,
                                        ImagePair& out, Shell& tell) {
  std::shared_ptr<Job> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!job_ || job_->left != left || job_->right != right || job_->state != Job::State::kDone)
      return Outcome::kMissing;
    job = std::move(job_);
  }
  if (!StillCurrent(*job, view, picture, screen)) return Outcome::kStale;
  for (const HeldMessage& m : job->messages) tell.MessageBox(m.text, m.caption, m.icon);
  if (!job->prepared) {
    const PictureState& p = job->picture_after;
    picture.refused_width = p.refused_width;
    picture.refused_height = p.refused_height;
    picture.load_failure = p.load_failure;
    picture.failed_name = p.failed_name;
    return Outcome::kFailed;
  }
  Merge(*job, view, picture, out);
  return Outcome::kTaken;
}

void Prefetcher::Run() {
  // The window's drawing shares the helper thread of the row splitting; preparing ahead is not
  // worth making it wait.
  SetParallelRowsOnThisThread(false);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || (job_ && job_->state == Job::State::kQueued); });
    if (quit_) return;
    std::shared_ptr<Job> job = job_;
    job->state = Job::State::kRunning;
    busy_ = true;
    lock.unlock();

    MessageKeeper shell;
    PrepareContext ctx{job->view_after, job->picture_after, job->screen, &shell};
    try {
      const ScopedDecodeCancel cancel(job->dropped);
      job->prepared = prepare_(ctx, job->left, job->right, job->result);
    } catch (...) {
      // Out of memory, most likely.
      job->prepared = false;
      job->result = ImagePair{};
      job->picture_after.load_failure = LoadFailure::kNoMemory;
      job->picture_after.failed_name = job->left;
    }
    job->messages = std::move(shell.messages);
    ++prepared_;

    lock.lock();
    job->state = Job::State::kDone;
    busy_ = false;
    finished_.notify_all();
    std::function<void()> finished = std::move(job->finished);
    // When the job was dropped meanwhile this is the last hold on its Images: let them go
    // outside the lock.
    lock.unlock();
    if (finished) finished();
    job.reset();
    lock.lock();
  }
}

}  // namespace tavora
