// Listing the pictures of a folder: which files a scan keeps, in which order, and where a given
// file is among them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavora {

// Names longer than a picture list slot holds are skipped, never cut.
inline constexpr size_t kMaxListedName = 127;
// The most names a folder scan keeps: the first found, then sorted.
inline constexpr int kMaxListedFiles = 5000;

struct FolderScan {
  std::vector<std::string> names;  // file names without folder, sorted with letters folded
  int index = 0;                   // the scanned path's position, 0 when absent
};
// Lists the files of the path's folder that are not empty and match the file kind (0 every
// supported kind; see PictureTypeMatches), and finds the path among them. A folder that cannot
// be read gives an empty list.
FolderScan ScanFolder(std::string_view path, int kind);
// How many such files the path's folder holds (at most 5000); 0 when it cannot be read.
int CountFolder(std::string_view path, int kind);

// The filters of the file-open dialogs; the one chosen decides which kinds a folder scan keeps.
enum class OpenFilter : int { kStereo = 1, kImages = 2, kVideos = 3, kAll = 4 };
// The folder-scan kind for a filter: stills only, movies only, or every supported kind.
int ScanKindFor(OpenFilter filter);

}  // namespace tavora
