#include "control/viewer360.h"

namespace tavora {

namespace {
constexpr const char* kNoViewer = "This build of Tavora has no 360-degree viewer.";
}  // namespace

void NullViewer360::Show(const std::string& file, int mode, int swap) {
  (void)mode, (void)swap;
  shell_.MessageBox(kNoViewer, file, MessageIcon::kWarning);
}

void NullViewer360::AskAndShow() {
  shell_.MessageBox(kNoViewer, "360 viewer", MessageIcon::kWarning);
}

}  // namespace tavora
