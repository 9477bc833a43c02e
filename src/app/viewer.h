// The interactive program: the main window around the command hub, with the desktop's message
// boxes, timers and queued commands.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_hub.h"
#include "app/comment_dialog.h"
#include "app/dialogs.h"
#include "app/help_launch.h"
#include "app/list_builder_dialog.h"
#include "app/main_window.h"
#include "app/monitor_dialog.h"
#include "app/monitors.h"
#include "app/music.h"
#include "app/navigation.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "image/picture_loader.h"
#include "image/picture_type.h"
#include "platform/qt/qt_settings.h"
#include "platform/string_table.h"

namespace tavora {

inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The movie control panel as the window sees it: shown when a full screen leaves the window's
// own monitor free, and given every window title. Empty until movie playback provides it.
struct ControlPanelHooks {
  std::function<void()> show;
  std::function<void(std::string_view title)> set_title;
};

// The window side of the shell: message boxes, titles, timers and queued commands.
class WindowShell : public Shell {
 public:
  void Attach(MainWindow* window, CommandHub* hub, const ControlPanelHooks* panel) {
    window_ = window;
    hub_ = hub;
    panel_ = panel;
    clock_.start();
  }

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    QMessageBox box(IconOf(icon), Q(caption), Q(text), QMessageBox::Ok, window_);
    box.exec();
  }
  bool AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override {
    QMessageBox box(IconOf(icon), Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No, window_);
    return box.exec() == QMessageBox::Yes;
  }
  void SetWindowTitle(std::string_view title) override {
    if (window_) window_->setWindowTitle(Q(title));
    if (panel_ && panel_->set_title) panel_->set_title(title);
  }
  void StartTimer(int id, int period_ms) override {
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer) {
      timer = std::make_unique<QTimer>();
      QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
        if (hub_) hub_->OnTimer(id, clock_.elapsed());
      });
    }
    timer->start(std::max(period_ms, 1));
  }
  void KillTimer(int id) override {
    auto it = timers_.find(id);
    if (it != timers_.end() && it->second) it->second->stop();
  }
  void PostCommand(int id) override {
    if (!window_) return;
    QMetaObject::invokeMethod(
        window_, [this, id] { hub_->Dispatch(id); }, Qt::QueuedConnection);
  }
  void RequestRepaint() override {
    if (window_) window_->view()->update();
  }
  void SetCursorHidden(bool hidden) override {
    if (window_) window_->view()->setCursor(hidden ? Qt::BlankCursor : Qt::ArrowCursor);
  }

 private:
  static QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
      case MessageIcon::kInformation:
        return QMessageBox::Information;
      case MessageIcon::kWarning:
        return QMessageBox::Warning;
      case MessageIcon::kError:
        return QMessageBox::Critical;
      case MessageIcon::kQuestion:
        return QMessageBox::Question;
      case MessageIcon::kNone:
        break;
    }
    return QMessageBox::NoIcon;
  }

  MainWindow* window_ = nullptr;
  CommandHub* hub_ = nullptr;
  const ControlPanelHooks* panel_ = nullptr;
  QElapsedTimer clock_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
};

// Everything the running viewer keeps, in one place.
struct Viewer {
  explicit Viewer(const std::string& config_folder) : store(config_folder) {}
  ViewState view;
  PictureState picture;
  ImageSlots images;
  Presentation presentation;
  WindowShell shell;
  QtSettingsStore store;
  RecentFiles recent;
  StoredPreferences prefs;
  MonitorSelection monitor_selection{};
  MonitorRect full_screen_rect;
  QByteArray saved_geometry;  // the framed window's place before full screen
  ControlPanelHooks control_panel;
  std::unique_ptr<CommandHub> hub;
  std::unique_ptr<Navigator> nav;
  BackgroundMusic music;
  ListBuilderState list_builder;  // the builder's choices, kept while the program runs
  std::unique_ptr<MainWindow> window;

  // Pictures are prepared for the primary screen's size.
  static ScreenSize PrimaryScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1920, 1080);
    return ScreenSize{size.width(), size.height()};
  }

  // Full screen on the window's own monitor or over the monitors chosen in the monitor dialog.
  // Method 22 leaves the window as it is: the 3D output owns the screen there.
  void ToggleFullScreen(int command) {
    if (view.stereo_type == 22) return;
    if (view.full_screen) {
      LeaveFullScreen();
      return;
    }
    const FullScreenPlan plan =
        PlanFullScreen(command, EnumerateMonitors(), monitor_selection,
                       MonitorOfWidget(window.get()), view.control_panel_shown != 0);
    // The pictures fill other monitors: the panel stays at hand on the window's own.
    if (plan.show_control_panel) {
      view.control_panel_shown = 1;
      if (control_panel.show) control_panel.show();
    }
    full_screen_rect = plan.rect;
    saved_geometry = window->saveGeometry();
    window->menuBar()->hide();
    view.full_screen = 1;
    MoveToFullScreen();
  }

  // Puts the window onto the full-screen rectangle (again: opens and steps call it too). One
  // whole monitor is the desktop's own full screen; a span of several is a borderless window
  // over them.
  void MoveToFullScreen() {
    if (!view.full_screen) return;
    view.geometry_changed = 1;
    const MonitorRect& r = full_screen_rect;
    const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QScreen* whole = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->geometry() == rect) whole = screen;
    if (whole) {
      if (window->windowFlags() & Qt::FramelessWindowHint)
        window->setWindowFlag(Qt::FramelessWindowHint, false);
      if (window->windowHandle()) window->windowHandle()->setScreen(whole);
      if (!window->isFullScreen() || window->geometry() != rect) {
        window->setGeometry(rect);
        window->showFullScreen();
      }
    } else if (window->geometry() != rect || !(window->windowFlags() & Qt::FramelessWindowHint)) {
      window->setWindowFlag(Qt::FramelessWindowHint, true);
      window->setGeometry(rect);
      window->show();
    }
    hub->Redraw();
  }

  void LeaveFullScreen() {
    view.full_screen = 0;
    view.geometry_changed = 1;
    if (window->windowFlags() & Qt::FramelessWindowHint)
      window->setWindowFlag(Qt::FramelessWindowHint, false);
    window->showNormal();
    window->menuBar()->show();
    if (!saved_geometry.isEmpty()) window->restoreGeometry(saved_geometry);
    saved_geometry.clear();
    window->view()->setCursor(Qt::ArrowCursor);
    hub->Redraw();
  }

  // "Monitor Preferences...": the monitors as they are now; the choice applies at the next
  // full-screen switch and is stored when the window closes.
  void ChooseMonitors() { RunMonitorDialog(window.get(), EnumerateMonitors(), monitor_selection); }

  void OpenHelpFile() { OpenManual(shell); }

  // One file opens as a stereo file (or a list), two or more as a pair of the first two.
  void Drop(const std::vector<std::string>& files) {
    if (files.empty()) return;
    const std::string& first = files.front();
    nav->current_file = first;
    if (EqualNoCase(ExtensionOf(first), "txt")) {
      shell.PostCommand(4013);
    } else if (files.size() == 1) {
      shell.PostCommand(4003);
    } else {
      // The name that sorts first, letters folded, is the left view.
      std::string a = files[0], b = files[1];
      if (CompareNoCase(b, a) < 0) std::swap(a, b);
      nav->left_file = a;
      nav->right_file = b;
      shell.PostCommand(4005);
    }
  }

  std::vector<std::string> RecentItems() const {
    std::vector<std::string> items;
    for (const RecentPair& pair : recent.pairs)
      items.push_back(pair.left.empty() ? std::string() : RecentItemText(pair));
    return items;
  }

  void DeleteRecentFiles() {
    if (!shell.AskYesNo(StringText(2790), StringText(2689), MessageIcon::kWarning)) return;
    recent = RecentFiles();
    WriteRecentFiles(store, recent);
  }

  // The memory the system says is available, in the program's own words.
  void ShowAvailableMemory() {
    long available_kb = -1;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %ld kB", &available_kb) == 1) break;
      std::fclose(f);
    }
    const long mbytes = available_kb < 0 ? 0 : available_kb / 1024;
    const std::string text =
        mbytes > 10000 ? "over 10000 MByte" : std::to_string(mbytes) + " MByte";
    shell.MessageBox(text, "Available memory", MessageIcon::kWarning);
  }

  // What is kept at exit: the folder last opened from and the monitors chosen for full screen.
  void Closing() {
    hub->EndTransition();
    music.Close();
    if (!nav->open_folder().empty()) WriteOpenFolder(store, nav->open_folder());
    WriteMonitorSelection(store, monitor_selection);
  }

  bool Checked(int id) const {
    if (id >= 1000 && id <= 1027) return id - 1000 == view.stereo_type;
    switch (id) {
      case 3005:
        return view.swap == 1;
      case 4009:
        return view.slide_show_on == 1;
      case 4032:
        return view.comment_on == 1;
      case 4034:
        return view.help_on == 1;
      case 4016:
        return view.fit == 1;
      case 4037:
        return view.control_panel_shown == 1;
      case 4042:
        return view.width_mode == 5;
      case 4045:
        return view.width_mode == 6;
      case 4047:
        return view.high_quality == 1;
      default:
        return false;
    }
  }

  void ConnectCommands() {
    nav->ConnectTo(*hub);
    hub->Connect(4006, [this] { window->close(); });
    hub->Connect(4010, [this] { ToggleFullScreen(kFullScreenBySelection); });
    hub->Connect(2160, [this] { ToggleFullScreen(kFullScreenOwnMonitor); });
    hub->Connect(2159, [this] { ChooseMonitors(); });
    hub->Connect(2158, [this] {
      RunListBuilder(window.get(), &shell, store, list_builder, nav->open_folder());
    });
    hub->Connect(3304, [this] { OpenHelpFile(); });
    hub->Connect(2125, [this] { OpenHelpPage(shell); });
    hub->Connect(1051, [this] { ShowAvailableMemory(); });
    hub->Connect(4011, [this] { RunPreferencesDialog(window.get(), view, prefs, store); });
    hub->Connect(2040, [this] { RunAboutDialog(window.get()); });
    hub->Connect(2149, [this] { DeleteRecentFiles(); });
    hub->Connect(4039, [this] {
      if (view.movie_shown == 0 && PictureTypeMatches(nav->left_file, kJpegFamily) == 1) {
        picture.left_name = nav->left_file;
        picture.right_name = nav->right_file;
        if (RunCommentDialog(window.get(), &shell, picture) != 0) hub->Dispatch(4029);
      }
    });
  }
};

// Builds the session for a start-up plan: settings read from the store in `config_folder` (empty:
// the user's XDG config folder), the hub, the window and the connected commands. Not shown yet.
std::unique_ptr<Viewer> CreateViewer(const StartupPlan& plan, const std::string& config_folder);

// Shows the window and posts the start-up commands.
void StartViewer(Viewer& viewer, const StartupOpen& open);

// Runs the viewer until its window closes; the exit status of the program.
int RunViewer(int argc, char** argv);

}  // namespace tavora
