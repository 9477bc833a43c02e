#include "app/viewer.h"

#include <gst/gst.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "app/command_hub.h"
#include "app/comment_dialog.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "image/picture_loader.h"
#include "image/picture_type.h"
#include "platform/qt/qt_settings.h"
#include "platform/qt/qt_text.h"
#include "platform/string_table.h"

namespace tavora {

std::unique_ptr<Viewer> CreateViewer(const StartupPlan& plan, const std::string& config_folder) {
  InstallQtTextRenderer();
  auto v = std::make_unique<Viewer>(config_folder);
  ReadStartupSettings(v->store, plan.preset.number, v->view, v->recent, v->prefs);
  if (plan.preset.width_mode) v->view.width_mode = *plan.preset.width_mode;

  v->hub = std::make_unique<CommandHub>(
      v->view, v->picture, v->images, v->presentation, v->shell,
      [store = &v->store](std::string_view name, int value) { store->SetInt(name, value); },
      plan.preset.number);
  Viewer* viewer = v.get();
  WindowHooks hooks;
  hooks.dispatch = [viewer](int id) {
    viewer->hub->KeyPressed();
    viewer->hub->Dispatch(id);
  };
  hooks.paint = [viewer](Surface& s) { viewer->hub->Paint(s); };
  hooks.resized = [viewer](int w, int h) { viewer->hub->Resize(w, h); };
  hooks.checked = [viewer](int id) { return viewer->Checked(id); };
  hooks.dropped = [viewer](const std::vector<std::string>& files) { viewer->Drop(files); };
  hooks.recent_items = [viewer] { return viewer->RecentItems(); };
  hooks.pointer_moved = [viewer] { viewer->hub->PointerOverClient(); };
  v->window = std::make_unique<MainWindow>(std::move(hooks));
  v->shell.Attach(v->window.get(), v->hub.get());
  v->ConnectCommands();
  return v;
}

void StartViewer(Viewer& v, const StartupOpen& open) {
  v.current_file = open.current_file;
  v.left_file = open.left_file;
  v.right_file = open.right_file;
  v.window->show();
  for (int id : open.commands) v.shell.PostCommand(id);
}

int RunViewer(int argc, char** argv) {
  QApplication app(argc, argv);
  // Movies and music need the media framework; without it the program cannot do its job.
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    QMessageBox::critical(nullptr, "Tavora",
                          QString("The media framework (GStreamer) could not be started: %1")
                              .arg(error ? error->message : "unknown error"));
    if (error) g_error_free(error);
    return 1;
  }
  QCoreApplication::setOrganizationName("Quellin");
  QCoreApplication::setApplicationName("tavora");
  const StartupPlan plan = PlanStartup(argc, argv);
  std::unique_ptr<Viewer> viewer = CreateViewer(plan, {});
  StartViewer(*viewer, plan.open);
  const int status = app.exec();
  viewer->Closing();
  viewer->window.reset();
  return status;
}

}  // namespace tavora
