// The "Movie Control" window: frame counter, Pause/Play, Start, End and a seek bar, a few buttons
// that work the main window, and the frame copy to the clipboard. It reaches the player and the
// main window only through its hooks.
#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/command_id.h"
#include "image/image.h"
#include "movie/control_panel_logic.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QWheelEvent;

namespace tavora {

// What the panel reads of the player, ten times a second.
struct MoviePanelState {
  bool has_movie = false;
  bool paused = false;
  std::optional<double> position_s;  // none when the player cannot tell
  int duration_ms = 1000;
  int frame_interval_ms = 10;
  uint32_t frame_time = 0;  // 100-ns units; 0 when unknown
};

struct MoviePanelHooks {
  std::function<MoviePanelState()> state;  // polled by the timer
  std::function<void()> toggle_pause;
  std::function<void(int position_ms)> seek_to;  // seek, pausing a running movie
  std::function<void(CommandId)> forward;        // to the main window's dispatch
  std::function<void()> focus_main;              // focus back to the main window
  std::function<void(const std::vector<std::string>& files)> dropped;
  std::function<void(QWheelEvent*)> wheel;
  std::function<void(std::string_view title)> set_main_title;
  // The current movie frame as a 24-bit Image, or none while the frame cannot be had yet.
  std::function<Image()> copy_frame;
  std::function<std::string()> movie_file;  // the left movie file's path
  std::function<void()> closed;             // the user hid the panel
};

// An upright copy of a 24-bit Image; a null QImage for any other Image.
QImage QImageFromImage24(const Image& image);

class MovieControlPanel : public QDialog {
 public:
  // Polling starts at once; the panel is created hidden.
  MovieControlPanel(MoviePanelHooks hooks, QWidget* parent);

  // A new movie: the bar takes its range and the status suffix is dropped.
  void MovieLoaded();
  // The main window shows a still pair.
  void ShowStillImage();
  // The current frame to the clipboard, picture and suggested file name together.
  void CopyFrame();
  void ClearSuffix() { suffix_.clear(); }
  // The main window's title, mirrored.
  void SetTitle(std::string_view title);
  // One poll of the player.
  void TimerTick();

  const SeekBar& seek_bar() const { return bar_model_; }
  QScrollBar* bar() const { return bar_; }
  QString status_text() const;

  // The close box, Escape and the Close Panel button only hide the panel.
  void reject() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QPushButton* AddButton(std::string_view text, const char* id);
  QPushButton* AddForwardButton(const char* text, const char* id, CommandId command);
  MoviePanelState State() const;
  void ShowBar();
  void OnBarAction(int action);
  void Scroll(ScrollCode code, int bar_position);
  void SeekTo(int position_ms);
  void FocusMain();
  void ShowStatus(std::string_view text);

  MoviePanelHooks hooks_;
  SeekBar bar_model_;
  int position_ms_ = 0;
  std::string suffix_;
  bool showing_bar_ = false;  // the bar is being set from the model, not by the user
  QPushButton* pause_;
  QScrollBar* bar_;
  QLabel* status_;
  QTimer timer_;
};

}  // namespace tavora
