// Every command of the main window: its id, the menu it sits in (none for key-only commands), the
// menu text with its shortcut hint after a tab, and the keys that trigger it. Menus, shortcuts,
// the control panel and the 3D output all end in the same command ids.
#pragma once

#include <span>
#include <string_view>

#include "control/command_id.h"

namespace tavora {

enum class Menu { kNone, kFile, kView, kStereo, kSlideShow, kMovie, kHelp };

struct CommandEntry {
  CommandId id;
  Menu menu;
  std::string_view text;  // menu text, "&" marks the mnemonic, "\t" starts the shortcut hint
  std::string_view keys;  // the keys that act, in QKeySequence's portable form, ';'-separated
};

// In menu order within each menu.
std::span<const CommandEntry> CommandTable();
// The title of a menu as shown in the menu bar.
std::string_view MenuTitle(Menu menu);

}  // namespace tavora
