// The "Full Screen Monitor Setting" dialog and the desktop's monitors as the program sees them.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>

#include "control/monitors.h"

class QLabel;
class QPushButton;

namespace tavora {

// The desktop's screens in their order; a single 1920 x 1080 monitor when the desktop reports
// none, so full screen always has somewhere to go.
MonitorTable EnumerateMonitors();

// The screen holding the widget, else the primary screen; all zero without any screen.
MonitorRect MonitorOfWidget(const QWidget* widget);

// The picture of the monitors; paints through the model into a back buffer and hands left clicks
// to it.
class MonitorMapView : public QWidget {
 public:
  MonitorMapView(MonitorDialogModel& model, QWidget* parent);
  QSize sizeHint() const override { return {617, 294}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MonitorDialogModel& model_;
  QImage buffer_;
};

class MonitorDialog : public QDialog {
 public:
  // Works on `selection` directly: OK keeps what was clicked, anything else puts it back.
  MonitorDialog(QWidget* parent, const MonitorTable& table, MonitorSelection& selection);

  // Everything that closes without OK (CANCEL, Escape, the window's close button) comes here.
  void reject() override;

  MonitorMapView* map() const { return map_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  const MonitorDialogModel& model() const { return model_; }

 protected:
  // Enter must not close the dialog: it is the key that switches full screen on, and a user
  // pressing it here would otherwise leave with a choice not yet made.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MonitorDialogModel model_;
  MonitorMapView* map_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// Shows the dialog modally; true when closed with OK (the selection is then the user's choice),
// false with the selection as it was.
bool RunMonitorDialog(QWidget* parent, const MonitorTable& table, MonitorSelection& selection);

}  // namespace tavora
