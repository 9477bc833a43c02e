#include "control/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "image/picture_type.h"
#include "platform/paths.h"

namespace tavora {
namespace {

// Calls fn(name) for each regular, non-empty file of the folder whose name fits a list slot and
// matches the kind, until fn returns false.
template <typename Fn>
bool ForEachListedFile(const std::string& folder, int kind, Fn fn) {
  const std::string dir = folder.empty() ? std::string(".") : folder;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  const int dir_fd = ::dirfd(d);
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name(entry->d_name);
    if (name.size() > kMaxListedName || PictureTypeMatches(name, kind) != 1) continue;
    struct stat st;
    if (::fstatat(dir_fd, entry->d_name, &st, 0) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) continue;
    if (!fn(name)) break;
  }
  ::closedir(d);
  return true;
}

}  // namespace

FolderScan ScanFolder(std::string_view path, int kind) {
  FolderScan scan;
  const std::string folder = FolderOf(path);
  ForEachListedFile(folder, kind, [&](std::string_view name) {
    scan.names.emplace_back(name);
    return int(scan.names.size()) < kMaxListedFiles;
  });
  // Names that differ only in letter case can both exist here; bytes decide between them so the
  // order is always the same.
  std::sort(scan.names.begin(), scan.names.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  const std::string wanted = FileNameOf(path);
  auto it = std::find(scan.names.begin(), scan.names.end(), wanted);
  if (it == scan.names.end())
    it = std::find_if(scan.names.begin(), scan.names.end(),
                      [&](const std::string& name) { return EqualNoCase(name, wanted); });
  scan.index = it == scan.names.end() ? 0 : int(it - scan.names.begin());
  return scan;
}

int CountFolder(std::string_view path, int kind) {
  int count = 0;
  if (!ForEachListedFile(FolderOf(path), kind,
                         [&](std::string_view) { return ++count < kMaxListedFiles; }))
    return 0;
  return count;
}

int ScanKindFor(OpenFilter filter) {
  switch (filter) {
    case OpenFilter::kImages:
      return kStillPictures;
    case OpenFilter::kVideos:
      return kMovies;
    default:
      return kAllKnown;
  }
}

}  // namespace tavora
