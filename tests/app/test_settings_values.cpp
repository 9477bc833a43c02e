/*
 * Tests that startup settings are read from a store with fallbacks, that each writer stores its
 * value under its own name in text form, and that recent files and monitor selections survive
 * encoding and decoding. Most tests use an in-memory store whose whole values() map is compared,
 * so a writer that stores an extra name fails. One test uses the Qt-backed store in a temporary
 * folder, reopening it to check that values come back. Load wraps ReadStartupSettings so each test
 * gets fresh view, recent and preference records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "control/settings_values.h"
#include "platform/qt/qt_settings.h"
#include "test_support.h"

namespace tavora {
namespace {

// Holds the three records ReadStartupSettings fills, so Load can hand them back as one value.
struct Loaded {
  ViewState view;
  RecentFiles recent;
  StoredPreferences prefs;
};

// The records start default-constructed, so any name the store lacks leaves its field at the
// default; with preset 0 the stored width mode is read, as the second test shows.
Loaded Load(const SettingsStore& store, int display_preset = 0) {
  Loaded loaded;
  if (display_preset == 3) loaded.view.width_mode = 5;  // as the preset sets it before reading
  ReadStartupSettings(store, display_preset, loaded.view, loaded.recent, loaded.prefs);
  return loaded;
}

TEST(SettingsValues, CleanStartGivesTheDefaults) {
  MemorySettingsStore store;
  const Loaded got = Load(store);
  EXPECT_EQ(got.view.stereo_type, 0);
  EXPECT_EQ(got.view.slide_show_interval, 30);
  EXPECT_EQ(got.view.transition_type, 1);
  EXPECT_EQ(got.view.width_mode, 0);
  for (const RecentPair& pair : got.recent.pairs) {
    EXPECT_EQ(pair.left, "");
    EXPECT_EQ(pair.right, "");
    EXPECT_EQ(pair.kind, 0);
  }
  EXPECT_EQ(got.prefs.screen_flag, 1);
  EXPECT_EQ(got.prefs.display_width, 2048);
  EXPECT_EQ(got.prefs.display_height, 768);
  EXPECT_EQ(got.prefs.open_folder, "");
  // With nothing stored, the monitor selection comes back equal to a value-initialised selection.
  EXPECT_EQ(ReadMonitorSelection(store), MonitorSelection{});
  EXPECT_TRUE(store.values().empty());  // reading creates nothing
}

TEST(SettingsValues, StoredValuesAreReadAndEmptyOnesKeepTheDefaults) {
  MemorySettingsStore store;
  // Empty text is not zero: "nInterval" and "nDispH" are empty and keep 30 and 768, while "nDispW"
  // is "0" and gives 0 in place of 2048.
  const std::map<std::string, std::string> stored = {
      {"StereoType", "12"},
      {"nDisp", "6"},
      {"nInterval", ""},
      {"nEFType", "0"},
      {"nRepeat", "1"},
      {"nRGB", "1"},
      {"nScreen", "0"},
      {"nDispW", "0"},
      {"nDispH", ""},
      {"n360mode", "7"},
      {"n360swap", "1"},
      {"OpenFolder", "/p/"},
      {"FileHistory0", "/a/l.jpg"},
      {"FileHistory1", "/a/r.jpg"},
      {"FileHistory2", "/b/s.mpo"},
      {"FileTypeHistory", "1,102,"},
  };
  // Every value goes in as a string, so the reader must parse numbers from text.
  for (const auto& [name, text] : stored) store.SetString(name, text);
  const Loaded got = Load(store);
  EXPECT_EQ(got.view.stereo_type, 12);
  EXPECT_EQ(got.view.width_mode, 6);
  EXPECT_EQ(got.view.slide_show_interval, 30);
  EXPECT_EQ(got.view.transition_type, 0);
  EXPECT_EQ(got.prefs.movie_repeat, 1);
  EXPECT_EQ(got.prefs.movie_rgb, 1);
  EXPECT_EQ(got.prefs.screen_flag, 0);
  EXPECT_EQ(got.prefs.display_width, 0);
  EXPECT_EQ(got.prefs.display_height, 768);
  EXPECT_EQ(got.prefs.viewer360_mode, 7);
  EXPECT_EQ(got.prefs.viewer360_swap, 1);
  EXPECT_EQ(got.prefs.open_folder, "/p/");
  // FileHistory names pair up two per entry: 0 and 1 fill pair 0, and 2 fills pair 1's left; with
  // no FileHistory3, pair 1's right stays empty.
  EXPECT_EQ(got.recent.pairs[0].left, "/a/l.jpg");
  EXPECT_EQ(got.recent.pairs[0].right, "/a/r.jpg");
  EXPECT_EQ(got.recent.pairs[1].left, "/b/s.mpo");
  EXPECT_EQ(got.recent.pairs[1].right, "");
  EXPECT_EQ(got.recent.pairs[0].kind, 1);
  EXPECT_EQ(got.recent.pairs[1].kind, 102);  // kept whole; its users take it modulo 100

  // A display preset decides the width mode; the stored one is not read.
  EXPECT_EQ(Load(store, 3).view.width_mode, 5);
}

TEST(SettingsValues, EachWriterStoresItsValueInItsDocumentedForm) {
  MonitorSelection monitors_0_and_2{};
  monitors_0_and_2[0] = monitors_0_and_2[2] = 1;
  ViewState view;
  view.slide_show_interval = 45;
  view.transition_type = 1;
  StoredPreferences prefs;
  prefs.movie_repeat = 1;
  // An empty expected map means the writer must store nothing, as for a width mode written while a
  // preset is active.
  const struct {
    const char* what;
    std::function<void(SettingsStore&)> write;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"method", [](SettingsStore& s) { WriteStereoType(s, 17); }, {{"StereoType", "17"}}},
      {"width", [](SettingsStore& s) { WriteWidthMode(s, 5, 0); }, {{"nDisp", "5"}}},
      {"width under a preset", [](SettingsStore& s) { WriteWidthMode(s, 6, 1); }, {}},
      {"preferences",
       [&](SettingsStore& s) { WritePreferences(s, view, prefs); },
       {{"nScreen", "0"},
        {"nRGB", "0"},
        {"nRepeat", "1"},
        {"nDispW", "0"},
        {"nDispH", "0"},
        {"nDispX", "0"},
        {"nDispY", "0"},
        {"nInterval", "45"},
        {"nEFType", "1"}}},
      {"360 mode", [](SettingsStore& s) { WriteViewer360Mode(s, 8); }, {{"n360mode", "8"}}},
      {"360 swap", [](SettingsStore& s) { WriteViewer360Swap(s, 1); }, {{"n360swap", "1"}}},
      {"list input", [](SettingsStore& s) { WriteSlideShowInputType(s, 4); }, {{"nSSin", "4"}}},
      {"open folder",
       [](SettingsStore& s) { WriteOpenFolder(s, "/home/u/3D photos/"); },
       {{"OpenFolder", "/home/u/3D photos/"}}},
      {"monitors",
       [&](SettingsStore& s) { WriteMonitorSelection(s, monitors_0_and_2); },
       {{"multisel", "640"}}},
      {"browser features",
       [](SettingsStore& s) { EnsureBrowserFeatures(s, "tavora"); },
       {{"FeatureControl/FEATURE_BROWSER_EMULATION/tavora", "11001"},
        {"FeatureControl/FEATURE_GPU_RENDERING/tavora", "1"}}},
  };
  // Each case gets a fresh store, so values from one writer cannot satisfy the next case's
  // comparison.
  for (const auto& c : cases) {
    MemorySettingsStore store;
    c.write(store);
    EXPECT_EQ(store.values(), c.expected) << c.what;
  }
}

// Monitor i has weight 2^(9-i): monitors 0 and 2 give 512 + 128 = 640, the "multisel" value
// expected above.
TEST(SettingsValues, MonitorSelectionCountsMonitorIAsTwoToTheNineMinusI) {
  MonitorSelection only_0{}, only_8{};
  only_0[0] = 1;
  only_8[8] = 1;
  EXPECT_EQ(EncodeMonitorSelection(only_0), 512);
  EXPECT_EQ(EncodeMonitorSelection(only_8), 2);
  // The round trip is checked for every even value from 0 to 1022, the ones whose lowest bit is
  // clear.
  for (int value = 0; value < 1024; value += 2) {
    EXPECT_EQ(EncodeMonitorSelection(DecodeMonitorSelection(value)), value);
  }
  // Damaged values still give plain on/off flags.
  for (int flag : DecodeMonitorSelection(-2)) EXPECT_TRUE(flag == 0 || flag == 1);
}

TEST(SettingsValues, FileTypeHistoryHoldsFiveKindsEachFollowedByAComma) {
  RecentFiles recent;
  // Pair 2 gets kind 31 and the others their index, so the text must read "0,1,31,3,4,".
  for (int k = 0; k < RecentFiles::kPairs; ++k) recent.pairs[k].kind = k == 2 ? 31 : k;
  EXPECT_EQ(FormatFileTypeHistory(recent), "0,1,31,3,4,");

  // Empty text gives all zeros, a short list is padded with zeros, fields past the fifth are
  // dropped, and an empty or non-numeric field gives 0 while a negative number is kept.
  const struct {
    const char* text;
    std::array<int, 5> kinds;
  } cases[] = {
      {"", {0, 0, 0, 0, 0}},
      {"7,8", {7, 8, 0, 0, 0}},
      {"1,2,3,4,5,6,7,", {1, 2, 3, 4, 5}},
      {"105,,x,-3,", {105, 0, 0, -3, 0}},
  };
  for (const auto& c : cases) {
    RecentFiles parsed = recent;  // every kind is replaced, not only the fields present
    ParseFileTypeHistory(c.text, parsed);
    for (int k = 0; k < RecentFiles::kPairs; ++k) {
      EXPECT_EQ(parsed.pairs[k].kind, c.kinds[k]) << c.text << " field " << k;
    }
  }
}

// The paths are long, and contain non-ASCII, semicolons, a hash, quotes and an equals sign, so the
// file backend must store them without cutting or altering them.
TEST(SettingsValues, RecentFilesOfAnyLengthComeBackAtTheNextStart) {
  RecentFiles recent;
  recent.pairs[0] = {"/home/u/" + std::string(120, 'L') + "_L.jpg",
                     "/home/u/" + std::string(120, 'R') + "_R.jpg", 2};
  recent.pairs[1] = {"/home/u/Ω; #1 = \"best\".mpo", "", 1};
  recent.pairs[4] = {"/home/u/" + std::string(400, 'x') + ".jps", "", 0};
  test::TempDir dir;
  {
    // The writing store is destroyed at the end of the block, before next_start opens the same
    // folder, so the values are read back through a separate store object.
    QtSettingsStore store(dir.path());
    WriteRecentFiles(store, recent);
  }
  QtSettingsStore next_start(dir.path());
  EXPECT_EQ(next_start.GetString("FileHistory0"), recent.pairs[0].left);
  EXPECT_EQ(next_start.GetString("FileHistory1"), recent.pairs[0].right);
  // Pairs 0 and 1 have kinds 2 and 1; pair 4 has kind 0 and pairs 2 and 3 are defaults, so the
  // rest are zeros.
  EXPECT_EQ(next_start.GetString("FileTypeHistory"), "2,1,0,0,0,");
  const Loaded got = Load(next_start);
  for (int k = 0; k < RecentFiles::kPairs; ++k) {
    EXPECT_EQ(got.recent.pairs[k].left, recent.pairs[k].left) << k;
    EXPECT_EQ(got.recent.pairs[k].right, recent.pairs[k].right) << k;
    EXPECT_EQ(got.recent.pairs[k].kind, recent.pairs[k].kind) << k;
  }
}

// Clearing writes empty strings under all ten FileHistory names instead of removing them, so an
// older, longer list cannot come back.
TEST(SettingsValues, ClearingTheRecentListEmptiesEveryStoredName) {
  MemorySettingsStore store;
  RecentFiles recent;
  recent.pairs[0] = {"/a.jpg", "/b.jpg", 3};
  WriteRecentFiles(store, recent);
  WriteRecentFiles(store, RecentFiles{});
  EXPECT_EQ(store.GetString("FileTypeHistory"), "0,0,0,0,0,");
  for (int i = 0; i < 10; ++i) {
    const std::string name = "FileHistory" + std::to_string(i);
    EXPECT_TRUE(store.Contains(name)) << name;
    EXPECT_EQ(store.GetString(name), "") << name;
  }
  // Ten FileHistory names plus FileTypeHistory make 11; a higher count would mean the writers
  // stored some other name.
  EXPECT_EQ(store.values().size(), 11u);
}

// A value written for "tavora" reads as 1 under that name but 0 under "tavora_w", so feature
// values are kept per name.
TEST(SettingsValues, BrowserFeaturesReadZeroUntilWritten) {
  MemorySettingsStore store;
  EXPECT_EQ(BrowserEmulationRead(store, "tavora", BrowserFeature::kEmulation), 0);
  BrowserEmulationWrite(store, "tavora", BrowserFeature::kGpuRendering);
  EXPECT_EQ(BrowserEmulationRead(store, "tavora", BrowserFeature::kGpuRendering), 1);
  EXPECT_EQ(BrowserEmulationRead(store, "tavora_w", BrowserFeature::kGpuRendering), 0);
}

}  // namespace
}  // namespace tavora
