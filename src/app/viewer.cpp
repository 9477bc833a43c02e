#include "app/viewer.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_icon.h"
#include "app/open_dialog.h"
#include "platform/qt/qt_text.h"
#include "stereo/transition_random.h"

namespace tavora {

std::unique_ptr<Viewer> CreateViewer(const StartupPlan& plan, const std::string& config_folder) {
  InstallQtTextRenderer();
  QApplication::setWindowIcon(AppIcon());  // every window and dialog of the program takes it
  auto v = std::make_unique<Viewer>(config_folder);
  v->report_first_picture = std::getenv("TAVORA_REPORT_FIRST_PICTURE") != nullptr;
  ReadStartupSettings(v->store, plan.preset.number, v->view, v->recent, v->prefs);
  if (plan.preset.width_mode) v->view.width_mode = *plan.preset.width_mode;

  v->hub = std::make_unique<CommandHub>(
      v->view, v->picture, v->images, v->presentation, v->shell,
      [store = &v->store](std::string_view name, int value) { store->SetInt(name, value); },
      plan.preset.number);
  Viewer* viewer = v.get();
  WindowHooks hooks;
  hooks.dispatch = [viewer](CommandId id) {
    viewer->hub->KeyPressed();
    viewer->hub->Dispatch(id);
  };
  hooks.paint = [viewer](Surface& s) {
    // A movie's frames are composed on the player's thread; the window shows the newest one.
    if (viewer->view.movie_shown) {
      viewer->movie->ViewChanged();
      viewer->movie_frames.PaintInto(s);
    } else {
      viewer->hub->Paint(s);
    }
    if (viewer->report_first_picture && viewer->view.picture_shown && viewer->images.current.left) {
      viewer->report_first_picture = false;
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      std::fprintf(stderr, "tavora: first picture drawn at %lld ns\n",
                   static_cast<long long>(std::chrono::nanoseconds(now).count()));
    }
  };
  hooks.resized = [viewer](int w, int h) { viewer->hub->Resize(w, h); };
  hooks.checked = [viewer](CommandId id) { return viewer->Checked(id); };
  hooks.dropped = [viewer](const std::vector<std::string>& files) { viewer->Drop(files); };
  hooks.recent_items = [viewer] { return viewer->RecentItems(); };
  hooks.pointer_moved = [viewer] { viewer->hub->PointerOverClient(); };
  // Without a movie the player leaves both clicks alone.
  hooks.left_click = [viewer] { viewer->hub->Dispatch(CommandId::kMoviePause); };
  hooks.right_click = [viewer] { viewer->hub->Dispatch(CommandId::kMovieRestart); };
  // The output window goes with the main window, or the program would go on without a window.
  hooks.closing = [viewer] {
    if (viewer->stereo_output) viewer->stereo_output->Close();
  };
  v->window = std::make_unique<MainWindow>(std::move(hooks));
  v->shell.Attach(v->window.get(), v->hub.get(), &v->control_panel);

  MoviePlayerEnvironment movie_env;
  movie_env.post_to_window = [](std::function<void()> call) {
    QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
  };
  movie_env.rgb_only = [viewer] { return viewer->prefs.movie_rgb != 0; };
  movie_env.repeat = [viewer] { return viewer->prefs.movie_repeat != 0; };
  movie_env.movie_loaded = [viewer] {
    if (viewer->panel) viewer->panel->MovieLoaded();
  };
  movie_env.pause_toggled = [viewer] {
    if (viewer->panel) viewer->panel->ClearSuffix();
  };
  movie_env.panel_command = [viewer](CommandId id) { viewer->PanelCommand(id); };
  movie_env.open_address = [](const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  };
  v->movie = std::make_unique<GstMoviePlayer>(v->shell, v->view, v->picture, v->movie_frames,
                                              std::move(movie_env));

  Viewer360Window viewer360_window;
  viewer360_window.owner = v->window.get();
  viewer360_window.post_command = [viewer](CommandId id) { viewer->shell.PostCommand(id); };
  viewer360_window.full_screen = [viewer] { return viewer->view.full_screen != 0; };
  viewer360_window.enter_full_screen = [viewer] {
    viewer->ToggleFullScreen(CommandId::kFullScreenBySelection);
  };
  viewer360_window.leave_full_screen = [viewer] { viewer->LeaveFullScreen(); };
  viewer360_window.clear = [viewer] {
    viewer->images.current = ImagePair{};
    viewer->hub->Redraw();
  };
  v->viewer360 = std::make_unique<HostedViewer360>(std::move(viewer360_window), v->store, v->shell);

  NavigationServices services;
  services.movie_player = v->movie.get();
  services.viewer_360 = v->viewer360.get();
  services.ask_file = [viewer](OpenDialogKind kind, std::string_view title,
                               std::string_view start) {
    return AskOpenFile(viewer->window.get(), kind, title, start, viewer->nav->filter);
  };
  services.screen = &Viewer::PrimaryScreenSize;
  services.move_to_full_screen = [viewer] { viewer->MoveToFullScreen(); };
  services.open_music = [viewer](const std::string& file) { return viewer->music.Open(file); };
  services.pause_music = [viewer] { viewer->music.Pause(); };
  services.resume_music = [viewer] { viewer->music.Resume(); };
  services.close_music = [viewer] { viewer->music.Close(); };
  // Pictures are decoded and prepared on the navigator's worker; the window goes on answering.
  services.post_to_window = [](std::function<void()> task) {
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
  };
  v->nav = std::make_unique<Navigator>(v->view, v->picture, v->images, *v->hub, v->shell, v->store,
                                       v->recent, std::move(services));
  v->CreateControlPanel();
  v->CreateStereoOutput();
  v->nav->set_open_folder(v->prefs.open_folder);
  v->monitor_selection = ReadMonitorSelection(v->store);
  v->ConnectCommands();
  return v;
}

void StartViewer(Viewer& v, const StartupOpen& open) {
  v.nav->current_file = open.current_file;
  v.nav->left_file = open.left_file;
  v.nav->right_file = open.right_file;
  // The picture named on the command line is decoded while the window comes up.
  for (CommandId id : open.commands) {
    if (id == CommandId::kOpenStereoFile) v.nav->PrepareAhead(open.current_file, {});
    if (id == CommandId::kOpenPair) v.nav->PrepareAhead(open.left_file, open.right_file);
  }
  v.window->show();
  for (CommandId id : open.commands) v.shell.PostCommand(id);
}

int RunViewer(int argc, char** argv) {
  // The 360 viewer's web engine shares its OpenGL contexts with the application's, and draws with
  // WebGL: a graphics driver on the engine's block list (Mesa's software one among them) would
  // leave the viewer black, so the list is set aside unless the user gives the engine flags of
  // their own. Its sandbox cannot start for the superuser.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  // OpenAL, which the sound output may try, writes to the terminal when there is no device.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // The media framework is started by the first movie or music that needs it, not here: a
  // picture comes up sooner, and stills need nothing of it.
  QCoreApplication::setOrganizationName("Quellin");
  QCoreApplication::setApplicationName("tavora");
  SeedTransitionRandom(FreshTransitionSeed());  // each run picks its own random transitions
  const StartupPlan plan = PlanStartup(argc, argv);
  std::unique_ptr<Viewer> viewer = CreateViewer(plan, {});
  StartViewer(*viewer, plan.open);
  const int status = app.exec();
  viewer->Closing();
  viewer->stereo_output.reset();
  viewer->window.reset();
  return status;
}

}  // namespace tavora
