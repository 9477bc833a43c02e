// The Preferences dialog: slide show interval, transition type, movie repeat and RGB mode.
#pragma once

#include "control/settings_values.h"
#include "platform/settings.h"
#include "state/view_state.h"

class QWidget;

namespace tavora {

// On OK the values go into the view and preferences and are stored; true when OK was pressed.
bool RunPreferencesDialog(QWidget* parent, ViewState& view, StoredPreferences& prefs,
                          SettingsStore& store);

}  // namespace tavora
