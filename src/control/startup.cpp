#include "control/startup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "slideshow/slide_list.h"
#include "state/view_state.h"

namespace tavora {

namespace {

namespace fs = std::filesystem;

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return suffix.size() <= text.size() &&
         EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The shell has already taken the user's quotes away, so quotes still around a whole argument
// come from a launcher that quoted twice; they are dropped unless a file really has that name.
std::string Unquoted(const std::string& arg) {
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"' && !PathExists(arg))
    return arg.substr(1, arg.size() - 2);
  return arg;
}

std::string ParentOf(const fs::path& file) {
  std::string folder = file.parent_path().string();
  return folder.empty() ? "/" : folder;
}

}  // namespace

DisplayPreset PresetFromProgramName(std::string_view program) {
  std::string_view base = program.substr(program.rfind('/') + 1);
  if (EndsWithNoCase(base, ".exe")) base.remove_suffix(4);
  if (EndsWithNoCase(base, "_h")) return {1, kWidthHalf};
  if (EndsWithNoCase(base, "_n")) return {2, kWidthNormal};
  if (EndsWithNoCase(base, "_w")) return {3, kWidthDouble};
  return {};
}

StartupPaths SplitStartupArguments(const std::vector<std::string>& args) {
  StartupPaths paths;
  if (!args.empty()) paths.first = Unquoted(args.front());
  if (args.size() >= 2) paths.second = Unquoted(args.back());
  return paths;
}

std::string ExecutableFolderFromArgument(std::string_view argv0, std::string_view path_env) {
  std::error_code error;
  if (argv0.find('/') != std::string_view::npos) {
    const fs::path absolute = fs::absolute(fs::path(argv0), error);
    return error ? std::string() : ParentOf(absolute.lexically_normal());
  }
  // A bare name was found along PATH; an empty entry stands for the current folder.
  size_t start = 0;
  while (start <= path_env.size() && !argv0.empty()) {
    size_t end = path_env.find(':', start);
    if (end == std::string_view::npos) end = path_env.size();
    const std::string_view entry = path_env.substr(start, end - start);
    const fs::path candidate = fs::path(entry.empty() ? "." : entry) / argv0;
    if (IsRegularFile(candidate.string()))
      return ParentOf(fs::absolute(candidate, error).lexically_normal());
    start = end + 1;
  }
  return std::string();
}

std::string ExecutableFolder(std::string_view argv0) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.is_absolute()) return ParentOf(self);
  const char* path_env = std::getenv("PATH");
  return ExecutableFolderFromArgument(argv0, path_env ? path_env : "");
}

std::string DefaultListPath(std::string_view executable_folder) {
  if (executable_folder.empty()) return std::string();
  std::string path(executable_folder);
  if (path.back() != '/') path += '/';
  return path + "sshow.txt";
}

StartupOpen DecideStartupOpen(const StartupPaths& paths, const std::string& default_list_path,
                              const std::function<bool(const std::string&)>& exists) {
  StartupOpen open;
  if (paths.first.empty()) {
    // Only a regular file: a folder or a pipe of that name would not read as a list.
    if (!IsRegularFile(default_list_path)) return open;
    open.current_file = default_list_path;
    open.commands = {CommandId::kFullScreenBySelection, CommandId::kOpenList};
    return open;
  }
  // A name that leads nowhere gets its message in the window as it is, not over a black full
  // screen.
  const bool present = exists(paths.first) && (paths.second.empty() || exists(paths.second));
  if (present) open.commands = {CommandId::kFullScreenBySelection};
  open.current_file = paths.first;
  if (IsListFileName(paths.first)) {
    open.commands.push_back(CommandId::kOpenList);
  } else if (paths.second.empty()) {
    open.commands.push_back(CommandId::kOpenStereoFile);
  } else {
    const bool first_is_left = CompareNoCaseFoldingLower(paths.first, paths.second) <= 0;
    open.left_file = first_is_left ? paths.first : paths.second;
    open.right_file = first_is_left ? paths.second : paths.first;
    open.commands.push_back(CommandId::kOpenPair);
  }
  return open;
}

StartupPlan PlanStartup(int argc, const char* const* argv) {
  StartupPlan plan;
  const std::string_view argv0 = argc > 0 && argv[0] ? argv[0] : "";
  plan.preset = PresetFromProgramName(argv0);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  plan.paths = SplitStartupArguments(args);
  plan.open = DecideStartupOpen(plan.paths, DefaultListPath(ExecutableFolder(argv0)), &PathExists);
  return plan;
}

}  // namespace tavora
