#include "control/preferences.h"

#include <algorithm>
#include <charconv>

#include "platform/paths.h"

namespace tavora {

namespace {

// Unsigned decimal text as the interval field reads it; anything else is 0.
int IntervalFrom(const std::string& text) {
  unsigned value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin) return 0;
  return int(std::min<unsigned>(value, 1000000u));
}

}  // namespace

void ApplyPreferences(const std::string& interval_text, int transition, bool repeat, bool rgb,
                      ViewState& view, StoredPreferences& prefs, SettingsStore& store) {
  prefs.movie_rgb = rgb ? 1 : 0;
  prefs.movie_repeat = repeat ? 1 : 0;
  view.slide_show_interval = IntervalFrom(interval_text);
  view.transition_type = transition;
  WritePreferences(store, view, prefs);
}

std::string RecentItemText(const RecentPair& pair) {
  if (pair.right.empty()) return pair.left;
  // Pairs stored on Windows name their folders with '\'.
  return pair.left + "/" + std::string(LastComponent(pair.right));
}

}  // namespace tavora
