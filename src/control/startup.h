// Start-up without a window: the display preset taken from the program's name, the one or two
// paths taken from the arguments, and the commands the main window posts itself once it exists
// to open them. Nothing here reads the settings or touches the screen; the caller applies the
// results.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/command_id.h"

namespace tavora {

// A width mode fixed by the program's name. While a preset is in force (number above 0) the
// width mode comes from it, the stored nDisp is not read, and width changes are not stored.
struct DisplayPreset {
  int number = 0;                 // 0 none, 1 half width, 2 normal, 3 double width
  std::optional<int> width_mode;  // set exactly when a preset is in force; else nDisp applies
};

// The preset for the name the program was started under (argv[0], so that a link named
// "tavora_w" works): a base name ending in "_h", "_n" or "_w", optionally followed by ".exe",
// in any case.
DisplayPreset PresetFromProgramName(std::string_view program);

// The first and the second path of the command line; empty when not given.
struct StartupPaths {
  std::string first;
  std::string second;
};

// The arguments after the program's name: the first is the first path, the last of the others
// the second path; arguments in between are ignored.
StartupPaths SplitStartupArguments(const std::vector<std::string>& args);

// The folder holding the running program, without a trailing slash: the target of
// /proc/self/exe, else what argv[0] names (searched along PATH when it holds no slash).
std::string ExecutableFolder(std::string_view argv0);
// The same from argv[0] and a PATH value alone: the fallback when /proc is not mounted.
std::string ExecutableFolderFromArgument(std::string_view argv0, std::string_view path_env);

// The slide show list opened when no file is given: "sshow.txt" beside the program.
std::string DefaultListPath(std::string_view executable_folder);

// What the main window does once created: post `commands` in order to itself, after setting its
// current file name (kOpenStereoFile, kOpenList) or its left and right file names
// (kOpenPair).
struct StartupOpen {
  std::vector<CommandId> commands;  // empty: the window stays windowed and empty
  std::string current_file;
  std::string left_file;
  std::string right_file;
};

// The open decision for the given paths; the default list is used only when the first path is
// absent and the list is a regular file. Full screen comes first only when every named path
// `exists`: a missing one gets its message in the framed window.
StartupOpen DecideStartupOpen(const StartupPaths& paths, const std::string& default_list_path,
                              const std::function<bool(const std::string&)>& exists);

// Everything start-up decides from the process's own arguments.
struct StartupPlan {
  DisplayPreset preset;
  StartupPaths paths;
  StartupOpen open;
};

// The plan for a run without options: argv[0] picks the preset, the rest are paths.
StartupPlan PlanStartup(int argc, const char* const* argv);

}  // namespace tavora
