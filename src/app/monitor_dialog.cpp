/*
 * Reads the desktop's screens through QGuiApplication and runs the monitor choice dialog around a
 * MonitorDialogModel. The dialog owns the model and lends it by reference to MonitorMapView. The
 * view lays the model out at each resize, paints it into an RGB32 back buffer wrapped as a
 * Surface, and passes left clicks on with the Shift state. A click the model reports as a change
 * repaints the view. Closing without OK goes through reject, which has the model cancel before the
 * dialog closes.
 */
#include "app/monitor_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/surface.h"

namespace tavora {

namespace {

MonitorRect RectOf(const QRect& g) {
  // Turns position and size into corner coordinates, with right and bottom one past the last
  // pixel: a 1920 x 1080 screen at (1920, 0) gives {1920, 0, 3840, 1080}.
  return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

constexpr const char* kInstructions =
    "Click on the display you wish to use for full-screen viewing.\n"
    "To select multiple displays, hold down the Shift key while clicking.\n"
    "The area surrounded by a red frame will be the full-screen display area.";

}  // namespace

MonitorTable EnumerateMonitors() {
  std::vector<MonitorRect> rects;
  for (const QScreen* screen : QGuiApplication::screens())
    rects.push_back(RectOf(screen->geometry()));
  if (rects.empty()) rects.push_back({0, 0, 1920, 1080});
  return MakeMonitorTable(rects);
}

MonitorRect MonitorOfWidget(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? RectOf(screen->geometry()) : MonitorRect{};
}

MonitorMapView::MonitorMapView(MonitorDialogModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  // paintEvent copies the whole buffer over the widget, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Together with the dialog layout's SetFixedSize, this keeps the picture at the one size the
  // hint gives.
  setFixedSize(sizeHint());
}

void MonitorMapView::resizeEvent(QResizeEvent*) {
  // Reallocated at every size change, at least 1 x 1 even for a zero-sized widget; Layout then
  // fits the model to the new size before the next paint.
  buffer_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  model_.Layout(width(), height());
}

void MonitorMapView::paintEvent(QPaintEvent*) {
  // Before the first resize there is no buffer to draw into.
  if (buffer_.isNull()) return;
  // The Surface writes straight into the QImage's pixels, so Paint fills buffer_ and the painter
  // below shows it; bytesPerLine carries any row padding.
  Surface surface =
      Surface::Wrap(buffer_.bits(), buffer_.width(), buffer_.height(), buffer_.bytesPerLine());
  const QColor window = palette().color(QPalette::Window);
  // The palette's window colour is handed to Paint converted to the model's colour format.
  model_.Paint(surface, MakeRgb(window.red(), window.green(), window.blue()));
  QPainter painter(this);
  painter.drawImage(0, 0, buffer_);
}

void MonitorMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // Only a click the model reports as a change repaints; the Shift state reaches the model as a
  // flag.
  if (model_.Click(p.x(), p.y(), event->modifiers() & Qt::ShiftModifier)) update();
}

MonitorDialog::MonitorDialog(QWidget* parent, const MonitorTable& table,
                             MonitorSelection& selection)
    : QDialog(parent), model_(table, selection) {
  setWindowTitle("Full Screen Monitor Setting");

  map_ = new MonitorMapView(model_, this);
  auto* label = new QLabel(kInstructions, this);
  ok_ = new QPushButton("OK", this);
  cancel_ = new QPushButton("CANCEL", this);
  // No button may take Enter: see keyPressEvent.
  for (QPushButton* button : {ok_, cancel_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(ok_, &QPushButton::clicked, this, &MonitorDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &MonitorDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(map_);
  layout->addWidget(label);
  layout->addLayout(buttons);
  // SetFixedSize gives the dialog the layout's size hint and forbids resizing.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MonitorDialog::reject() {
  // The model cancels first, so its work on the selection is undone before exec returns Rejected.
  model_.Cancel();
  QDialog::reject();
}

void MonitorDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Accepted here, so the key goes neither to a button nor on to the parent.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool RunMonitorDialog(QWidget* parent, const MonitorTable& table, MonitorSelection& selection) {
  MonitorDialog dialog(parent, table, selection);
  // The dialog lives on the stack for the modal run only.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tavora
