/*
 * Splits and compares '/'-separated names with byte operations alone, and asks the disk about them
 * through stat(). Both comparisons share one template whose fold direction is a template argument.
 * The folder, file-name and extension helpers all cut at the last '/' found by rfind. Only
 * AbsolutePath uses std::filesystem, and only the last three functions reach the disk, each
 * through Stat.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavora {

namespace {

// Only ASCII letters change; bytes of 128 and above pass as they are, so UTF-8 sequences compare
// byte for byte.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The direction matters for bytes between the cases: '_' (95) lies between 'Z' (90) and 'a' (97),
// so "A_" sorts after "AB" when folding up but "a_" sorts before "ab" when folding down.
template <char (*Fold)(char)>
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so a UTF-8 byte (0x80 and above) sorts after every ASCII byte.
    const auto x = static_cast<unsigned char>(Fold(a[i]));
    const auto y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Equal up to the shorter length: the shorter name comes first, "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool Stat(const std::string& path, struct stat& st) {
  // An empty path is refused before stat is asked, so it never counts as existing.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  return CompareFolded<Upper>(a, b);
}

int CompareNoCaseFoldingLower(std::string_view a, std::string_view b) {
  return CompareFolded<Lower>(a, b);
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The slash is kept: "a/b.txt" gives "a/", "/x" gives "/".
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ContainingFolder(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A file at the root gives "/" rather than an empty string; "a/b" gives "a".
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string_view LastComponent(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string ExtensionOf(std::string_view path) {
  const std::string file = FileNameOf(path);
  const size_t dot = file.rfind('.');
  // Without a dot the whole file name comes back, so "README" yields "README"; "a.tar.gz" yields
  // "gz".
  return dot == std::string::npos ? file : file.substr(dot + 1);
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

bool IsAbsolutePath(std::string_view name) {
  if (!name.empty() && name.front() == '/') return true;
  // At least four characters are required, which keeps name[2] in range; "C:\" alone is not taken
  // as absolute.
  if (name.size() <= 3) return false;
  return (name[1] == ':' && name[2] == '\\') || (name[0] == '\\' && name[1] == '\\');
}

std::string AbsolutePath(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(name, error);
  // On an error the name comes back unchanged; otherwise "." and ".." parts are removed lexically,
  // without asking the disk.
  return error ? name : whole.lexically_normal().string();
}

std::optional<std::string> PairedName(std::string_view name) {
  // Only the file name's own dot counts; a dot in a folder name is no extension.
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  // dot <= start refuses a dot that opens the file name (".hidden"), and a trailing dot is refused
  // too; past these checks dot - 1 always lies inside the file name.
  if (dot == std::string_view::npos || dot <= start || dot + 1 == name.size()) return std::nullopt;
  std::string paired(name);
  // A reference into the copy, so the switch edits the result in place: "img_L.jpg" becomes
  // "img_R.jpg".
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

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return Stat(path, st) && S_ISREG(st.st_mode);
}

bool IsNonFolderPath(const std::string& path) {
  struct stat st;
  return Stat(path, st) && !S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return Stat(path, st);
}

}  // namespace tavora
