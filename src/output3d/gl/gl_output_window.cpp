/*
 * Adapts a Qt OpenGL window to the run's StereoWindowEvents. Update requests and exposures become
 * Frame, mapped key presses and releases become Key, vertical wheel turns become Wheel, left and
 * right presses become ButtonDown, and the first close becomes Closing. Keys outside the output's
 * set are dropped here and never reach the run. The close handling keeps closing_reported_ and
 * in_close_, which let the owner tell whether the window may be deleted on the spot.
 */
#include "output3d/gl/gl_output_window.h"

#include <QCursor>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <utility>

namespace tavora {

// Digits map by offset: Qt::Key_7 gives kDigit0 plus 7, so OutputKey's ten digits must stay
// consecutive in that enum.
std::optional<OutputKey> OutputKeyOfQtKey(int qt_key) {
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
    return OutputKey(int(OutputKey::kDigit0) + (qt_key - Qt::Key_0));
  // A linear search over a short table; Return and Enter both give kEnter.
  static constexpr std::pair<int, OutputKey> kKeys[] = {
      {Qt::Key_Backspace, OutputKey::kBackspace},
      {Qt::Key_Space, OutputKey::kSpace},
      {Qt::Key_Return, OutputKey::kEnter},
      {Qt::Key_Enter, OutputKey::kEnter},
      {Qt::Key_Escape, OutputKey::kEscape},
      {Qt::Key_PageUp, OutputKey::kPageUp},
      {Qt::Key_PageDown, OutputKey::kPageDown},
      {Qt::Key_Home, OutputKey::kHome},
      {Qt::Key_Up, OutputKey::kUp},
      {Qt::Key_Left, OutputKey::kLeft},
      {Qt::Key_Right, OutputKey::kRight},
      {Qt::Key_Down, OutputKey::kDown},
      {Qt::Key_A, OutputKey::kA},
      {Qt::Key_F, OutputKey::kF},
      {Qt::Key_H, OutputKey::kH},
      {Qt::Key_F1, OutputKey::kF1},
      {Qt::Key_J, OutputKey::kJ},
      {Qt::Key_W, OutputKey::kW},
      {Qt::Key_M, OutputKey::kM},
      {Qt::Key_T, OutputKey::kT},
      {Qt::Key_X, OutputKey::kX},
      {Qt::Key_F2, OutputKey::kF2},
      {Qt::Key_F3, OutputKey::kF3},
  };
  for (const auto& [code, key] : kKeys)
    if (code == qt_key) return key;
  return std::nullopt;
}

GlOutputWindow::GlOutputWindow(StereoWindowEvents& events) : events_(events) {
  setSurfaceType(QSurface::OpenGLSurface);
  setTitle(QString::fromLatin1(kOutputWindowTitle));
  setCursor(QCursor(Qt::ArrowCursor));
}

bool GlOutputWindow::event(QEvent* event) {
  switch (event->type()) {
    // Requested through requestUpdate; returning true ends the event here without QWindow::event.
    case QEvent::UpdateRequest:
      events_.Frame();
      return true;
    case QEvent::Close: {
      // The run hears of the closing once, whoever closes the window and however often; then
      // QWindow takes the native window down.
      if (!closing_reported_) {
        closing_reported_ = true;
        in_close_ = true;
        // QPointer goes null if the Closing handler deletes the window; then no member may be
        // touched, so the event returns at once.
        QPointer<GlOutputWindow> alive(this);
        events_.Closing();
        if (!alive) return true;
        // in_close_ is true only while Closing runs, which is what DropWindow checks to defer
        // deletion.
        in_close_ = false;
      }
      // Later close events skip Closing but are still accepted and passed on, so the window closes
      // each time.
      event->accept();
      return QWindow::event(event);
    }
    default:
      return QWindow::event(event);
  }
}

void GlOutputWindow::exposeEvent(QExposeEvent*) {
  // A hide also raises an expose event; only a visible window asks for a frame.
  if (isExposed()) events_.Frame();
}

void GlOutputWindow::SendKey(const QKeyEvent& event, bool down) {
  const std::optional<OutputKey> key = OutputKeyOfQtKey(event.key());
  if (!key) return;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Only Shift and Control are passed on; other modifiers are ignored.
  events_.Key(OutputKeyEvent{*key, down, modifiers.testFlag(Qt::ShiftModifier),
                             modifiers.testFlag(Qt::ControlModifier)});
}

void GlOutputWindow::keyPressEvent(QKeyEvent* event) {
  SendKey(*event, true);
}

void GlOutputWindow::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats its presses only; it is released once.
  if (!event->isAutoRepeat()) SendKey(*event, false);
}

void GlOutputWindow::wheelEvent(QWheelEvent* event) {
  // A sideways turn is no zoom.
  const int delta = event->angleDelta().y();
  // A turn that is purely horizontal has a zero y delta and sends nothing.
  if (delta != 0) events_.Wheel(delta);
}

void GlOutputWindow::mousePressEvent(QMouseEvent* event) {
  // Other buttons, and all releases, are ignored.
  if (event->button() == Qt::LeftButton) events_.ButtonDown(OutputButton::kLeft);
  if (event->button() == Qt::RightButton) events_.ButtonDown(OutputButton::kRight);
}

}  // namespace tavora
