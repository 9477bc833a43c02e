/*
 * A fixed table of the program's commands. Each entry gives a command id, the menu it belongs to
 * or Menu::kNone, its menu label and its key string. CommandTable hands the whole array out
 * read-only, and MenuTitle gives the title for each menu group, so menus and key bindings can both
 * be built from this one list. Nothing here changes at run time.
 */
#include "app/command_table.h"

namespace tavora {

namespace {

// Entries are grouped by menu: File, View, Stereo, Slide Show, Movie and Help, then the key-only
// entries. In a label, the text after a tab is the shortcut hint shown beside the item. In a key
// string, ';' separates several keys bound to one command, as in "Return;Enter". An empty key
// string leaves the command without a key. Entries with Menu::kNone have an empty label.
constexpr CommandEntry kCommands[] = {
    {4002, Menu::kFile, "Open Stereo &Image...\tW", "W"},
    {4004, Menu::kFile, "Open &Left/Right Images...\tO", "O"},
    {4000, Menu::kFile, "Open 360 Image...", ""},
    {4012, Menu::kFile, "Open Slide Show List...\tS", "S"},
    {2158, Menu::kFile, "Make/Edit a Slide Show List...", ""},
    {4039, Menu::kFile, "Add JPEG Comment\tK", "K"},
    {4011, Menu::kFile, "&Preferences...", ""},
    {2159, Menu::kFile, "Monitor Preferences...\tShift+W", "Shift+W"},
    {2149, Menu::kFile, "Delete most-recently-used files", ""},
    {4006, Menu::kFile, "E&xit\tESC", "Esc"},

    {2160, Menu::kView, "Full-&Screen\tAlt+Enter", "Alt+Return;Alt+Enter"},
    {4010, Menu::kView, "Full screen based on monitor setting\tEnter", "Return;Enter"},
    {4016, Menu::kView, "&Fit To Window\tF", "F"},
    {4017, Menu::kView, "&Normal Size(100%)\tJ", "J"},
    {4042, Menu::kView, "2 x width\tShift+M", "Shift+M"},
    {4045, Menu::kView, "Half width\tCtrl+M", "Ctrl+M"},
    {4018, Menu::kView, "Zoom &In\tPageUp or Wheel", "PgUp"},
    {4019, Menu::kView, "Zoom &Out\tPageDown or Wheel", "PgDown"},
    {4047, Menu::kView, "Anti-aliasing(Low speed)\tCtrl+Q", "Ctrl+Q"},
    {3005, Menu::kView, "&Swap Left/Right\tX", "X"},
    {4032, Menu::kView, "Comment ON/OFF\tT", "T"},
    {4023, Menu::kView, "Floating window(Front)\tRight Arrow", "Left"},
    {4024, Menu::kView, "Floating window(Back)\tLeft Arrow", "Right"},
    {4030, Menu::kView, "Floating window(Reset)\tUp Arrow", "Up"},
    {4037, Menu::kView, "Control panel Show/Hide\tC", "C"},

    {1000, Menu::kStereo, "&Side-by-side\tF9", "F9"},
    {1001, Menu::kStereo, "Mirror Left\tShift+F9", "Shift+F9"},
    {1002, Menu::kStereo, "Mirror Right\tCtrl+F9", "Ctrl+F9"},
    {1003, Menu::kStereo, "Mirror Both\tCtrl+Shift+F9", "Ctrl+Shift+F9"},
    {1004, Menu::kStereo, "&Above/Below\tF10", "F10"},
    {1005, Menu::kStereo, "Mirror Top\tShift+F10", "Shift+F10"},
    {1006, Menu::kStereo, "Mirror Bottom\tCtrl+F10", "Alt+F10"},
    {1007, Menu::kStereo, "Mirror Both\tCtrl+Shift+F10", "Ctrl+Shift+F10"},
    {1009, Menu::kStereo, "Gray Anaglyph(red/cyan)\tF6", "F6"},
    {1010, Menu::kStereo, "Gray Anaglyph(red/green)\tShift+F6", "Shift+F6"},
    {1011, Menu::kStereo, "Gray Anaglyph(red/blue)\tCtrl+F6", "Ctrl+F6"},
    {1012, Menu::kStereo, "Gray Anaglyph(yellow/blue)\tCtrl+Shift+F6", "Ctrl+Shift+F6"},
    {1013, Menu::kStereo, "ColorAnaglyph\tCtrl+F7", "Ctrl+F7"},
    {1014, Menu::kStereo, "Half ColorAnaglyph\tShift+F7", "Shift+F7"},
    {1015, Menu::kStereo, "ColorAnaglyph(Dubois)\tF7", "F7"},
    {1016, Menu::kStereo, "Color(yellow/blue)\tAlt+F7", "Alt+F7"},
    {1017, Menu::kStereo, "Half Color(yellow/blue)\tCtrl+Alt+F7", "Ctrl+Alt+F7"},
    {1018, Menu::kStereo, "&Row Interlaced\tF4", "F4"},
    {1019, Menu::kStereo, "&Column Interlaced\tAlt+F4", "Alt+F4"},
    {1020, Menu::kStereo, "&Sharp 3D LCD\tShift+F4", "Shift+F4"},
    {1021, Menu::kStereo, "3D &DLP TV\tCtrl+Alt+F4", "Ctrl+Alt+F4"},
    {1022, Menu::kStereo, "3D VISION\tF8", "F8"},
    {1023, Menu::kStereo, "IZ3D\tCtrl+F8", "Ctrl+F8"},
    {1024, Menu::kStereo, "Single Image View\tF11", "F11"},
    {1027, Menu::kStereo, "Source Image\tShift+F11", "Shift+F11"},

    {4007, Menu::kSlideShow, "&Next Image\tSpace", "Space"},
    {4008, Menu::kSlideShow, "&Previous Image\tBack space", "Backspace"},
    {4009, Menu::kSlideShow, "Slide S&how ON/OFF\tA", "A"},

    {4014, Menu::kMovie, "Stop/Resume\tF2 or Mouse L Click", "F2"},
    {4015, Menu::kMovie, "Stop/Resume(from start frame)\tF3 or Mouse R Click", "F3"},
    {4020, Menu::kMovie, "Next frame(Movie)\tCtrl+Space", "Ctrl+Space"},
    {4021, Menu::kMovie, "Previous frame(Movie)\tCtrl+BackSpace", "Ctrl+Backspace"},
    {4038, Menu::kMovie, "Movie Frame Copy\tCtrl+C", "Ctrl+C"},

    {4034, Menu::kHelp, "Help ON/OFF\tF1", "F1"},
    {3304, Menu::kHelp, "&Help...\tF1 or H", ""},
    {2125, Menu::kHelp, "Help(&WEB)", ""},
    {2040, Menu::kHelp, "&About...", ""},

    // Keys without a menu item.
    {1104, Menu::kNone, "", "H"},
    {4031, Menu::kNone, "", "Down"},
    {4061, Menu::kNone, "", "M"},
    {4060, Menu::kNone, "", "P"},
    {4048, Menu::kNone, "", "Ctrl+Alt+P"},
    {4046, Menu::kNone, "", "Ctrl+E"},
    {4043, Menu::kNone, "", "Ctrl++"},
    {4044, Menu::kNone, "", "Ctrl+-"},
    {4051, Menu::kNone, "", "Ctrl+1"},
    {4052, Menu::kNone, "", "Ctrl+2"},
    {4053, Menu::kNone, "", "Ctrl+3"},
    {4054, Menu::kNone, "", "Ctrl+4"},
    {4055, Menu::kNone, "", "Ctrl+5"},
    {4056, Menu::kNone, "", "Ctrl+6"},
    {4057, Menu::kNone, "", "Ctrl+7"},
    {4058, Menu::kNone, "", "Ctrl+8"},
    {4059, Menu::kNone, "", "Ctrl+9"},
    {5000, Menu::kNone, "", "0"},
    {5001, Menu::kNone, "", "1"},
    {5002, Menu::kNone, "", "2"},
    {5003, Menu::kNone, "", "3"},
    {5004, Menu::kNone, "", "4"},
    {5005, Menu::kNone, "", "5"},
    {5006, Menu::kNone, "", "6"},
    {5007, Menu::kNone, "", "7"},
    {5008, Menu::kNone, "", "8"},
    {5009, Menu::kNone, "", "9"},
    {1051, Menu::kNone, "", "Alt+Y"},
};

}  // namespace

// Returns a view over the static array itself, so no entry is copied and the span stays valid for
// the whole run. Its size is the number of entries in kCommands.
std::span<const CommandEntry> CommandTable() {
  return kCommands;
}

// The title of the menu a group of entries goes into, written in the same '&' mnemonic form as the
// labels. Menu::kNone has no menu of its own, so it gets no title.
std::string_view MenuTitle(Menu menu) {
  switch (menu) {
    case Menu::kFile:
      return "&File";
    case Menu::kView:
      return "&View";
    case Menu::kStereo:
      return "&Stereo";
    case Menu::kSlideShow:
      return "Slide Sh&ow";
    case Menu::kMovie:
      return "&Movie";
    case Menu::kHelp:
      return "&Help";
    case Menu::kNone:
      break;
  }
  // Reached for Menu::kNone and for any value outside the listed cases, since the switch has no
  // default.
  return "";
}

}  // namespace tavora
