// File names and the few questions asked of the disk about them, in one place. Names are UTF-8
// byte strings separated by '/'; names written on Windows (slide show lists) may use '\' and
// drive letters, and only IsAbsolutePath knows those.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavora {

// Bytes compared with ASCII letters folded to upper case (bytes of multi-byte characters compare
// as they are); <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return CompareNoCase(a, b) == 0;
}

// The same with letters folded to lower case, so that '_' and the like sort before letters: the
// order in which the two names of the command line have always been made a pair.
int CompareNoCaseFoldingLower(std::string_view a, std::string_view b);

// The path up to and including its last '/'; empty when it has none.
std::string FolderOf(std::string_view path);
// The folder that holds a file, as the system names it: without the trailing '/', "/" at the
// root and "." for a bare name.
std::string ContainingFolder(std::string_view path);
// The text after the last '/'.
std::string FileNameOf(std::string_view path);
// The text after the last '/' or '\\', for names that may have been written on Windows.
std::string_view LastComponent(std::string_view name);
// The text after the last dot of the file name; the whole name when it has none.
std::string ExtensionOf(std::string_view path);
// The path with a '/' at its end (an empty path stays empty).
std::string WithTrailingSlash(std::string path);
// "/..." or, for names written on Windows, "X:\..." or "\\..." (longer than 3 characters).
bool IsAbsolutePath(std::string_view name);
// A relative name made whole against the working folder; absolute and empty names stay.
std::string AbsolutePath(const std::string& name);
// The partner of a left or right file: the letter just before the extension's dot exchanged (L
// and R, l and r). Nothing when the name has no such letter.
std::optional<std::string> PairedName(std::string_view name);

// True for an existing regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);
// True for an existing path that is not a folder.
bool IsNonFolderPath(const std::string& path);
// True for a path that exists at all.
bool PathExists(const std::string& path);

}  // namespace tavora
