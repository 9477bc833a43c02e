#include "viewer360/qt/viewer360_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tavora {

Viewer360Dialog::Viewer360Dialog(QWidget* owner, std::function<void(Viewer360Key)> key)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint),
      view_(new QWebEngineView(this)),
      key_(std::move(key)) {
  setWindowTitle("Tavora 360");
  setAttribute(Qt::WA_DeleteOnClose, false);
  setStyleSheet("background: black;");
  // The main window waits while the viewer covers it; its timers go on (a slide show moves on).
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  QWebEngineSettings* settings = view_->settings();
  // The page reads the picture or movie from the disk and draws it with WebGL.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  settings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
}

void Viewer360Dialog::ShowPage(const QUrl& page) {
  QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                               : QGuiApplication::primaryScreen();
  if (screen) setGeometry(screen->geometry());
  view_->load(page);
  // The keys reach the page's own widgets first, which the web view makes and remakes as it
  // likes: they are looked at on their way to any widget of this window.
  qApp->installEventFilter(this);
  showFullScreen();
  raise();
  activateWindow();
  view_->setFocus();
}

bool Viewer360Dialog::eventFilter(QObject* watched, QEvent* event) {
  // Every object's events pass here, some while the object is still being made or unmade: only
  // key events, which go to whole widgets, are looked at further.
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != this && !isAncestorOf(widget)))
    return QDialog::eventFilter(watched, event);
  if (type == QEvent::ShortcutOverride) {
    // Our keys come as key presses, whatever the page's widget would make of them.
    if (IsOwnKey(static_cast<QKeyEvent*>(event)->key())) {
      event->accept();
      return true;
    }
  } else if (HandleKey(static_cast<QKeyEvent*>(event)->key())) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Viewer360Dialog::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event->key())) QDialog::keyPressEvent(event);
}

void Viewer360Dialog::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  QDialog::hideEvent(event);
}

bool Viewer360Dialog::IsOwnKey(int key) {
  return key == Qt::Key_Backspace || key == Qt::Key_Space || key == Qt::Key_Escape ||
         key == Qt::Key_Q;
}

bool Viewer360Dialog::HandleKey(int key) {
  Viewer360Key what;
  switch (key) {
    case Qt::Key_Backspace:
      what = Viewer360Key::kPrevious;
      break;
    case Qt::Key_Space:
      what = Viewer360Key::kNext;
      break;
    case Qt::Key_Escape:
    case Qt::Key_Q:
      what = Viewer360Key::kClose;
      break;
    default:
      return false;
  }
  Leave();
  if (key_) key_(what);
  return true;
}

void Viewer360Dialog::Leave() {
  qApp->removeEventFilter(this);
  hide();
  view_->setUrl(QUrl("about:blank"));  // a movie stops with its page
}

}  // namespace tavora
