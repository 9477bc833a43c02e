// The window side of the shell: message boxes, titles, timers and queued commands.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "app/main_window.h"
#include "control/command_hub.h"
#include "platform/shell.h"

namespace tavora {

// The movie control panel as the window sees it: shown when a full screen leaves the window's
// own monitor free, and given every window title. Empty while the program has no panel.
struct ControlPanelHooks {
  std::function<void()> show;
  std::function<void(std::string_view title)> set_title;
};

class WindowShell : public Shell {
 public:
  void Attach(MainWindow* window, CommandHub* hub, const ControlPanelHooks* panel);

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
  bool AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override;
  // An empty title would leave the desktop to show the program file's name: the program's own
  // name stands in.
  void SetWindowTitle(std::string_view title) override;
  void StartTimer(int id, int period_ms) override;
  void KillTimer(int id) override;
  void PostCommand(CommandId id) override;
  void RequestRepaint() override;
  void SetCursorHidden(bool hidden) override;
  // A load that takes more than a moment shows the busy pointer (the window keeps answering).
  void ShowBusy(bool busy) override;
  // True while a dialog or message box of the program waits for the user.
  bool ModalShown() const override;

 private:
  MainWindow* window_ = nullptr;
  CommandHub* hub_ = nullptr;
  const ControlPanelHooks* panel_ = nullptr;
  QElapsedTimer clock_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
  std::unique_ptr<QTimer> busy_delay_;
  bool cursor_hidden_ = false;
  bool busy_shown_ = false;
  void UpdateCursor();
};

}  // namespace tavora
