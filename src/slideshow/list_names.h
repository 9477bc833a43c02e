// File names as lists hold them. Lists made on Windows separate folders with '\' and may name a
// file in another letter case than the disk has; lists made here hold ordinary paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavora {

// "/..." or, for names written on Windows, "X:\..." or "\\..." (longer than 3 characters).
bool IsListAbsolutePath(std::string_view name);

// The file a list's name stands for. An absolute name is kept as it is (a Windows one cannot be
// opened here, and the loader says so). A relative one is taken in list_folder with '\' read as
// '/'; when that file is not there, each component is looked up without regard to letter case.
// What cannot be found is returned as joined, for the loader to report.
std::string ResolveListName(const std::string& list_folder, std::string_view name);
// The same for a name that is always taken in list_folder, however it begins.
std::string ResolveRelativeListName(const std::string& list_folder, std::string_view name);

// The folder part of a path, with its trailing '/'; empty when it has none.
std::string ListFolderOf(std::string_view path);
// The text after the last '/'.
std::string ListFileNameOf(std::string_view path);
// The path with a '/' at its end (an empty path stays empty).
std::string WithTrailingSlash(std::string path);

// The partner of a left or right file: the letter just before the extension's dot exchanged (L
// and R, l and r). Nothing when the name has no such letter.
std::optional<std::string> ListPairedName(std::string_view name);

// True for an existing path that is not a folder.
bool IsFileThere(const std::string& path);

}  // namespace tavora
