// The shell's small modal dialogs and the text of a recent-file menu item.
#pragma once

#include <string>

#include "app/settings_values.h"
#include "platform/settings.h"
#include "state/view_state.h"

class QWidget;

namespace tavora {

// Preferences: slide show interval, transition type, movie repeat and RGB mode. On OK the values
// go into the view and preferences and are stored; true when OK was pressed.
bool RunPreferencesDialog(QWidget* parent, ViewState& view, StoredPreferences& prefs,
                          SettingsStore& store);

// What OK does, for the dialog and for tests: the interval text (not a number gives 0), the
// selected transition (-1 when none), the two checkboxes.
void ApplyPreferences(const std::string& interval_text, int transition, bool repeat, bool rgb,
                      ViewState& view, StoredPreferences& prefs, SettingsStore& store);

void RunAboutDialog(QWidget* parent);

// The left file's full name, or with a right file, "left/right-name-without-folder".
std::string RecentItemText(const RecentPair& pair);

}  // namespace tavora
