// What the Preferences dialog's OK does, and how a recent pair is named in the File menu.
#pragma once

#include <string>

#include "control/settings_values.h"
#include "platform/settings.h"
#include "state/view_state.h"

namespace tavora {

// The interval text (not a number gives 0), the selected transition (-1 when none), the two
// checkboxes: into the view and preferences, and stored.
void ApplyPreferences(const std::string& interval_text, int transition, bool repeat, bool rgb,
                      ViewState& view, StoredPreferences& prefs, SettingsStore& store);

// The left file's full name, or with a right file, "left/right-name-without-folder".
std::string RecentItemText(const RecentPair& pair);

}  // namespace tavora
