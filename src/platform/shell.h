// What the picture logic asks of the desktop: telling and asking the user, and the window services
// the command hub drives (titles, timers, queued commands, repaints, the cursor). The window's
// implementation does them; tests record them. The window services do nothing by default, so a
// shell that only shows messages stays valid.
#pragma once

#include <string>
#include <string_view>

namespace tavora {

// The commands of the program (control/command_id.h); the shell only queues them.
enum class CommandId : int;

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };

class Shell {
 public:
  virtual ~Shell() = default;
  virtual void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) = 0;

  // A Yes/No question; true for Yes. No window, no answer: No.
  virtual bool AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon) {
    (void)text, (void)caption, (void)icon;
    return false;
  }
  // The same title on the main window and, once it exists, on the movie control panel.
  virtual void SetWindowTitle(std::string_view title) { (void)title; }
  // A repeating timer of the main window; starting a running id restarts it with the new period.
  virtual void StartTimer(int id, int period_ms) { (void)id, (void)period_ms; }
  virtual void KillTimer(int id) { (void)id; }
  // Queues a command to the main window; it runs after the current one has returned.
  virtual void PostCommand(CommandId id) { (void)id; }
  // Asks for the client area to be painted again.
  virtual void RequestRepaint() {}
  // The pointer over the client area: hidden (full screen) or the arrow.
  virtual void SetCursorHidden(bool hidden) { (void)hidden; }
  // A picture is being prepared in the background (true) or is done (false): the window may
  // show that it is busy while it goes on answering.
  virtual void ShowBusy(bool busy) { (void)busy; }
  // True while a modal dialog or message box waits for the user; timed steps hold off meanwhile.
  virtual bool ModalShown() const { return false; }
};

// Tells the user through the shell, when there is one.
inline void ShowMessage(Shell* shell, std::string_view text, std::string_view caption,
                        MessageIcon icon) {
  if (shell) shell->MessageBox(text, caption, icon);
}

}  // namespace tavora
