/*
 * Builds the main window's menus and keyboard actions from the command table and shows a client
 * view that draws through a back buffer. Every action, click, double click and wheel step is
 * turned into a CommandId and passed to the dispatch hook. The other hooks supply the drawing,
 * menu check marks, recent-file texts and drop and close notices. BackBufferView holds a reference
 * to MainWindow's own hooks_, so it sees the same functions.
 */
#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include "control/command_table.h"

namespace tavora {

namespace {

QList<QKeySequence> KeysOf(std::string_view keys) {
  QList<QKeySequence> list;
  // Several keys for one command are separated by ';' in the table, and empty pieces are skipped.
  // PortableText reads names such as "Ctrl+O" independently of the locale.
  for (const QString& key : QString::fromUtf8(keys.data(), qsizetype(keys.size())).split(';'))
    if (!key.isEmpty()) list.append(QKeySequence(key, QKeySequence::PortableText));
  return list;
}

// The menu text carries its shortcut hint after a tab, as the menu shows it; Qt draws the
// hint from the action's shortcut, so the hint text is kept only where no shortcut exists.
QString MenuText(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

BackBufferView::BackBufferView(WindowHooks& hooks, QWidget* parent)
    : QWidget(parent), hooks_(hooks) {
  // The view paints every pixel itself, so Qt need not clear its background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(1, 1);
  setMouseTracking(true);  // the pointer is hidden over the picture in full screen
}

void BackBufferView::resizeEvent(QResizeEvent*) {
  // The size is kept at least 1x1, so a zero-size view still has a valid image to wrap.
  buffer_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  buffer_.fill(Qt::black);
  if (hooks_.resized) hooks_.resized(buffer_.width(), buffer_.height());
}

void BackBufferView::paintEvent(QPaintEvent*) {
  if (buffer_.isNull()) return;
  Surface surface =
      Surface::Wrap(buffer_.bits(), buffer_.width(), buffer_.height(), buffer_.bytesPerLine());
  if (hooks_.paint) hooks_.paint(surface);
  QPainter painter(this);
  painter.drawImage(0, 0, buffer_);
}

void BackBufferView::mousePressEvent(QMouseEvent* event) {
  // The left and right buttons go to separate hooks; other buttons are ignored.
  if (event->button() == Qt::LeftButton && hooks_.left_click) hooks_.left_click();
  if (event->button() == Qt::RightButton && hooks_.right_click) hooks_.right_click();
}

void BackBufferView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && hooks_.dispatch)
    hooks_.dispatch(CommandId::kFullScreenBySelection);
}

void BackBufferView::mouseMoveEvent(QMouseEvent*) {
  if (hooks_.pointer_moved) hooks_.pointer_moved();
}

void BackBufferView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Only the sign of the vertical wheel movement counts: each event is a single zoom step, however
  // large its delta.
  if (delta != 0 && hooks_.dispatch)
    hooks_.dispatch(delta > 0 ? CommandId::kZoomIn : CommandId::kZoomOut);
}

MainWindow::MainWindow(WindowHooks hooks) : hooks_(std::move(hooks)) {
  setWindowTitle("Tavora");
  setAcceptDrops(true);
  // hooks_ is already set up at this point, and the view keeps a reference to it for as long as
  // the window lives.
  view_ = new BackBufferView(hooks_, this);
  setCentralWidget(view_);
  BuildMenusAndShortcuts();
  resize(1280, 800);
}

QAction* MainWindow::action(CommandId id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::BuildMenusAndShortcuts() {
  std::map<Menu, QMenu*> menus;
  for (Menu m :
       {Menu::kFile, Menu::kView, Menu::kStereo, Menu::kSlideShow, Menu::kMovie, Menu::kHelp}) {
    const std::string_view title = MenuTitle(m);
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title.data(), qsizetype(title.size())));
    // Check marks are refreshed each time any menu opens, since the hook is queried rather than
    // kept in sync.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateChecks(); });
    menus[m] = menu;
    if (m == Menu::kStereo) stereo_menu_ = menu;
    if (m == Menu::kFile) {
      file_menu_ = menu;
      connect(menu, &QMenu::aboutToShow, this, [this] { RebuildRecentItems(); });
    }
  }
  for (const CommandEntry& entry : CommandTable()) {
    QAction* act = new QAction(MenuText(entry.text), this);
    act->setShortcuts(KeysOf(entry.keys));
    act->setShortcutContext(Qt::WindowShortcut);
    const CommandId id = entry.id;
    connect(act, &QAction::triggered, this, [this, id] {
      if (hooks_.dispatch) hooks_.dispatch(id);
    });
    // Every action belongs to the window so its keys work with the menu bar hidden (full screen).
    addAction(act);
    // Commands with Menu::kNone get only their shortcuts, through the window's action list.
    if (entry.menu != Menu::kNone) menus[entry.menu]->addAction(act);
    actions_[id] = act;
  }
  // Full screen hides the menu bar: the context-menu key brings the stereo methods up anyway.
  QAction* methods = new QAction(this);
  methods->setShortcut(QKeySequence(Qt::Key_Menu));
  methods->setShortcutContext(Qt::WindowShortcut);
  connect(methods, &QAction::triggered, this, [this] {
    // The check marks are refreshed before the stereo menu pops up at the centre of the view.
    UpdateChecks();
    stereo_menu_->popup(view_->mapToGlobal(view_->rect().center()));
  });
  addAction(methods);
}

void MainWindow::UpdateChecks() {
  if (!hooks_.checked) return;
  for (auto& [id, act] : actions_) {
    const bool on = hooks_.checked(id);
    // An action must be checkable for setChecked to take effect, and keeping it checkable while it
    // is still checked lets this call clear the mark.
    act->setCheckable(on || act->isChecked());
    act->setChecked(on);
  }
}

// The recent pairs sit together just before "Delete most-recently-used files", which is greyed
// while the list is empty.
void MainWindow::RebuildRecentItems() {
  QAction* delete_recent = action(CommandId::kDeleteRecentFiles);
  if (!file_menu_ || !delete_recent || !hooks_.recent_items) return;
  // The recent actions from the last opening are removed and deleted before new ones are built.
  for (QAction* old : recent_actions_) {
    file_menu_->removeAction(old);
    delete old;
  }
  recent_actions_.clear();
  const std::vector<std::string> items = hooks_.recent_items();
  // The first pair decides: if it is missing or empty, the delete item is greyed and no recent
  // items are shown.
  delete_recent->setEnabled(!items.empty() && !items.front().empty());
  if (!delete_recent->isEnabled()) return;
  // At most five pairs are shown, and empty slots are skipped, though each kept item still uses
  // the command id of its own slot.
  for (size_t k = 0; k < items.size() && k < 5; ++k) {
    if (items[k].empty()) continue;
    QAction* item = new QAction(QString::fromStdString(items[k]), this);
    const CommandId id = Nth(CommandId::kRecentFirst, int(k));
    connect(item, &QAction::triggered, this, [this, id] {
      if (hooks_.dispatch) hooks_.dispatch(id);
    });
    // Each item goes just before the delete item, so the items keep their list order above it.
    file_menu_->insertAction(delete_recent, item);
    recent_actions_.push_back(item);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  if (!files.empty() && hooks_.dropped) hooks_.dropped(files);
  event->acceptProposedAction();
  // Brings the window forward after a drop from another application.
  activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The hook runs before the base handler accepts the close.
  if (hooks_.closing) hooks_.closing();
  QMainWindow::closeEvent(event);
}

}  // namespace tavora
