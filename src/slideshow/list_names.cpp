#include "slideshow/list_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "slideshow/list_text.h"

namespace tavora {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals wanted but for letter case; the same name always gives
// the same choice, even where several such entries exist.
std::optional<std::string> FindNoCase(const std::string& folder, const std::string& wanted) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          &::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (!EqualNamesNoCase(name, wanted)) continue;
    if (!best || name < *best) best = std::string(name);
  }
  return best;
}

}  // namespace

bool IsListAbsolutePath(std::string_view name) {
  if (!name.empty() && name.front() == '/') return true;
  if (name.size() <= 3) return false;
  return (name[1] == ':' && name[2] == '\\') || (name[0] == '\\' && name[1] == '\\');
}

std::string ResolveListName(const std::string& list_folder, std::string_view name) {
  if (name.empty() || IsListAbsolutePath(name)) return std::string(name);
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
  if (Exists(joined)) return joined;

  // The list was made where letter case does not matter; find each component as the disk has it.
  std::string path = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string next = path + parts[i];
    if (!Exists(next)) {
      const std::optional<std::string> found =
          parts[i] == "." || parts[i] == ".." ? std::nullopt : FindNoCase(path, parts[i]);
      if (!found) return joined;
      next = path + *found;
    }
    path = i + 1 < parts.size() ? next + "/" : next;
  }
  return path;
}

std::string ListFolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ListFileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

std::optional<std::string> ListPairedName(std::string_view name) {
  // Only the file name's own dot counts; a dot in a folder name is no extension.
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= start || dot + 1 == name.size()) return std::nullopt;
  std::string paired(name);
  char& letter = paired[dot - 1];
  switch (letter) {
    case 'L':
      letter = 'R';
      break;
    case 'R':
      letter = 'L';
      break;
    case 'l':
      letter = 'r';
      break;
    case 'r':
      letter = 'l';
      break;
    default:
      return std::nullopt;
  }
  return paired;
}

bool IsFileThere(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace tavora
