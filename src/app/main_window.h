// The main window: a menu bar and shortcuts built from the command table, and a view that shows
// the back-buffer surface the composition draws into. Everything it does ends in a command id.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/command_id.h"
#include "platform/surface.h"

class QAction;
class QMenu;

namespace tavora {

struct WindowHooks {
  std::function<void(CommandId id)> dispatch;
  std::function<void(Surface& back_buffer)> paint;
  std::function<void(int width, int height)> resized;
  std::function<bool(CommandId id)> checked;  // menu check marks, asked when a menu opens
  std::function<void(const std::vector<std::string>& files)> dropped;
  std::function<void()> left_click, right_click;
  std::function<void()> pointer_moved;  // over the client area
  // Texts of recent pairs 1-5, empty where a pair has no left file; asked when the File menu opens.
  std::function<std::vector<std::string>()> recent_items;
  // The window is about to close (the program ends with it).
  std::function<void()> closing;
};

// The client area: composes into its own back buffer and shows it.
class BackBufferView : public QWidget {
 public:
  explicit BackBufferView(WindowHooks& hooks, QWidget* parent = nullptr);
  const QImage& back_buffer() const { return buffer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  WindowHooks& hooks_;
  QImage buffer_;
};

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(WindowHooks hooks);
  BackBufferView* view() const { return view_; }
  // The stereo methods as a menu, also popped up by the context-menu key.
  QMenu* stereo_menu() const { return stereo_menu_; }
  // The action of a command id (null for ids without one).
  QAction* action(CommandId id) const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenusAndShortcuts();
  void UpdateChecks();
  void RebuildRecentItems();

  WindowHooks hooks_;
  BackBufferView* view_;
  std::map<CommandId, QAction*> actions_;
  QMenu* file_menu_ = nullptr;
  QMenu* stereo_menu_ = nullptr;
  std::vector<QAction*> recent_actions_;
};

}  // namespace tavora
