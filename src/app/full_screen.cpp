// Full screen over one monitor or a span of several, and back to the framed window.
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "app/monitor_dialog.h"
#include "app/viewer.h"
#include "stereo/stereo_method.h"

namespace tavora {

// Falls back to 1920x1080 when the toolkit reports no primary screen.
ScreenSize Viewer::PrimaryScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->size() : QSize(1920, 1080);
  return ScreenSize{size.width(), size.height()};
}

void Viewer::ToggleFullScreen(CommandId command) {
  // The stereo output owns its screen: the switch closes it and leaves the window as it is.
  if (IsFrameSequential(view.stereo_type)) {
    if (stereo_output) stereo_output->Close();
    return;
  }
  if (view.full_screen) {
    LeaveFullScreen();
    return;
  }
  // Reached only when not already full screen. The plan picks the rectangle from the command, the
  // monitors present, the monitor selection and the monitor the window is on.
  const FullScreenPlan plan =
      PlanFullScreen(command, EnumerateMonitors(), monitor_selection, MonitorOfWidget(window.get()),
                     view.control_panel_shown != 0);
  // The pictures fill other monitors: the panel stays at hand on the window's own.
  if (plan.show_control_panel) {
    view.control_panel_shown = 1;
    if (control_panel.show) control_panel.show();
  }
  // The command, the rectangle and the framed geometry are saved, and view.full_screen is set,
  // before MoveToFullScreen runs. That method does nothing while the flag is 0, and it reuses the
  // saved command and rectangle.
  full_screen_command = command;
  full_screen_rect = plan.rect;
  saved_geometry = window->saveGeometry();
  window->menuBar()->hide();
  view.full_screen = 1;
  MoveToFullScreen();
}

void Viewer::MoveToFullScreen() {
  if (!view.full_screen) return;
  // Recomputed on every call from the monitors as they are now, with the last rectangle passed in.
  full_screen_rect = CurrentFullScreenRect(full_screen_command, EnumerateMonitors(),
                                           monitor_selection, full_screen_rect);
  view.geometry_changed = 1;
  const MonitorRect& r = full_screen_rect;
  // Right and bottom are exclusive: left 1920 and right 3840 give a width of 1920.
  const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  QScreen* whole = nullptr;
  // A rectangle equal to one screen's geometry uses the toolkit's full-screen state on that
  // screen. A span over several screens gets a frameless window of that size instead.
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry() == rect) whole = screen;
  if (whole) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
      window->setWindowFlag(Qt::FramelessWindowHint, false);
    if (window->windowHandle()) window->windowHandle()->setScreen(whole);
    // Geometry and full-screen state are set only when they differ, so an already correct window
    // is not shown again.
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

void Viewer::LeaveFullScreen() {
  view.full_screen = 0;
  view.geometry_changed = 1;
  if (window->windowFlags() & Qt::FramelessWindowHint)
    window->setWindowFlag(Qt::FramelessWindowHint, false);
  window->showNormal();
  window->menuBar()->show();
  // Geometry is restored after showNormal, and the saved copy is cleared, so a later leave with no
  // new save leaves the window where it is.
  if (!saved_geometry.isEmpty()) window->restoreGeometry(saved_geometry);
  saved_geometry.clear();
  shell.SetCursorHidden(false);
  hub->Redraw();
}

void Viewer::ChooseMonitors() {
  RunMonitorDialog(window.get(), EnumerateMonitors(), monitor_selection);
}

}  // namespace tavora
