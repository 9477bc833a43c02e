/*
 * Every viewer request only brings up a warning that this build has no 360-degree viewer; Ask then
 * returns no files.
 */
#include "control/viewer360.h"

namespace tavora {

namespace {
constexpr const char* kNoViewer = "This build of Tavora has no 360-degree viewer.";
}  // namespace

void NullViewer360::Show(const std::string& file, int mode, int swap) {
  (void)mode, (void)swap;
  // The file name serves as the box's title.
  shell_.MessageBox(kNoViewer, file, MessageIcon::kWarning);
}

std::vector<std::string> NullViewer360::Ask(const std::string& start_folder) {
  (void)start_folder;
  shell_.MessageBox(kNoViewer, "360 viewer", MessageIcon::kWarning);
  return {};
}

}  // namespace tavora
