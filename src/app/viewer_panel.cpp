// The movie control panel in the running viewer: what it reads of the player, and where its
// buttons, drops and wheel go.
#include <QApplication>
#include <QWheelEvent>

#include "app/viewer.h"

namespace tavora {

void Viewer::CreateControlPanel() {
  MoviePanelHooks hooks;
  // With no open movie the default state is returned; otherwise each call reads the values fresh
  // from the session and the pipeline.
  hooks.state = [this] {
    MoviePanelState s;
    if (!movie || !movie->is_open()) return s;
    const MovieSession& session = movie->session();
    s.has_movie = true;
    s.paused = session.state() == PlayState::kPaused;
    s.position_s = movie->pipeline()->Position();
    s.duration_ms = session.duration_ms;
    s.frame_interval_ms = session.frame_interval_ms;
    s.frame_time = session.frame_time;
    return s;
  };
  hooks.toggle_pause = [this] { hub->Dispatch(CommandId::kMoviePause); };
  // SeekTo takes no argument, so the target goes into the session's position first; without an
  // open movie the seek is ignored.
  hooks.seek_to = [this](int position_ms) {
    if (!movie || !movie->is_open()) return;
    movie->session().position_ms = position_ms;
    movie->session().SeekTo();
  };
  hooks.forward = [this](CommandId id) { hub->Dispatch(id); };
  hooks.focus_main = [this] { window->activateWindow(); };
  hooks.dropped = [this](const std::vector<std::string>& files) { Drop(files); };
  // Wheel turns over the panel go to the main window's view, so they act as they would there.
  hooks.wheel = [this](QWheelEvent* event) { QApplication::sendEvent(window->view(), event); };
  hooks.set_main_title = [this](std::string_view title) { shell.SetWindowTitle(title); };
  hooks.copy_frame = [this] { return movie ? movie->CurrentFrameImage() : Image(); };
  hooks.movie_file = [this] { return movie ? movie->movie_file() : std::string(); };
  // Closing the panel clears the shown flag, so the check mark and the next C press agree with it.
  hooks.closed = [this] { view.control_panel_shown = 0; };
  panel = std::make_unique<MovieControlPanel>(std::move(hooks), window.get());
  // The main window's keys work while the panel has the focus.
  panel->addActions(window->actions());
  control_panel.show = [this] {
    panel->show();
    panel->raise();
  };
  control_panel.set_title = [this](std::string_view title) { panel->SetTitle(title); };
  presentation.on_still_drawn = [this] { panel->ShowStillImage(); };
}

void Viewer::PanelCommand(CommandId id) {
  // Without a panel nothing happens; every id other than kControlPanel copies the frame.
  if (!panel) return;
  if (id != CommandId::kControlPanel) {
    panel->CopyFrame();
    return;
  }
  if (view.control_panel_shown) {
    view.control_panel_shown = 0;
    panel->hide();
  } else {
    view.control_panel_shown = 1;
    control_panel.show();
  }
}

}  // namespace tavora
