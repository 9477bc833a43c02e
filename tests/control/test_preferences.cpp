/*
 * Checks that the preferences dialog stores its interval text as a number and its transition as
 * given, writing zero for the keys it does not show. Also checks that a recent-menu item shows the
 * left file in full and only the right file's name.
 */
#include <gtest/gtest.h>

#include "control/preferences.h"

namespace tavora {
namespace {

TEST(Preferences, OkStoresTheDialogValuesAndZeroForTheOthers) {
  struct Case {
    std::string interval;
    int transition;
    int stored_interval;
  } cases[] = {{"45", 1, 45}, {"abc", 6, 0}, {" 7", -1, 7}};
  for (const Case& c : cases) {
    MemorySettingsStore store;
    ViewState view;
    StoredPreferences prefs;
    ApplyPreferences(c.interval, c.transition, true, false, view, prefs, store);
    EXPECT_EQ(store.GetString("nInterval"), std::to_string(c.stored_interval)) << c.interval;
    EXPECT_EQ(store.GetString("nEFType"), std::to_string(c.transition));
    EXPECT_EQ(store.GetString("nRepeat"), "1");
    EXPECT_EQ(store.GetString("nRGB"), "0");
    for (const char* unused : {"nScreen", "nDispW", "nDispH", "nDispX", "nDispY"})
      EXPECT_EQ(store.GetString(unused), "0") << unused;
    EXPECT_EQ(view.slide_show_interval, c.stored_interval);
  }
}

TEST(RecentMenu, ItemTextNamesTheRightFileWithoutItsFolder) {
  EXPECT_EQ(RecentItemText({"/p/a_L.jpg", "", 0}), "/p/a_L.jpg");
  // The right file's folder "/q" is dropped even though it differs from the left's; backslash
  // folders are cut the same way.
  EXPECT_EQ(RecentItemText({"/p/a_L.jpg", "/q/a_R.jpg", 0}), "/p/a_L.jpg/a_R.jpg");
  EXPECT_EQ(RecentItemText({"C:\\x\\l.jpg", "C:\\x\\r.jpg", 0}), "C:\\x\\l.jpg/r.jpg");
}

}  // namespace
}  // namespace tavora
