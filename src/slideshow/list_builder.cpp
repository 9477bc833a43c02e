/*
 * Adds picture entries to a slideshow list file and gathers the names the list builder dialog
 * offers. WriteListEntries drops names that cannot be stored and opens the list through
 * FileRewrite. It adds the template when the list has at most one line, then one line per picture
 * or left/right pair, sorted without regard to case, and commits the whole file at once.
 * ListFolderFiles, ParseSelectedNames and KeepExistingFiles produce the names, and
 * ListBuilderFolder gives the folder they are in.
 */
#include "slideshow/list_builder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "image/picture_type.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "slideshow/file_rewrite.h"
#include "slideshow/list_names.h"
#include "slideshow/list_text.h"

namespace tavora {

namespace {

// Cap on the names gathered by ListFolderFiles and ParseSelectedNames.
constexpr int kMaxBuilderNames = 5000;
constexpr size_t kMaxListedName = 127;  // what a picture list slot holds; longer names are skipped

constexpr std::string_view kTemplate =
    "SlideShowList;;\t//Tavora File List\r\n"
    "//BGMusic;sample.mid;;\r\n"
    "//MovieBGMStop;1;;\r\n"
    "Repeat;1;;\t//Repeat:ON\r\n"
    "SlideShow;1;;\t//SlideShow:ON\r\n"
    "StereoEffect;1;;\t//StereoEffect:Random\r\n"
    "StereoType;0;;\t//StereoType:Side-by-side\r\n"
    "ScreenSize;1;;\t//CanvasSize:Screen size\r\n"
    "//DispWidth;1024;;\r\n"
    "//DispHeight;768;;\r\n"
    "Font;Times New Roman;;\t//Font:Times New Roman\r\n"
    "Comment;1;;\t//Comment:ON\r\n"
    "CommentSize;5;;\t//CommentSize:Canvas height x 5%\r\n"
    "Floatingwindow;0;;\t//Floatingwindow:Canvas Width x 0%\r\n";

void ShowError(Shell* shell, int id) {
  ShowMessage(shell, StringText(id), StringText(2505), MessageIcon::kWarning);
}

// Letters only; bytes of multi-byte characters stay as they are.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// A name with a field separator or a line end in it cannot be read back from a list: it would be
// cut at the ';', or its line would become two.
bool FitsInList(std::string_view name) {
  return name.find_first_of(";\r\n") == std::string_view::npos;
}

// The comment runs to the line end, so a line end inside it would start a line of its own.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// Fields(11, 30, 0, "a.jpg") gives "11;30;0;0;0;a.jpg;", so every field, the name included, ends
// with ';'.
std::string Fields(int kind, int interval, int swap, const std::string& name) {
  return std::to_string(kind) + ";" + std::to_string(interval) + ";" + std::to_string(swap) +
         ";0;0;" + name + ";";
}

}  // namespace

std::string_view ListTemplate() {
  return kTemplate;
}

int WriteListEntries(Shell* shell, const std::string& list_path, const std::string& current_folder,
                     std::vector<std::string> names, const ListBuildOptions& options) {
  const bool left_right = options.input_type == kListLeftRight;
  if (list_path.empty()) {
    ShowError(shell, 2677);
    return -1;
  }
  // Taken before filtering, so names dropped here are counted as skipped further down.
  const size_t given = names.size();
  std::erase_if(names, [](const std::string& name) { return !FitsInList(name); });
  // Without a right folder, the names pair off two by two, and an odd count would leave a left
  // file without its right one.
  if (left_right && !options.use_right_folder && names.size() % 2 != 0) {
    ShowError(shell, 2678);
    return -1;
  }
  FileRewrite file;
  if (!file.Open(list_path)) {
    ShowError(shell, 2679);
    return -1;
  }

  std::string content = file.old_content();
  // Entries appended to a last line without its line end would run into it and spoil both.
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') content += "\r\n";
  // Counted on the old bytes as a list reader sees them, so the line end just appended does not
  // change the count.
  if (CountListLines(ListTextOf(file.old_content())) <= 1) content += kTemplate;

  // Byte order breaks ties, so names differing only in case still sort the same way each time;
  // "B.jpg" and "a.jpg" give a.jpg, then B.jpg.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  const std::string folder = WithTrailingSlash(current_folder);
  const auto listed = [&](const std::string& name) {
    std::string text = options.full_path ? folder + name : name;
    // Lowered runs on the whole text, so with full_path the folder is lowered too.
    return options.lower_case ? Lowered(std::move(text)) : text;
  };
  const int kind = left_right ? 21 : 11;
  const std::string comment = OneLine(options.comment);
  size_t skipped = given - names.size();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string picture = listed(names[i]);
    std::string line = Fields(kind, options.interval, options.swap ? 1 : 0, picture);
    if (left_right && options.use_right_folder) {
      // The right file has the left one's file name in right_folder; if that is not a plain file,
      // PairedName's alternative is tried.
      std::string right = WithTrailingSlash(options.right_folder) + FileNameOf(names[i]);
      if (!IsNonFolderPath(right)) {
        const std::optional<std::string> paired = PairedName(right);
        right = paired && IsNonFolderPath(*paired) ? *paired : std::string();
      }
      // Such a picture gets a message and no line, and counts as skipped.
      if (right.empty() || !FitsInList(right)) {
        ShowMessage(shell, "Not find pair image file!", picture, MessageIcon::kNone);
        ++skipped;
        continue;
      }
      line += right + ";";
    } else if (left_right) {
      // Consecutive sorted names form a pair, and the loop's own ++i then moves past both; the
      // even-count check keeps names[++i] in range.
      line += listed(names[++i]) + ";";
    }
    // A finished line reads, for example, "11;30;0;0;0;a.jpg;caption;;\r\n".
    content += line + comment + ";;\r\n";
  }

  if (!file.Commit(content)) {
    ShowError(shell, 2679);
    return -1;
  }
  // Counts files, not lines: a pair taken from the names adds two.
  const int added = int(given - skipped);
  ShowMessage(shell, StringFormat<2680>(added), StringText(2682), MessageIcon::kNone);
  return added;
}

int ListScanKindFor(int filter_index) {
  // Filters 2 and 3 pick one kind; 1, 4 and any other value give every known kind.
  switch (filter_index) {
    case 2:
      return kStillPictures;
    case 3:
      return kMovies;
    default:
      return kAllKnown;
  }
}

std::vector<std::string> ListFolderFiles(const std::string& folder, int kind) {
  std::vector<std::string> names;
  // The unique_ptr closes the directory on each return; an empty folder name means the working
  // directory.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          &::closedir);
  if (!dir) return names;
  const int dir_fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    // Overlong names are skipped before any stat call, and only a PictureTypeMatches result of
    // exactly 1 is taken.
    if (name.size() > kMaxListedName || PictureTypeMatches(name, kind) != 1) continue;
    struct stat st;
    // Flag 0 follows symbolic links, so a link to a non-empty regular file is listed too.
    if (::fstatat(dir_fd, entry->d_name, &st, 0) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) continue;
    names.emplace_back(name);
    // At the cap, the names are the first 5000 in readdir order, unsorted.
    if (int(names.size()) == kMaxBuilderNames) break;
  }
  return names;
}

std::string ListBuilderFolder(const std::string& dialog_folder, const std::string& selected_path) {
  struct stat st;
  // A missing dialog folder, or one that is not a folder, falls back to the selected file's
  // folder.
  if (!dialog_folder.empty() && ::stat(dialog_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return WithTrailingSlash(dialog_folder);
  return WithTrailingSlash(FolderOf(selected_path));
}

std::vector<std::string> ParseSelectedNames(std::string_view text, std::string_view selected_path) {
  std::vector<std::string> names;
  if (text.empty()) return names;
  const std::vector<std::string> one{FileNameOf(selected_path)};
  // Unquoted text means a single selection, named from selected_path rather than from the text.
  if (text.front() != '"') return one;
  bool quoted = false;
  std::string name;
  const auto end_name = [&] {
    // Empty names from repeated spaces are dropped, and names past the cap are ignored.
    if (!name.empty() && int(names.size()) < kMaxBuilderNames) names.push_back(name);
    name.clear();
  };
  // Quotes switch quoting and are dropped, and a space outside quotes ends a name; "a.jpg" "b
  // c.jpg" gives a.jpg and b c.jpg.
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      end_name();
    } else {
      name.push_back(c);
    }
  }
  end_name();
  // A single quoted name is also replaced by the selected path's file name.
  return names.size() == 1 ? one : names;
}

std::vector<std::string> KeepExistingFiles(const std::string& folder,
                                           const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  const std::string base = WithTrailingSlash(folder);
  // Each name is checked with the folder in front, and the order is kept.
  for (const std::string& name : names)
    if (IsNonFolderPath(base + name)) kept.push_back(name);
  return kept;
}

}  // namespace tavora
