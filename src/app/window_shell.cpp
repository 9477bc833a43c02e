/*
 * Carries out the shell's requests on Qt: message boxes over the main window, titles for the
 * window and the panel, timers keyed by id, queued commands and the pointer. Attach links the
 * window, hub and panel hooks and starts the clock whose elapsed milliseconds each timer passes to
 * the hub's OnTimer. Before Attach, posted commands are dropped and timers call nothing. The
 * pointer follows two flags, and hidden wins over busy.
 */
#include "app/window_shell.h"

#include <QApplication>
#include <algorithm>

#include "app/qt_text_util.h"

namespace tavora {

namespace {

// kNone, or any value outside the cases, gives no icon.
QMessageBox::Icon IconOf(MessageIcon icon) {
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

}  // namespace

void WindowShell::Attach(MainWindow* window, CommandHub* hub, const ControlPanelHooks* panel) {
  window_ = window;
  hub_ = hub;
  panel_ = panel;
  clock_.start();
}

void WindowShell::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
  QMessageBox box(IconOf(icon), Q(caption), Q(text), QMessageBox::Ok, window_);
  box.exec();
}

bool WindowShell::AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon) {
  QMessageBox box(IconOf(icon), Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No, window_);
  // Every way of closing the box other than Yes returns false.
  return box.exec() == QMessageBox::Yes;
}

void WindowShell::SetWindowTitle(std::string_view title) {
  const std::string_view shown = title.empty() ? std::string_view("Tavora") : title;
  if (window_) window_->setWindowTitle(Q(shown));
  if (panel_ && panel_->set_title) panel_->set_title(shown);
}

// Each id keeps one timer, made on first use and restarted with the new period on later calls; a
// period of 0 or less becomes 1 ms.
void WindowShell::StartTimer(int id, int period_ms) {
  std::unique_ptr<QTimer>& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
      if (hub_) hub_->OnTimer(id, clock_.elapsed());
    });
  }
  timer->start(std::max(period_ms, 1));
}

// An unknown id is ignored; the timer is stopped but kept for a later start.
void WindowShell::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second) it->second->stop();
}

// The hub runs the command from the event loop, after the caller has returned.
void WindowShell::PostCommand(CommandId id) {
  if (!window_) return;
  QMetaObject::invokeMethod(
      window_, [this, id] { hub_->Dispatch(id); }, Qt::QueuedConnection);
}

void WindowShell::RequestRepaint() {
  if (window_) window_->view()->update();
}

void WindowShell::SetCursorHidden(bool hidden) {
  cursor_hidden_ = hidden;
  UpdateCursor();
}

void WindowShell::UpdateCursor() {
  if (!window_) return;
  // A hidden pointer (full screen) stays hidden: a slide show is not interrupted by it.
  window_->view()->setCursor(cursor_hidden_ ? Qt::BlankCursor
                             : busy_shown_  ? Qt::BusyCursor
                                            : Qt::ArrowCursor);
}

// Example: a 200 ms load ends before the 300 ms delay fires, so the pointer never changes; a 500
// ms load shows busy from 300 ms until ShowBusy(false).
void WindowShell::ShowBusy(bool busy) {
  constexpr int kMomentMs = 300;  // quicker loads do not flicker the pointer
  if (!busy_delay_) {
    busy_delay_ = std::make_unique<QTimer>();
    busy_delay_->setSingleShot(true);
    QObject::connect(busy_delay_.get(), &QTimer::timeout, [this] {
      busy_shown_ = true;
      UpdateCursor();
    });
  }
  if (busy) {
    if (!busy_delay_->isActive() && !busy_shown_) busy_delay_->start(kMomentMs);
    return;
  }
  busy_delay_->stop();
  if (!busy_shown_) return;
  busy_shown_ = false;
  UpdateCursor();
}

bool WindowShell::ModalShown() const {
  return QApplication::activeModalWidget() != nullptr;
}

}  // namespace tavora
