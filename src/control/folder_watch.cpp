// The folder watch: a camera writing multi-picture files into the open folder.
#include <algorithm>

#include "control/folder_scan.h"
#include "control/navigator.h"
#include "image/picture_type.h"
#include "platform/string_table.h"

namespace tavora {

void Navigator::ToggleFolderWatch() {
  view_.eyefi_mode = view_.eyefi_mode ? 0 : 1;
  hub_.SetTitle(hub_.current_title());
  if (view_.eyefi_mode) {
    shell_.SetWindowTitle("Eye Fi Mode");
    shell_.StartTimer(kTimerEyeFi, 300);
  } else {
    shell_.KillTimer(kTimerEyeFi);
  }
}

// A camera writing into the folder: a change in the number of its multi-picture files brings
// the first new one on screen.
void Navigator::WatchTick() {
  if (!view_.eyefi_mode || open_folder_.empty()) return;
  const int found = CountFolder(open_folder_, kMultiPicture);
  // The list may also hold movies (scanned after a multi-picture file); only its multi-picture
  // files compare with what the camera writes.
  const int listed =
      int(std::count_if(pictures_.begin(), pictures_.end(), [](const std::string& n) {
        return PictureTypeMatches(n, kMultiPicture) == 1;
      }));
  if (found != listed) {
    const std::vector<std::string> old = pictures_;
    FolderScan scan = ScanFolder(open_folder_, kMultiPicture);
    int fresh = -1;
    for (size_t i = 0; i < scan.names.size() && fresh < 0; ++i)
      if (std::find(old.begin(), old.end(), scan.names[i]) == old.end()) fresh = int(i);
    if (fresh >= 0)
      scan.index = fresh;
    else
      scan.index = std::min(index(), std::max(int(scan.names.size()) - 1, 0));
    SetPictures(std::move(scan));
    if (fresh >= 0) {
      current_file = open_folder_ + pictures_[size_t(fresh)];
      shell_.PostCommand(CommandId::kOpenStereoFile);
    }
  }
  const std::string shown =
      pictures_.empty() ? std::string() : open_folder_ + pictures_[size_t(index())];
  shell_.SetWindowTitle(
      StringFormat<2569>(shown, index() + 1, int(pictures_.size()), "(Eye-Fi Mode)"));
}

}  // namespace tavora
