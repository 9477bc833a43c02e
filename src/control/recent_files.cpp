// The recent-files list: reopening a remembered file or pair, and keeping the list up to date.
#include <algorithm>

#include "control/navigator.h"

namespace tavora {

void Navigator::OpenRecent(int k) {
  if (k < 0 || k >= RecentFiles::kPairs) return;
  const RecentPair pair = recent_.pairs[size_t(k)];
  if (pair.left.empty()) return;
  hub_.StopSlideShow();
  from_recent_ = true;
  recent_kind_ = pair.kind % 100;
  if (pair.right.empty()) {
    current_file = pair.left;
    OpenStereoFile();
  } else {
    left_file = pair.left;
    right_file = pair.right;
    OpenPair();
  }
  from_recent_ = false;  // also when the open ended early
}

void Navigator::UpdateRecent(const std::string& left, const std::string& right) {
  if (from_recent_) {
    from_recent_ = false;
    return;
  }
  if (left == recent_.pairs[0].left) return;
  for (RecentPair& pair : recent_.pairs) {
    if (pair.left == left && pair.right == right) {
      pair.kind = recent_kind_;
      WriteRecentKinds(store_, recent_);
      return;
    }
  }
  std::move_backward(recent_.pairs.begin(), recent_.pairs.end() - 1, recent_.pairs.end());
  recent_.pairs[0] = RecentPair{left, right, recent_kind_};
  WriteRecentFiles(store_, recent_);
}

}  // namespace tavora
