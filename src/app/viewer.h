// The interactive program: the main window around the command hub and the navigator, with the
// desktop's message boxes, timers, dialogs and full screen.
#pragma once

#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

#include "app/list_builder_dialog.h"
#include "app/main_window.h"
#include "app/movie_control_panel.h"
#include "app/music.h"
#include "app/window_shell.h"
#include "control/command_hub.h"
#include "control/monitors.h"
#include "control/movie_frame_exchange.h"
#include "control/navigator.h"
#include "control/settings_values.h"
#include "control/startup.h"
#include "movie/gst/gst_movie_player.h"
#include "output3d/gl/gl_stereo_driver.h"
#include "output3d/stereo_vision_output.h"
#include "platform/qt/qt_settings.h"
#include "viewer360/qt/hosted_viewer360.h"

namespace tavora {

// Everything the running viewer keeps, in one place.
struct Viewer {
  explicit Viewer(const std::string& config_folder) : store(config_folder) {}
  ViewState view;
  PictureState picture;
  ImageSlots images;
  Presentation presentation;
  WindowShell shell;
  QtSettingsStore store;
  RecentFiles recent;
  StoredPreferences prefs;
  MonitorSelection monitor_selection{};
  // How full screen was switched on, and the rectangle it covers.
  CommandId full_screen_command = CommandId::kFullScreenOwnMonitor;
  MonitorRect full_screen_rect;
  QByteArray saved_geometry;  // the framed window's place before full screen
  ControlPanelHooks control_panel;
  // The newest composed movie frame, handed over from the player's streaming thread.
  MovieFrameExchange movie_frames;
  std::unique_ptr<CommandHub> hub;
  std::unique_ptr<Navigator> nav;
  // Plays movies for the navigator; stops before the navigator goes.
  std::unique_ptr<GstMoviePlayer> movie;
  // The shutter-glasses output and its OpenGL back end; the output goes before the player.
  std::unique_ptr<GlStereoDriver> stereo_driver;
  std::unique_ptr<StereoVisionOutput> stereo_output;
  // 360-degree pictures and movies, in our web view or the default browser.
  std::unique_ptr<HostedViewer360> viewer360;
  BackgroundMusic music;
  ListBuilderState list_builder;  // the builder's choices, kept while the program runs
  std::unique_ptr<MainWindow> window;
  // The "Movie Control" window, made hidden with the main window.
  std::unique_ptr<MovieControlPanel> panel;
  // TAVORA_REPORT_FIRST_PICTURE set: the wall-clock time the first picture is drawn goes to the
  // standard error (bench/launch_to_picture.sh measures start-up with it).
  bool report_first_picture = false;

  // Pictures are prepared for the primary screen's size.
  static ScreenSize PrimaryScreenSize();

  // Full screen on the window's own monitor or over the monitors chosen in the monitor dialog.
  // A frame-sequential method leaves the window as it is: the stereo output owns the screen.
  void ToggleFullScreen(CommandId command);
  // Puts the window onto the full-screen rectangle, planned again from the monitors and the
  // selection as they are now (opens and steps call it too, so a new choice applies at once).
  void MoveToFullScreen();
  void LeaveFullScreen();
  // "Monitor Preferences...": the monitors as they are now; the choice applies at the next open,
  // step or full-screen switch and is stored when the window closes.
  void ChooseMonitors();

  void OpenHelpFile();
  // One file opens as a stereo file (or a list), two or more as a pair of the first two.
  void Drop(const std::vector<std::string>& files);
  std::vector<std::string> RecentItems() const;
  void DeleteRecentFiles();
  // The memory the system says is available, in the program's own words.
  void ShowAvailableMemory();
  // What is kept at exit: the folder last opened from and the monitors chosen for full screen.
  void Closing();
  // Menu check marks.
  bool Checked(CommandId id) const;
  // The commands the window's side does itself.
  void ConnectCommands();
  // Makes the control panel and connects it to the player and the main window.
  void CreateControlPanel();
  // Makes the shutter-glasses output and hands it to the hub.
  void CreateStereoOutput();
  // The panel commands: show/hide (C) and the frame copy (Ctrl+C).
  void PanelCommand(CommandId id);
};

// Builds the session for a start-up plan: settings read from the store in `config_folder` (empty:
// the user's XDG config folder), the hub, the window and the connected commands. Not shown yet.
std::unique_ptr<Viewer> CreateViewer(const StartupPlan& plan, const std::string& config_folder);

// Shows the window and posts the start-up commands.
void StartViewer(Viewer& viewer, const StartupOpen& open);

// Runs the viewer until its window closes; the exit status of the program.
int RunViewer(int argc, char** argv);

}  // namespace tavora
