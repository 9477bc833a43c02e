// A settings file edited by hand or damaged may hold any number: the program starts with it,
// draws and steps without arithmetic running out of range (the sanitizer build watches).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "control/command_hub.h"
#include "control/settings_values.h"
#include "platform/draw.h"
#include "platform/settings.h"
#include "test_support.h"

namespace tavora {
namespace {

TEST(ExtremeSettings, AnyStoredNumberStartsDrawsAndSteps) {
  const char* const keys[] = {"StereoType", "nDisp",   "nInterval", "nEFType",  "nDispW",
                              "nDispH",     "nDispX",  "nDispY",    "n360mode", "n360swap",
                              "nScreen",    "nRepeat", "nRGB"};
  for (const char* key : keys) {
    // Each key is tried alone, in a fresh store, with the lowest int, -1, a large positive value
    // and the highest int.
    for (const int value : {INT_MIN, -1, 12345, INT_MAX}) {
      SCOPED_TRACE(testing::Message() << key << "=" << value);
      MemorySettingsStore store;
      store.SetInt(key, value);
      ViewState view;
      PictureState picture;
      ImageSlots slots;
      Presentation presentation;
      RecentFiles recent;
      StoredPreferences prefs;
      test::RecordingShell shell;
      // The settings are read into view before the hub is built from it, so the hub starts with
      // the extreme value already in place.
      ReadStartupSettings(store, 0, view, recent, prefs);
      CommandHub hub(view, picture, slots, presentation, shell, nullptr, 0);
      const auto red = [](int, int) { return 0xFF0000u; };
      const auto green = [](int, int) { return 0x00FF00u; };
      // The current pair is landscape and the next one portrait, so drawing and stepping meet both
      // shapes.
      slots.current = ImagePair{test::MakeImage(40, 30, red), test::MakeImage(40, 30, green)};
      slots.next = ImagePair{test::MakeImage(30, 40, green), test::MakeImage(30, 40, red)};
      Surface surface = Surface::Create(80, 30);
      ASSERT_TRUE(surface.valid());
      hub.Resize(80, 30);
      hub.Paint(surface);
      // Zooming, floating the front picture, starting the slide show and stepping to slots.next
      // all run with the extreme value still stored.
      for (const CommandId id : {CommandId::kZoomIn, CommandId::kFloatFront, CommandId::kSlideShow})
        hub.Dispatch(id);
      hub.ShowNextPictures(true);
      hub.Paint(surface);
      // Whatever was stored, the slide show interval ends at least 1.
      EXPECT_GE(view.slide_show_interval, 1);
    }
  }
}

}  // namespace
}  // namespace tavora
