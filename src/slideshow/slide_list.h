// Slide show list files: the show-wide settings at their head and the entries, one picture or
// pair per line. Opening a list reads the settings and counts the entries once; each entry is
// read again from the file when its position is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "state/view_state.h"

namespace tavora {

// What a list's settings lines gave; what a list does not set stays unset, so the show keeps the
// values it had. Range rules are already applied: a value that is out of range either became its
// default or left the setting unset.
struct ListSettings {
  bool marked = false;  // the SlideShowList line was seen
  int entry_count = 0;
  std::string music;  // background music, in the list's folder; empty for none
  std::optional<std::string> font;
  std::optional<int> comment;          // 0 or 1
  std::optional<int> comment_size;     // 1..50
  std::optional<int> floating_window;  // 0..20
  std::optional<int> slide_show;       // the show runs when it is 1
  std::optional<int> movie_bgm_stop;   // 1: music pauses while a movie entry is shown
  std::optional<int> repeat;           // 0: stepping past the last entry ends the program
  std::optional<int> stereo_effect;    // transition type 0..6
  std::optional<int> stereo_type;      // stereo method 0..27
  // Display values the program holds while it runs (never stored); display width is doubled.
  std::optional<int> screen_size;
  std::optional<int> disp_width;
  std::optional<int> disp_height;

  bool operator==(const ListSettings&) const = default;
};

// One entry as the viewer takes it.
struct ListEntry {
  int kind = 0;      // 0-9 one stereo file, 11 a left and right file, 30-39 a 360 picture or movie
  int interval = 0;  // tenths of a second; 0 keeps the current interval
  int swap = 0;
  std::string left, right;  // right equals left for one-file kinds
  std::string comment;
  int panorama = 0;  // 0 unchanged, 1 off and fitted, n > 1 panorama scroll n - 1
  int width = 0;     // 0 unchanged, 1 normal, 2 double width

  bool operator==(const ListEntry&) const = default;
};

// The settings of list text (the file's bytes); the music name is left as written.
ListSettings ParseListHeader(std::string_view bytes);
// Entry n (from 0) of list text, names as written. False when there is no such entry or its line
// is cut short; `entry` is then untouched.
// A slide show list is known by its name: a ".txt" extension in any letter case.
bool IsListFileName(std::string_view path);

bool ParseListEntry(std::string_view bytes, int n, ListEntry& entry);
// The kind the viewer works with for a kind number of the file (1..39).
int EntryKindFor(int file_kind);

// Reads the settings of the list file. False, with "Cannot open Image file list !" shown and an
// empty result, when the file cannot be read. The music becomes a path in the list's folder.
bool ReadListHeader(Shell* shell, const std::string& list_path, ListSettings& out);
// Reads entry n (from 0), its names resolved against the list's folder (ResolveListName). False
// when the file cannot be read (with the message above) or has no such entry; `entry` is then
// untouched.
bool ReadListEntry(Shell* shell, const std::string& list_path, int n, ListEntry& entry);

// Puts what the list set into the view and the show's own values. Display values and the music
// are the caller's to use.
void ApplyListSettings(const ListSettings& list, ViewState& view, int& repeat, int& movie_bgm_stop);
// The entry's panorama and width fields.
void ApplyEntryView(const ListEntry& entry, ViewState& view);

}  // namespace tavora
