#include "slideshow/slide_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "image/file_bytes.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "slideshow/list_names.h"
#include "slideshow/list_text.h"

namespace tavora {

namespace {

// Far more than any list holds; a larger file is no list.
constexpr uint64_t kMaxListFileBytes = uint64_t(64) << 20;

bool IsEntryKind(int kind) {
  return kind >= 1 && kind <= 39;
}

void ShowCannotOpen(Shell* shell) {
  ShowMessage(shell, StringText(55), StringText(54), MessageIcon::kWarning);
}

bool ReadListBytes(Shell* shell, const std::string& list_path, std::string& text) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(list_path, bytes, kMaxListFileBytes)) {
    ShowCannotOpen(shell);
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// The last byte of a music name goes when it is a line end, blank, tab or other character below
// '0'. Bytes of a multi-byte character are not line ends: taken as signed they would be, and a
// name ending in one would lose half a character.
std::string MusicValue(std::string_view value) {
  if (!value.empty() && static_cast<unsigned char>(value.back()) < '0') value.remove_suffix(1);
  return std::string(value);
}

void TakeSetting(std::string_view key, std::optional<std::string_view> value, ListSettings& out) {
  if (EqualNoCase(key, "SlideShowList")) {
    out.marked = true;
    return;
  }
  // A key at the very end of the file with no value sets nothing.
  if (!value) return;
  const int number = ListInt(*value);
  if (EqualNoCase(key, "BGMusic")) {
    out.music = MusicValue(*value);
  } else if (EqualNoCase(key, "Font")) {
    // A value without its closing ';' carries the line end, which is no part of a face name.
    const std::string_view face = TrimLineEnd(*value, 2);
    if (!face.empty()) out.font = std::string(face);
  } else if (EqualNoCase(key, "Comment")) {
    out.comment = number != 0 ? 1 : 0;
  } else if (EqualNoCase(key, "CommentSize")) {
    out.comment_size = number >= 1 && number <= 50 ? number : 5;
  } else if (EqualNoCase(key, "Floatingwindow")) {
    out.floating_window = number >= 0 && number <= 20 ? number : 5;
  } else if (EqualNoCase(key, "SlideShow")) {
    out.slide_show = number;
  } else if (EqualNoCase(key, "MovieBGMStop")) {
    out.movie_bgm_stop = number;
  } else if (EqualNoCase(key, "Repeat")) {
    out.repeat = number;
  } else if (EqualNoCase(key, "StereoEffect")) {
    // Out of range names no transition; what was set before stays.
    if (number >= 0 && number <= 6) out.stereo_effect = number;
  } else if (EqualNoCase(key, "StereoType")) {
    if (number >= 0 && number <= 27) out.stereo_type = number;
  } else if (EqualNoCase(key, "ScreenSize")) {
    out.screen_size = number;
  } else if (EqualNoCase(key, "DispWidth")) {
    const int64_t doubled = int64_t(number) * 2;
    out.disp_width = int(std::clamp<int64_t>(doubled, INT_MIN, INT_MAX));
  } else if (EqualNoCase(key, "DispHeight")) {
    out.disp_height = number;
  }
}

// A first field that is a number and nothing else (blanks allowed).
bool IsPlainNumber(std::string_view field) {
  for (const char c : field)
    if (c != ' ' && (c < '0' || c > '9')) return false;
  return true;
}

// The fields of an entry line after its kind; false when the line runs out of fields.
bool ReadEntryFields(ListFields& fields, int file_kind, ListEntry& out) {
  const bool extended = file_kind >= 10;
  const bool pair = file_kind == 5 || file_kind == 21;
  const int count = 2 + (extended ? 2 : 0) + 1 + (pair ? 1 : 0);
  std::optional<std::string_view> values[6];
  for (int i = 0; i < count; ++i) {
    values[i] = fields.Next();
    if (!values[i]) return false;
  }
  int at = 0;
  out.kind = EntryKindFor(file_kind);
  out.interval = ListInt(*values[at++]);
  out.swap = ListInt(*values[at++]);
  out.panorama = extended ? ListInt(*values[at++]) : 0;
  out.width = extended ? ListInt(*values[at++]) : 0;
  out.left = std::string(TrimLineEnd(*values[at++], 2));
  out.right = pair ? std::string(TrimLineEnd(*values[at++], 2)) : out.left;
  std::string_view comment = fields.Rest();
  while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r'))
    comment.remove_suffix(1);
  while (!comment.empty() && comment.back() == ';') comment.remove_suffix(1);
  out.comment = std::string(comment);
  return true;
}

}  // namespace

int EntryKindFor(int file_kind) {
  if (file_kind == 5 || file_kind == 21) return 11;
  if (file_kind >= 10 && file_kind <= 29) return file_kind - 10;
  return file_kind;
}

ListSettings ParseListHeader(std::string_view bytes) {
  ListSettings out;
  ForEachListLine(ListTextOf(bytes), [&](std::string_view line) {
    ListFields fields(line);
    const std::optional<std::string_view> first = fields.Next();
    if (!first) return true;  // separators only
    if (IsEntryKind(ListInt(*first))) ++out.entry_count;
    TakeSetting(*first, fields.Next(), out);
    return true;
  });
  return out;
}

bool ParseListEntry(std::string_view bytes, int n, ListEntry& entry) {
  if (n < 0) return false;
  bool found = false;
  int counter = 0;
  ForEachListLine(ListTextOf(bytes), [&](std::string_view line) {
    ListFields fields(line);
    const std::optional<std::string_view> first = fields.Next();
    if (!first || !IsPlainNumber(*first)) return true;
    const int file_kind = ListInt(*first);
    if (!IsEntryKind(file_kind)) return true;
    ++counter;
    // A line too short to be an entry still takes its position, so the positions counted when
    // the list was opened stay right.
    if (std::count(line.begin(), line.end(), ';') < 5) return true;
    if (counter != n + 1) return true;
    ListEntry read;
    if (ReadEntryFields(fields, file_kind, read)) {
      entry = std::move(read);
      found = true;
    }
    return false;
  });
  return found;
}

bool ReadListHeader(Shell* shell, const std::string& list_path, ListSettings& out) {
  out = ListSettings{};
  std::string bytes;
  if (!ReadListBytes(shell, list_path, bytes)) return false;
  out = ParseListHeader(bytes);
  // Music is always beside the list, however the name is written.
  if (!out.music.empty()) out.music = ResolveRelativeListName(FolderOf(list_path), out.music);
  return true;
}

bool ReadListEntry(Shell* shell, const std::string& list_path, int n, ListEntry& entry) {
  std::string bytes;
  if (!ReadListBytes(shell, list_path, bytes)) return false;
  ListEntry read = entry;
  if (!ParseListEntry(bytes, n, read)) return false;
  const std::string folder = FolderOf(list_path);
  read.left = ResolveListName(folder, read.left);
  read.right = ResolveListName(folder, read.right);
  entry = std::move(read);
  return true;
}

void ApplyListSettings(const ListSettings& list, ViewState& view, int& repeat,
                       int& movie_bgm_stop) {
  if (list.font) view.comment_font = *list.font;
  if (list.comment) view.comment_on = *list.comment;
  if (list.comment_size) view.comment_size = *list.comment_size;
  if (list.floating_window) view.floating_offset = *list.floating_window;
  if (list.slide_show) view.slide_show_on = *list.slide_show == 1 ? 1 : 0;
  if (list.movie_bgm_stop) movie_bgm_stop = *list.movie_bgm_stop;
  if (list.repeat) repeat = *list.repeat;
  if (list.stereo_effect) view.transition_type = *list.stereo_effect;
  if (list.stereo_type) view.stereo_type = *list.stereo_type;
}

void ApplyEntryView(const ListEntry& entry, ViewState& view) {
  if (entry.panorama == 1) {
    view.panorama_scroll = 0;
    view.zoom = 0;
    view.fit = 1;
  } else if (entry.panorama > 1) {
    view.panorama_scroll = entry.panorama - 1;
  }
  if (entry.width == 1) view.width_mode = 0;
  if (entry.width == 2) view.width_mode = 5;
}

bool IsListFileName(std::string_view path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && EqualNoCase(std::string_view(name).substr(dot + 1), "txt");
}

}  // namespace tavora
