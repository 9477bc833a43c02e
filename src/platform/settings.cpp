/*
 * Turns stored decimal text into an int and builds SettingsStore's number accessors on its string
 * ones; also holds the map-backed store, whose absent entries read as empty text.
 */
#include "platform/settings.h"

#include <charconv>
#include <limits>

namespace tavora {

int ParseStoredInt(std::string_view text, int fallback) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text.remove_prefix(start);
  // from_chars takes a leading minus but not a plus.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-5" is refused, since from_chars would otherwise take the minus.
    if (!text.empty() && text.front() == '-') return fallback;
  }
  // Parsed wider than int so that "3000000000" is read and then refused instead of failing
  // silently.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so "12px" gives 12.
  if (error != std::errc() || end == text.data()) return fallback;
  // A number too large for the setting is damage, not a value to wrap around.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return fallback;
  }
  return int(value);
}

int SettingsStore::GetInt(std::string_view name, int fallback) const {
  return ParseStoredInt(GetString(name), fallback);
}

void SettingsStore::SetInt(std::string_view name, int value) {
  SetString(name, std::to_string(value));
}

std::string MemorySettingsStore::GetString(std::string_view name) const {
  // An absent name reads as empty text, which GetInt turns into its fallback.
  const auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string() : it->second;
}

void MemorySettingsStore::SetString(std::string_view name, std::string_view value) {
  values_[std::string(name)] = std::string(value);
}

void MemorySettingsStore::Remove(std::string_view name) {
  values_.erase(std::string(name));
}

}  // namespace tavora
