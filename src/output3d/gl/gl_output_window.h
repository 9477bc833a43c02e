// The shutter-glasses output window on Qt: a plain OpenGL window whose keys, wheel, buttons,
// repaints and closing go to the run as StereoWindowEvents.
#pragma once

#include <QWindow>
#include <optional>

#include "output3d/output_keys.h"
#include "output3d/stereo_driver.h"

namespace tavora {

inline constexpr char kOutputWindowTitle[] = "Lumet 3D Vision";

// The output key of a Qt key code (the keypad's digits carry the same codes as the main ones);
// nothing for keys the output does not use.
std::optional<OutputKey> OutputKeyOfQtKey(int qt_key);

class GlOutputWindow : public QWindow {
 public:
  explicit GlOutputWindow(StereoWindowEvents& events);

  // Inside the close event: whoever owns the window must not delete it there and then.
  bool in_close() const { return in_close_; }
  bool closing_reported() const { return closing_reported_; }

 protected:
  bool event(QEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void SendKey(const QKeyEvent& event, bool down);

  StereoWindowEvents& events_;
  bool closing_reported_ = false;
  bool in_close_ = false;
};

}  // namespace tavora
