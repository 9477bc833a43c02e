/*
 * Holds the main window's one static list of commands, each pairing a command id with its menu,
 * menu text and trigger keys, and hands it out as a span alongside the menu-bar titles. Stereo
 * method entries get their ids through Method, which adds the method's code to the first stereo
 * method id, so the table follows whatever codes CodeOf gives. Entries run menu by menu in the
 * order they are shown. Key-only commands come last, with Menu::kNone and empty text. The movie
 * rates and go-to digits are listed member by member with Nth, each with one key.
 */
#include "control/command_table.h"

#include "stereo/stereo_method.h"

namespace tavora {

namespace {

using M = StereoMethod;
// Turns a method into its command id as code plus kStereoMethodFirst: a method whose code is 3
// becomes command 1003. It must be constexpr because the table below is a constexpr array built at
// compile time, so every id in it has to be a constant expression.
constexpr CommandId Method(StereoMethod method) {
  return StereoMethodCommand(CodeOf(method));
}

// Desktops take some listed keys before a program sees them (Ctrl+Alt+F1-F12 switch consoles,
// Alt+F4 closes the window, Alt+F7 and Alt+F10 move and maximise it): each such method has a free
// second key as well, shown in its menu text.
constexpr CommandEntry kCommands[] = {
    {CommandId::kAskStereoFile, Menu::kFile, "Open Stereo &Image...\tW", "W"},
    {CommandId::kAskLeftFile, Menu::kFile, "Open &Left/Right Images...\tO", "O"},
    {CommandId::kOpen360, Menu::kFile, "Open 360 Image...", ""},
    {CommandId::kAskList, Menu::kFile, "Open Slide Show List...\tS", "S"},
    {CommandId::kMakeSlideShowList, Menu::kFile, "Make/Edit a Slide Show List...", ""},
    {CommandId::kAddJpegComment, Menu::kFile, "Add JPEG Comment\tK", "K"},
    {CommandId::kPreferences, Menu::kFile, "&Preferences...", ""},
    {CommandId::kMonitorPreferences, Menu::kFile, "Monitor Preferences...\tShift+W", "Shift+W"},
    {CommandId::kDeleteRecentFiles, Menu::kFile, "Delete most-recently-used files", ""},
    {CommandId::kExit, Menu::kFile, "E&xit\tESC", "Esc"},

    {CommandId::kFullScreenOwnMonitor, Menu::kView, "Full-&Screen\tAlt+Enter",
     "Alt+Return;Alt+Enter"},
    {CommandId::kFullScreenBySelection, Menu::kView, "Full screen based on monitor setting\tEnter",
     "Return;Enter"},
    {CommandId::kFit, Menu::kView, "&Fit To Window\tF", "F"},
    {CommandId::kNormalSize, Menu::kView, "&Normal Size(100%)\tJ", "J"},
    {CommandId::kDoubleWidth, Menu::kView, "2 x width\tShift+M", "Shift+M"},
    {CommandId::kHalfWidth, Menu::kView, "Half width\tCtrl+M", "Ctrl+M"},
    {CommandId::kZoomIn, Menu::kView, "Zoom &In\tPageUp or Wheel", "PgUp"},
    {CommandId::kZoomOut, Menu::kView, "Zoom &Out\tPageDown or Wheel", "PgDown"},
    {CommandId::kHighQuality, Menu::kView, "Anti-aliasing(Low speed)\tCtrl+Q", "Ctrl+Q"},
    {CommandId::kSwap, Menu::kView, "&Swap Left/Right\tX", "X"},
    {CommandId::kComment, Menu::kView, "Comment ON/OFF\tT", "T"},
    {CommandId::kFloatFront, Menu::kView, "Floating window(Front)\tRight Arrow", "Left"},
    {CommandId::kFloatBack, Menu::kView, "Floating window(Back)\tLeft Arrow", "Right"},
    {CommandId::kFloatReset, Menu::kView, "Floating window(Reset)\tUp Arrow", "Up"},
    {CommandId::kControlPanel, Menu::kView, "Control panel Show/Hide\tC", "C"},

    {Method(M::kSideBySide), Menu::kStereo, "&Side-by-side\tF9", "F9"},
    {Method(M::kMirrorLeft), Menu::kStereo, "Mirror Left\tShift+F9", "Shift+F9"},
    {Method(M::kMirrorRight), Menu::kStereo, "Mirror Right\tCtrl+F9", "Ctrl+F9"},
    {Method(M::kMirrorBoth), Menu::kStereo, "Mirror Both\tCtrl+Shift+F9", "Ctrl+Shift+F9"},
    {Method(M::kAboveBelow), Menu::kStereo, "&Above/Below\tF10", "F10"},
    {Method(M::kMirrorTop), Menu::kStereo, "Mirror Top\tShift+F10", "Shift+F10"},
    {Method(M::kMirrorBottom), Menu::kStereo, "Mirror Bottom\tAlt+F10 or Ctrl+F10",
     "Alt+F10;Ctrl+F10"},
    {Method(M::kMirrorTopBottom), Menu::kStereo, "Mirror Both\tCtrl+Shift+F10", "Ctrl+Shift+F10"},
    {Method(M::kGrayRedCyan), Menu::kStereo, "Gray Anaglyph(red/cyan)\tF6", "F6"},
    {Method(M::kGrayRedGreen), Menu::kStereo, "Gray Anaglyph(red/green)\tShift+F6", "Shift+F6"},
    {Method(M::kGrayRedBlue), Menu::kStereo, "Gray Anaglyph(red/blue)\tCtrl+F6", "Ctrl+F6"},
    {Method(M::kGrayYellowBlue), Menu::kStereo, "Gray Anaglyph(yellow/blue)\tCtrl+Shift+F6",
     "Ctrl+Shift+F6"},
    {Method(M::kColorAnaglyph), Menu::kStereo, "ColorAnaglyph\tCtrl+F7", "Ctrl+F7"},
    {Method(M::kHalfColorAnaglyph), Menu::kStereo, "Half ColorAnaglyph\tShift+F7", "Shift+F7"},
    {Method(M::kDubois), Menu::kStereo, "ColorAnaglyph(Dubois)\tF7", "F7"},
    {Method(M::kColorYellowBlue), Menu::kStereo, "Color(yellow/blue)\tAlt+F7 or Ctrl+Shift+F7",
     "Alt+F7;Ctrl+Shift+F7"},
    {Method(M::kHalfColorYellowBlue), Menu::kStereo,
     "Half Color(yellow/blue)\tCtrl+Alt+F7 or Ctrl+F5", "Ctrl+Alt+F7;Ctrl+F5"},
    {Method(M::kRowInterlaced), Menu::kStereo, "&Row Interlaced\tF4", "F4"},
    {Method(M::kColumnInterlaced), Menu::kStereo, "&Column Interlaced\tAlt+F4 or Ctrl+Shift+F4",
     "Alt+F4;Ctrl+Shift+F4"},
    {Method(M::kSharpLcd), Menu::kStereo, "&Sharp 3D LCD\tShift+F4", "Shift+F4"},
    {Method(M::kDlpCheckerboard), Menu::kStereo, "3D &DLP TV\tCtrl+Alt+F4 or Shift+F5",
     "Ctrl+Alt+F4;Shift+F5"},
    {Method(M::k3DVision), Menu::kStereo, "3D VISION\tF8", "F8"},
    {Method(M::kIz3d), Menu::kStereo, "IZ3D\tCtrl+F8", "Ctrl+F8"},
    {Method(M::kSingleView), Menu::kStereo, "Single Image View\tF11", "F11"},
    {Method(M::kSourceImage), Menu::kStereo, "Source Image\tShift+F11", "Shift+F11"},

    {CommandId::kNext, Menu::kSlideShow, "&Next Image\tSpace", "Space"},
    {CommandId::kPrevious, Menu::kSlideShow, "&Previous Image\tBack space", "Backspace"},
    {CommandId::kSlideShow, Menu::kSlideShow, "Slide S&how ON/OFF\tA", "A"},

    {CommandId::kMoviePause, Menu::kMovie, "Stop/Resume\tF2 or Mouse L Click", "F2"},
    {CommandId::kMovieRestart, Menu::kMovie, "Stop/Resume(from start frame)\tF3 or Mouse R Click",
     "F3"},
    {CommandId::kMovieNextFrame, Menu::kMovie, "Next frame(Movie)\tCtrl+Space", "Ctrl+Space"},
    {CommandId::kMoviePreviousFrame, Menu::kMovie, "Previous frame(Movie)\tCtrl+BackSpace",
     "Ctrl+Backspace"},
    {CommandId::kMovieFrameCopy, Menu::kMovie, "Movie Frame Copy\tCtrl+C", "Ctrl+C"},

    {CommandId::kHelpToggle, Menu::kHelp, "Help ON/OFF\tF1", "F1"},
    {CommandId::kHelpFile, Menu::kHelp, "&Help...\tF1 or H", ""},
    {CommandId::kHelpWeb, Menu::kHelp, "Help(&WEB)", ""},
    {CommandId::kAbout, Menu::kHelp, "&About...", ""},

    // Keys without a menu item.
    {CommandId::kHelpKey, Menu::kNone, "", "H"},
    {CommandId::kFloatResetDown, Menu::kNone, "", "Down"},
    {CommandId::kCycleWidth, Menu::kNone, "", "M"},
    {CommandId::kPanorama, Menu::kNone, "", "P"},
    {CommandId::kShow360, Menu::kNone, "", "Ctrl+Alt+P"},
    {CommandId::kFolderWatch, Menu::kNone, "", "Ctrl+E"},
    {CommandId::kMovieMute, Menu::kNone, "", "G"},
    {CommandId::kMovieRateUp, Menu::kNone, "", "Ctrl++"},
    {CommandId::kMovieRateDown, Menu::kNone, "", "Ctrl+-"},
    {Nth(CommandId::kMovieRateFirst, 0), Menu::kNone, "", "Ctrl+1"},
    {Nth(CommandId::kMovieRateFirst, 1), Menu::kNone, "", "Ctrl+2"},
    {Nth(CommandId::kMovieRateFirst, 2), Menu::kNone, "", "Ctrl+3"},
    {Nth(CommandId::kMovieRateFirst, 3), Menu::kNone, "", "Ctrl+4"},
    {Nth(CommandId::kMovieRateFirst, 4), Menu::kNone, "", "Ctrl+5"},
    {Nth(CommandId::kMovieRateFirst, 5), Menu::kNone, "", "Ctrl+6"},
    {Nth(CommandId::kMovieRateFirst, 6), Menu::kNone, "", "Ctrl+7"},
    {Nth(CommandId::kMovieRateFirst, 7), Menu::kNone, "", "Ctrl+8"},
    {Nth(CommandId::kMovieRateFirst, 8), Menu::kNone, "", "Ctrl+9"},
    {Nth(CommandId::kDigitFirst, 0), Menu::kNone, "", "0"},
    {Nth(CommandId::kDigitFirst, 1), Menu::kNone, "", "1"},
    {Nth(CommandId::kDigitFirst, 2), Menu::kNone, "", "2"},
    {Nth(CommandId::kDigitFirst, 3), Menu::kNone, "", "3"},
    {Nth(CommandId::kDigitFirst, 4), Menu::kNone, "", "4"},
    {Nth(CommandId::kDigitFirst, 5), Menu::kNone, "", "5"},
    {Nth(CommandId::kDigitFirst, 6), Menu::kNone, "", "6"},
    {Nth(CommandId::kDigitFirst, 7), Menu::kNone, "", "7"},
    {Nth(CommandId::kDigitFirst, 8), Menu::kNone, "", "8"},
    {Nth(CommandId::kDigitFirst, 9), Menu::kNone, "", "9"},
    {CommandId::kAvailableMemory, Menu::kNone, "", "Alt+Y"},
};

}  // namespace

// The span views the static array and takes its length from it, so it stays valid for the whole
// run and grows with the table. Callers only read it and never own it; adding an entry needs no
// other change here.
std::span<const CommandEntry> CommandTable() {
  return kCommands;
}

// Each returned view points at a string literal, so it outlives any caller. As in the entries'
// text, "&" marks the mnemonic letter: "&File" puts it on F.
std::string_view MenuTitle(Menu menu) {
  switch (menu) {
    case Menu::kFile:
      return "&File";
    case Menu::kView:
      return "&View";
    case Menu::kStereo:
      return "&Stereo";
    // The mnemonic is on o, so it does not clash with the S of "&Stereo".
    case Menu::kSlideShow:
      return "Slide Sh&ow";
    case Menu::kMovie:
      return "&Movie";
    case Menu::kHelp:
      return "&Help";
    // kNone breaks out to the shared empty result, which marks entries that have no menu item.
    case Menu::kNone:
      break;
  }
  // A value outside the enum also lands here and gets the empty title rather than undefined text.
  return "";
}

}  // namespace tavora
