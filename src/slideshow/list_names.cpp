#include "slideshow/list_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/paths.h"
#include "slideshow/list_text.h"

namespace tavora {

namespace {

// The entry of folder whose name equals wanted but for letter case; the same name always gives
// the same choice, even where several such entries exist.
std::optional<std::string> FindNoCase(const std::string& folder, const std::string& wanted) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          &::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (!EqualNoCase(name, wanted)) continue;
    if (!best || name < *best) best = std::string(name);
  }
  return best;
}

}  // namespace

std::string ResolveListName(const std::string& list_folder, std::string_view name) {
  if (name.empty() || IsAbsolutePath(name)) return std::string(name);
  return ResolveRelativeListName(list_folder, name);
}

std::string ResolveRelativeListName(const std::string& list_folder, std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));

  if (parts.empty()) return std::string(name);  // separators only: nothing to find

  const std::string folder = WithTrailingSlash(list_folder);
  std::string joined = folder;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i ? "/" : "") + parts[i];
  if (PathExists(joined)) return joined;

  // The list was made where letter case does not matter; find each component as the disk has it.
  std::string path = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string next = path + parts[i];
    if (!PathExists(next)) {
      const std::optional<std::string> found =
          parts[i] == "." || parts[i] == ".." ? std::nullopt : FindNoCase(path, parts[i]);
      if (!found) return joined;
      next = path + *found;
    }
    path = i + 1 < parts.size() ? next + "/" : next;
  }
  return path;
}

}  // namespace tavora
