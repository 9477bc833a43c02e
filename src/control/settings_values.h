// The program's stored values by name and form: what is read at start-up, and one writer for
// each value or group, called at the moment the value changes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "state/view_state.h"

namespace tavora {

// The recently opened files: pair k is a left name, a right name (empty for a single stereo
// file) and the kind number it was opened with. Stored as FileHistory(2k), FileHistory(2k+1) and
// one field of FileTypeHistory.
struct RecentPair {
  std::string left, right;
  int kind = 0;
};
struct RecentFiles {
  static constexpr int kPairs = 5;
  std::array<RecentPair, kPairs> pairs;
};

// Stored values that have no place in ViewState.
struct StoredPreferences {
  int viewer360_mode = 0;  // n360mode, 0..8
  int viewer360_swap = 0;  // n360swap
  int screen_flag = 1;     // nScreen; kept, used by nothing else
  int movie_repeat = 0;    // nRepeat
  int movie_rgb = 0;       // nRGB
  // nDispW (stored doubled), nDispH, nDispX, nDispY; kept, used by nothing else.
  int display_width = 2048;
  int display_height = 768;
  int display_x = 0;
  int display_y = 0;
  std::string open_folder;  // OpenFolder, with its trailing separator
};

// One flag (0/1) per monitor table position.
using MonitorSelection = std::array<int, 9>;

// Everything read at start-up, in the order the program has always read it. The width mode is
// read only when no display preset is in force (`display_preset` 0); otherwise it is left as the
// preset set it. Absent or empty values leave the defaults already in the records.
void ReadStartupSettings(const SettingsStore& store, int display_preset, ViewState& view,
                         RecentFiles& recent, StoredPreferences& prefs);

// "k0,k1,k2,k3,k4," and back. Reading takes at most five comma-separated fields in order; a
// missing or non-numeric field gives 0.
std::string FormatFileTypeHistory(const RecentFiles& recent);
void ParseFileTypeHistory(std::string_view text, RecentFiles& recent);

// The monitor selection as one number: monitor i (0..8) counts 2^(9 - i).
int EncodeMonitorSelection(const MonitorSelection& selection);
MonitorSelection DecodeMonitorSelection(int value);
MonitorSelection ReadMonitorSelection(const SettingsStore& store);

// Writers, one per moment the program stores something.
void WriteStereoType(SettingsStore& store, int stereo_type);
// Does nothing while a display preset is in force.
void WriteWidthMode(SettingsStore& store, int width_mode, int display_preset);
// The Preferences dialog's OK: the screen and display values are stored as 0, as always.
void WritePreferences(SettingsStore& store, const ViewState& view, const StoredPreferences& prefs);
void WriteViewer360Mode(SettingsStore& store, int mode);
void WriteViewer360Swap(SettingsStore& store, int swap);
// The list builder's input type (0 or 4); stored, never read back.
void WriteSlideShowInputType(SettingsStore& store, int input_type);
// At window close.
void WriteOpenFolder(SettingsStore& store, std::string_view folder);
void WriteMonitorSelection(SettingsStore& store, const MonitorSelection& selection);
// When a recent pair's kind changes in place.
void WriteRecentKinds(SettingsStore& store, const RecentFiles& recent);
// When the list is reordered or cleared: the kinds, then all ten names.
void WriteRecentFiles(SettingsStore& store, const RecentFiles& recent);

// The hosted browser's feature values for this program (`exe_name`, without folder). They mean
// nothing here but are kept so the program reads and writes them as it always has.
enum class BrowserFeature { kEmulation = 0, kGpuRendering = 1 };
int BrowserEmulationRead(const SettingsStore& store, std::string_view exe_name,
                         BrowserFeature which);
void BrowserEmulationWrite(SettingsStore& store, std::string_view exe_name, BrowserFeature which);
// Before a 360 view and when a list opens: writes each value that is not yet the wanted one.
void EnsureBrowserFeatures(SettingsStore& store, std::string_view exe_name);

}  // namespace tavora
