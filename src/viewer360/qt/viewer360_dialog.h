// The 360 viewer's window: a frameless full-screen dialog showing the exported page in a web view.
// Backspace and Space step to the previous or next file, Esc and Q close it; every other key goes
// to the page.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QWebEngineView;

namespace tavora {

enum class Viewer360Key { kPrevious, kNext, kClose };

class Viewer360Dialog : public QDialog {
 public:
  // `key` hears the keys the dialog keeps for itself, after it has closed.
  Viewer360Dialog(QWidget* owner, std::function<void(Viewer360Key)> key);

  // Shows the page (again, when already shown) over the owner's screen.
  void ShowPage(const QUrl& page);
  // Hides the window and stops its page.
  void Leave();
  QWebEngineView* view() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  static bool IsOwnKey(int key);
  bool HandleKey(int key);

  QWebEngineView* view_;
  std::function<void(Viewer360Key)> key_;
};

}  // namespace tavora
