// The commands the window's side does itself: closing, full screen, help, dialogs, recent files,
// drops and the memory report; and the menus' check marks.
#include <cstdio>

#include "app/about_dialog.h"
#include "app/comment_dialog.h"
#include "app/help_launch.h"
#include "app/monitor_dialog.h"
#include "app/preferences_dialog.h"
#include "app/viewer.h"
#include "control/preferences.h"
#include "image/picture_type.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "slideshow/slide_list.h"

namespace tavora {

void Viewer::OpenHelpFile() {
  OpenManual(shell);
}

// Only the first two names count. A list name first wins over the count, so a list dropped with
// other files still opens as a list. The commands are only posted, so they run after this call
// with the names already set.
void Viewer::Drop(const std::vector<std::string>& files) {
  if (files.empty()) return;
  const std::string& first = files.front();
  nav->current_file = first;
  if (IsListFileName(first)) {
    shell.PostCommand(CommandId::kOpenList);
  } else if (files.size() == 1) {
    shell.PostCommand(CommandId::kOpenStereoFile);
  } else {
    // The name that sorts first, letters folded, is the left view.
    std::string a = files[0], b = files[1];
    // Example: "b.jpg" then "A.jpg" compares "A.jpg" lower with letters folded, so they swap and
    // "A.jpg" is the left view.
    if (CompareNoCase(b, a) < 0) std::swap(a, b);
    nav->left_file = a;
    nav->right_file = b;
    shell.PostCommand(CommandId::kOpenPair);
  }
}

// One entry per stored pair, in stored order; a pair with no left name gives an empty string, so
// positions still match the pairs.
std::vector<std::string> Viewer::RecentItems() const {
  std::vector<std::string> items;
  for (const RecentPair& pair : recent.pairs)
    items.push_back(pair.left.empty() ? std::string() : RecentItemText(pair));
  return items;
}

void Viewer::DeleteRecentFiles() {
  // Nothing is cleared unless the user answers Yes; the emptied list is then written to the store
  // at once.
  if (!shell.AskYesNo(StringText(2790), StringText(2689), MessageIcon::kWarning)) return;
  recent = RecentFiles();
  WriteRecentFiles(store, recent);
}

void Viewer::ShowAvailableMemory() {
  long available_kb = -1;
  // If /proc/meminfo cannot be opened or has no MemAvailable line, available_kb stays -1.
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %ld kB", &available_kb) == 1) break;
    std::fclose(f);
  }
  // A missing value shows as 0; 2097152 kB gives "2048 MByte".
  const long mbytes = available_kb < 0 ? 0 : available_kb / 1024;
  const std::string text = mbytes > 10000 ? "over 10000 MByte" : std::to_string(mbytes) + " MByte";
  shell.MessageBox(text, "Available memory", MessageIcon::kWarning);
}

// The transition, movie and music stop before the settings are written. An empty open folder is
// not written, leaving the stored one as it was.
void Viewer::Closing() {
  hub->EndTransition();
  if (movie) movie->Close();
  music.Close();
  SettingsBatch batch(store);
  if (!nav->open_folder().empty()) WriteOpenFolder(store, nav->open_folder());
  WriteMonitorSelection(store, monitor_selection);
}

bool Viewer::Checked(CommandId id) const {
  // Example: stereo_type 2 checks the method id two past the first.
  if (InRange(id, CommandId::kStereoMethodFirst, CommandId::kStereoMethodLast))
    return IndexIn(id, CommandId::kStereoMethodFirst) == view.stereo_type;
  switch (id) {
    case CommandId::kSwap:
      return view.swap == 1;
    case CommandId::kSlideShow:
      return view.slide_show_on == 1;
    case CommandId::kComment:
      return view.comment_on == 1;
    case CommandId::kHelpToggle:
      return view.help_on == 1;
    case CommandId::kFit:
      return view.fit == 1;
    case CommandId::kControlPanel:
      return view.control_panel_shown == 1;
    case CommandId::kDoubleWidth:
      return view.width_mode == kWidthDouble;
    case CommandId::kHalfWidth:
      return view.width_mode == kWidthHalf;
    case CommandId::kHighQuality:
      return view.high_quality == 1;
    default:
      return false;
  }
}

void Viewer::ConnectCommands() {
  // The hub refuses handlers for ids outside its delegated ranges, so every id connected here is
  // one of those.
  nav->ConnectTo(*hub);
  hub->Connect(CommandId::kExit, [this] { window->close(); });
  // This handler runs only when no go-to digits are pending; otherwise the hub's Enter jumps to a
  // picture instead.
  hub->Connect(CommandId::kFullScreenBySelection,
               [this] { ToggleFullScreen(CommandId::kFullScreenBySelection); });
  hub->Connect(CommandId::kFullScreenOwnMonitor,
               [this] { ToggleFullScreen(CommandId::kFullScreenOwnMonitor); });
  hub->Connect(CommandId::kMonitorPreferences, [this] { ChooseMonitors(); });
  hub->Connect(CommandId::kMakeSlideShowList, [this] {
    RunListBuilder(window.get(), &shell, store, list_builder, nav->open_folder());
  });
  hub->Connect(CommandId::kHelpFile, [this] { OpenHelpFile(); });
  hub->Connect(CommandId::kHelpWeb, [this] { OpenHelpPage(shell); });
  hub->Connect(CommandId::kAvailableMemory, [this] { ShowAvailableMemory(); });
  hub->Connect(CommandId::kPreferences,
               [this] { RunPreferencesDialog(window.get(), view, prefs, store); });
  hub->Connect(CommandId::kAbout, [this] { RunAboutDialog(window.get()); });
  hub->Connect(CommandId::kDeleteRecentFiles, [this] { DeleteRecentFiles(); });
  hub->Connect(CommandId::kAddJpegComment, [this] {
    // Only a JPEG-family still takes a comment; a nonzero result from the dialog reloads the pair.
    if (view.movie_shown == 0 && PictureTypeMatches(nav->left_file, kJpegFamily) == 1) {
      picture.left_name = nav->left_file;
      picture.right_name = nav->right_file;
      if (RunCommentDialog(window.get(), &shell, picture) != 0) hub->Dispatch(CommandId::kReload);
    }
  });
}

}  // namespace tavora
