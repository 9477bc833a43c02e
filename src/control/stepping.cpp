// Stepping to the next or previous picture of the folder or pair folders, with the next one
// prepared in the background, and showing the current one again.
#include <utility>

#include "control/navigator.h"
#include "image/picture_type.h"
#include "platform/paths.h"

namespace tavora {
namespace {

int Wrap(int index, int count) {
  if (count <= 0) return 0;
  index %= count;
  return index < 0 ? index + count : index;
}

}  // namespace

Navigator::StepPlan Navigator::PlanStep(bool forward) const {
  StepPlan plan;
  const int count = int(pictures_.size());
  const int right_count = int(right_pictures_.size());
  int index = hub_.sequence().index;
  if (forward) {
    if (index + 1 >= count && repeat == 0) {
      plan.exit = true;
      return plan;
    }
    index = Wrap(index + 1, count);
    plan.right_index = Wrap(right_index_ + 1, right_count);
  } else {
    index = Wrap(index - 1, count);
    plan.right_index = Wrap(right_index_ - 1, right_count);
  }

  if (mode_ == NavigationMode::kSingle) {
    plan.left = open_folder_ + pictures_[size_t(index)];
  } else if (left_folder_ != right_folder_ && !right_folder_.empty()) {
    if (right_count > 0) {
      plan.left = open_folder_ + pictures_[size_t(index)];
      plan.right = right_folder_ + right_pictures_[size_t(plan.right_index)];
      plan.right_from_folder = true;
    }
  } else if (forward) {
    plan.left = open_folder_ + pictures_[size_t(index)];
    index = Wrap(index + 1, count);
    plan.right = open_folder_ + pictures_[size_t(index)];
  } else {
    // Back one more, so the earlier file of the pair is on the left and the index again rests
    // on the second file.
    index = Wrap(index - 1, count);
    plan.right = open_folder_ + pictures_[size_t(index)];
    plan.left = open_folder_ + pictures_[size_t(Wrap(index - 1, count))];
  }
  plan.index = index;
  return plan;
}

namespace {

// Only still pictures are prepared ahead: a movie goes to the player, and a still beside a
// movie shows nothing.
bool PrefetchableNames(const std::string& left, const std::string& right) {
  if (right.empty())
    return PictureTypeMatches(left, kStillPictures) == 1 ||
           PictureTypeMatches(left, kMultiPicture) == 1;
  return PictureTypeMatches(left, kStillPictures) == 1 &&
         PictureTypeMatches(right, kStillPictures) == 1;
}

}  // namespace

void Navigator::PrefetchNext() {
  // Started on the window's next turn, once it has drawn what it now shows: preparing ahead on
  // the second core meanwhile would slow the drawing the user is waiting for.
  // A load begun by then has moved on from this picture: its own end asks again.
  if (loading_in_background()) {
    services_.post_to_window([this, alive = std::weak_ptr<int>(alive_), generation = generation_] {
      if (alive.lock() && !pending_ && generation == generation_) PrefetchNextNow();
    });
    return;
  }
  PrefetchNextNow();
}

void Navigator::PrefetchNextNow() {
  if (!prefetch_on_ || list_mode_ || mode_ == NavigationMode::kNone || pictures_.empty()) return;
  const StepPlan plan = PlanStep(true);
  if (plan.exit || plan.left.empty() || !PrefetchableNames(plan.left, plan.right)) {
    prefetcher_.Cancel();
    return;
  }
  prefetcher_.Start(plan.left, plan.right, view_, picture_, Screen());
}

void Navigator::PrepareAhead(const std::string& left, const std::string& right) {
  if (!loading_in_background() || left.empty()) return;
  const std::string l = AbsolutePath(left), r = right.empty() ? right : AbsolutePath(right);
  if (PrefetchableNames(l, r)) prefetcher_.Start(l, r, view_, picture_, Screen());
}

bool Navigator::TakePrefetched(const std::string& left, const std::string& right) {
  // Loading in the background, a step takes over the job prepared for it by itself.
  if (loading_in_background() || !prefetch_on_ || !PrefetchableNames(left, right)) return false;
  return prefetcher_.Take(left, right, view_, picture_, Screen(), slots_.next);
}

void Navigator::Step(bool forward) {
  const int count = int(pictures_.size());
  if (list_mode_ ? list_count_ == 0 : (mode_ == NavigationMode::kNone || count == 0)) return;
  hub_.AbandonTransition();
  ClearForLoad(false);

  if (list_mode_) {
    int& at = hub_.sequence().index;
    if (forward && at + 1 >= list_count_ && repeat == 0) {
      shell_.PostCommand(CommandId::kExit);
      return;
    }
    at = Wrap(forward ? at + 1 : at - 1, list_count_);
    ShowListEntry(false, forward);
    return;
  }
  const StepPlan plan = PlanStep(forward);
  if (plan.exit) {
    shell_.PostCommand(CommandId::kExit);
    return;
  }
  // Only a forward step was prepared for; going back, the job is of no use.
  if (!forward) prefetcher_.Cancel();
  hub_.sequence().index = plan.index;
  right_index_ = plan.right_index;
  const int index = plan.index;
  if (in_360_ && mode_ == NavigationMode::kSingle) {
    prefetcher_.Cancel();
    Show360InFolder(plan.left);
    return;
  }
  if (mode_ != NavigationMode::kSingle) {
    if (plan.left.empty()) return;
    if (plan.right_from_folder) {
      if (!IsRegularFile(plan.right)) return;
      right_from_folder_ = true;
    }
  }

  const Then then = [this, plan, forward, index, count](Loaded loaded) {
    if (loaded == Loaded::kUnshown) PassUnshown(forward, count);
    if (!Showing(loaded)) return;
    std::string title;
    if (mode_ == NavigationMode::kSingle) {
      current_file = left_file = plan.left;
      right_file.clear();
      title = CommandHub::SingleTitle(plan.left, index, count);
    } else {
      left_file = plan.left;
      right_file = plan.right;
      title = CommandHub::PairTitle(plan.left, plan.right, index, count, loaded != Loaded::kMixed);
    }
    hub_.SetTitle(std::move(title));
    if (loaded == Loaded::kPicture) {
      hub_.ShowNextPictures(forward);
      PrefetchNext();
    }
  };
  if (forward && TakePrefetched(plan.left, plan.right)) {
    then(Loaded::kPicture);
  } else if (mode_ == NavigationMode::kSingle) {
    LoadSingle(plan.left, then);
  } else {
    LoadPair(plan.left, plan.right, then);
  }
}

// The shown names again. Taking them from the list position instead could show another file:
// a pair in one folder that is not consecutive, or a file the chosen filter left out of the list.
void Navigator::Reload() {
  // While a picture is still being prepared, it is what is prepared again, from the state as it
  // is now.
  if (pending_) {
    StartPending();
    return;
  }
  if (list_mode_) {
    if (list_count_ == 0) return;
    hub_.EndTransition();
    ClearForLoad(false);
    ShowListEntry(true, false);
    return;
  }
  if (mode_ == NavigationMode::kNone || left_file.empty()) return;
  hub_.EndTransition();
  prefetcher_.Cancel();
  ClearForLoad(false);
  const int count = int(pictures_.size());
  const std::string left = left_file, right = right_file;
  const Then then = [this, left, right, count](Loaded loaded) {
    if (loaded == Loaded::kUnshown) TellUnshown();
    if (!Showing(loaded)) return;
    hub_.SetTitle(right.empty() ? CommandHub::SingleTitle(left, index(), count)
                                : CommandHub::PairTitle(left, right, index(), count,
                                                        loaded != Loaded::kMixed));
    if (loaded == Loaded::kPicture) {
      ShowNextNow();
      // A reload follows changed settings, which a job started earlier no longer matches.
      PrefetchNext();
    }
  };
  if (right.empty()) {
    LoadSingle(left, then);
  } else {
    LoadPair(left, right, then);
  }
}

}  // namespace tavora
