// The 360 viewer of the program: the page exported into the private folder and shown in our own
// full-screen web view, or in the user's default web browser; the file dialog with the viewer's
// options.
#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "control/command_id.h"
#include "control/viewer360.h"
#include "platform/settings.h"
#include "platform/shell.h"

class QWidget;

namespace tavora {

class Viewer360Dialog;
enum class Viewer360Key;

// What the viewer needs of the main window.
struct Viewer360Window {
  QWidget* owner = nullptr;
  std::function<void(CommandId)> post_command;
  std::function<bool()> full_screen;
  std::function<void()> enter_full_screen, leave_full_screen;
  // Clears the main window to black while the viewer covers it.
  std::function<void()> clear;
};

class HostedViewer360 final : public Viewer360 {
 public:
  HostedViewer360(Viewer360Window window, SettingsStore& store, Shell& shell);
  ~HostedViewer360() override;

  void Show(const std::string& file, int mode, int swap) override;
  std::vector<std::string> Ask(const std::string& start_folder) override;
  void Close() override;

  // The viewer's window once made (for tests).
  Viewer360Dialog* dialog() const;
  bool default_browser() const { return default_browser_; }
  void set_default_browser(bool on) { default_browser_ = on; }

 private:
  void KeyPressed(Viewer360Key key);

  Viewer360Window window_;
  SettingsStore& store_;
  Shell& shell_;
  // Owned by the main window when there is one; whoever goes first takes it along.
  QPointer<Viewer360Dialog> dialog_;
  bool default_browser_ = false;   // for this run only
  bool made_full_screen_ = false;  // the viewer switched the main window to full screen
};

}  // namespace tavora
