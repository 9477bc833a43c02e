/*
 * Moves the program's values between the settings store and its records, under fixed names. The
 * start-up reader fills the view state, the recent list and the preferences, and each value it
 * does not find keeps what the record already held. The writers each set only their own keys when
 * called. The recent list is spread over ten FileHistory names and one comma-separated
 * FileTypeHistory text, and the monitor flags are packed into one integer. Reading and writing
 * build the file-history and browser-feature keys with the same helpers, so both sides always use
 * the same names.
 */
#include "control/settings_values.h"

namespace tavora {
namespace {

// Must equal the size of MonitorSelection; decoding fills positions 8 down to 0.
constexpr int kMonitors = 9;
constexpr int kBrowserEmulationValue = 11001;
constexpr int kGpuRenderingValue = 1;

// Pair k's left name is under index 2k and its right under 2k+1, so pair 2 uses FileHistory4 and
// FileHistory5.
std::string FileHistoryName(int index) {
  return "FileHistory" + std::to_string(index);
}

// Keeps `value` when the stored text is absent or empty.
void ReadInt(const SettingsStore& store, std::string_view name, int& value) {
  value = store.GetInt(name, value);
}

void ReadRecentFiles(const SettingsStore& store, RecentFiles& recent) {
  for (int k = 0; k < RecentFiles::kPairs; ++k) {
    recent.pairs[k].left = store.GetString(FileHistoryName(2 * k));
    recent.pairs[k].right = store.GetString(FileHistoryName(2 * k + 1));
  }
  // The kinds are parsed after the names. The parse first sets every kind to 0, so a short or
  // missing FileTypeHistory leaves the remaining kinds at 0.
  ParseFileTypeHistory(store.GetString("FileTypeHistory"), recent);
}

std::string BrowserFeatureName(std::string_view exe_name, BrowserFeature which) {
  const char* group = which == BrowserFeature::kEmulation
                          ? "FeatureControl/FEATURE_BROWSER_EMULATION/"
                          : "FeatureControl/FEATURE_GPU_RENDERING/";
  return group + std::string(exe_name);
}

int WantedBrowserValue(BrowserFeature which) {
  return which == BrowserFeature::kEmulation ? kBrowserEmulationValue : kGpuRenderingValue;
}

}  // namespace

void ReadStartupSettings(const SettingsStore& store, int display_preset, ViewState& view,
                         RecentFiles& recent, StoredPreferences& prefs) {
  ReadRecentFiles(store, recent);
  ReadInt(store, "n360mode", prefs.viewer360_mode);
  ReadInt(store, "n360swap", prefs.viewer360_swap);
  ReadInt(store, "nScreen", prefs.screen_flag);
  ReadInt(store, "nRepeat", prefs.movie_repeat);
  ReadInt(store, "nRGB", prefs.movie_rgb);
  ReadInt(store, "StereoType", view.stereo_type);
  ReadInt(store, "nDispW", prefs.display_width);
  ReadInt(store, "nDispH", prefs.display_height);
  ReadInt(store, "nDispX", prefs.display_x);
  ReadInt(store, "nDispY", prefs.display_y);
  // While a preset is in force the width mode the preset set is kept; WriteWidthMode likewise
  // stores nothing then.
  if (display_preset == 0) ReadInt(store, "nDisp", view.width_mode);
  ReadInt(store, "nInterval", view.slide_show_interval);
  // The view keeps SlideShowIntervalIn's result, not the raw stored number.
  view.slide_show_interval = SlideShowIntervalIn(view.slide_show_interval);
  ReadInt(store, "nEFType", view.transition_type);
  prefs.open_folder = store.GetString("OpenFolder");
}

std::string FormatFileTypeHistory(const RecentFiles& recent) {
  std::string text;
  // Every kind is followed by a comma, the last one included: kinds 3,0,1,0,0 give "3,0,1,0,0,".
  for (const RecentPair& pair : recent.pairs) text += std::to_string(pair.kind) + ",";
  return text;
}

void ParseFileTypeHistory(std::string_view text, RecentFiles& recent) {
  for (RecentPair& pair : recent.pairs) pair.kind = 0;
  // Each pass takes the text up to the next comma, or all of it when there is none, then drops
  // that field and its comma. For "3,7," the kinds become 3 and 7, and the text is empty after the
  // trailing comma. Pairs 2 to 4 keep the 0 set above, and any fields past the fifth are ignored.
  for (int k = 0; k < RecentFiles::kPairs && !text.empty(); ++k) {
    const size_t comma = text.find(',');
    recent.pairs[k].kind = ParseStoredInt(text.substr(0, comma), 0);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
}

int EncodeMonitorSelection(const MonitorSelection& selection) {
  int value = 0;
  // Doubling before each addition moves earlier flags up, and adding 2 keeps the lowest bit 0.
  // Monitors 0 and 8 alone give 512 + 2 = 514.
  for (int flag : selection) value = 2 * value + 2 * (flag != 0);
  return value;
}

MonitorSelection DecodeMonitorSelection(int value) {
  // Bits taken without sign so a damaged negative value still gives flags of 0 or 1.
  unsigned bits = unsigned(value) / 2;
  MonitorSelection selection{};
  // Halving has dropped the lowest bit, which is always 0. The remaining bits are read lowest
  // first into the last position, so 514 gives 257, which sets positions 8 and 0. Any bits above
  // the ninth are ignored.
  for (int i = kMonitors - 1; i >= 0; --i) {
    selection[i] = int(bits % 2);
    bits /= 2;
  }
  return selection;
}

MonitorSelection ReadMonitorSelection(const SettingsStore& store) {
  return DecodeMonitorSelection(store.GetInt("multisel", 0));
}

void WriteStereoType(SettingsStore& store, int stereo_type) {
  store.SetInt("StereoType", stereo_type);
}

void WriteWidthMode(SettingsStore& store, int width_mode, int display_preset) {
  if (display_preset == 0) store.SetInt("nDisp", width_mode);
}

void WritePreferences(SettingsStore& store, const ViewState& view, const StoredPreferences& prefs) {
  SettingsBatch batch(store);
  store.SetInt("nScreen", 0);
  store.SetInt("nRGB", prefs.movie_rgb);
  store.SetInt("nRepeat", prefs.movie_repeat);
  store.SetInt("nDispW", 0);
  store.SetInt("nDispH", 0);
  store.SetInt("nDispX", 0);
  store.SetInt("nDispY", 0);
  store.SetInt("nInterval", view.slide_show_interval);
  store.SetInt("nEFType", view.transition_type);
}

void WriteViewer360Mode(SettingsStore& store, int mode) {
  store.SetInt("n360mode", mode);
}

void WriteViewer360Swap(SettingsStore& store, int swap) {
  store.SetInt("n360swap", swap);
}

void WriteSlideShowInputType(SettingsStore& store, int input_type) {
  store.SetInt("nSSin", input_type);
}

void WriteOpenFolder(SettingsStore& store, std::string_view folder) {
  store.SetString("OpenFolder", folder);
}

void WriteMonitorSelection(SettingsStore& store, const MonitorSelection& selection) {
  store.SetInt("multisel", EncodeMonitorSelection(selection));
}

void WriteRecentKinds(SettingsStore& store, const RecentFiles& recent) {
  store.SetString("FileTypeHistory", FormatFileTypeHistory(recent));
}

void WriteRecentFiles(SettingsStore& store, const RecentFiles& recent) {
  SettingsBatch batch(store);
  WriteRecentKinds(store, recent);
  for (int k = 0; k < RecentFiles::kPairs; ++k) {
    store.SetString(FileHistoryName(2 * k), recent.pairs[k].left);
    store.SetString(FileHistoryName(2 * k + 1), recent.pairs[k].right);
  }
}

int BrowserEmulationRead(const SettingsStore& store, std::string_view exe_name,
                         BrowserFeature which) {
  return store.GetInt(BrowserFeatureName(exe_name, which), 0);
}

void BrowserEmulationWrite(SettingsStore& store, std::string_view exe_name, BrowserFeature which) {
  store.SetInt(BrowserFeatureName(exe_name, which), WantedBrowserValue(which));
}

void EnsureBrowserFeatures(SettingsStore& store, std::string_view exe_name) {
  for (BrowserFeature which : {BrowserFeature::kEmulation, BrowserFeature::kGpuRendering}) {
    // An absent value reads as 0, which neither wanted value is, so a fresh store gets both values
    // written; a value already right is not written again.
    if (BrowserEmulationRead(store, exe_name, which) != WantedBrowserValue(which)) {
      BrowserEmulationWrite(store, exe_name, which);
    }
  }
}

}  // namespace tavora
