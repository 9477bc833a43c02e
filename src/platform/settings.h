// The user's settings between runs: named text values in one per-user store. Numbers are kept as
// plain decimal text. Names are ASCII words; a '/' in a name separates groups. The desktop store
// lives in platform/qt; the in-memory one here serves tests and runs without a desktop.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavora {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, byte for byte, or empty when the value is absent.
  virtual std::string GetString(std::string_view name) const = 0;
  // Stores the text whole: any length, any bytes.
  virtual void SetString(std::string_view name, std::string_view value) = 0;
  virtual void Remove(std::string_view name) = 0;
  // Makes what was written durable and picks up what others wrote; false when the store could
  // not be saved (the values stay in memory).
  virtual bool Sync() = 0;

  // The stored decimal number, or `fallback` when the value is absent, empty or holds no number.
  int GetInt(std::string_view name, int fallback) const;
  // Stores the number as decimal text.
  void SetInt(std::string_view name, int value);

  // Writes made between these reach the file together when the outermost batch ends, instead of
  // each rewriting it.
  void BeginBatch() { ++batch_depth_; }
  void EndBatch() {
    if (batch_depth_ > 0 && --batch_depth_ == 0) Sync();
  }

 protected:
  bool batching() const { return batch_depth_ > 0; }

 private:
  int batch_depth_ = 0;
};

// A batch of writes for the life of the object.
class SettingsBatch {
 public:
  explicit SettingsBatch(SettingsStore& store) : store_(store) { store_.BeginBatch(); }
  ~SettingsBatch() { store_.EndBatch(); }
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

 private:
  SettingsStore& store_;
};

// Reads a decimal number the way stored settings are read: leading blanks, an optional sign and
// digits, anything after them ignored. Empty, non-numeric or out-of-range text gives `fallback`.
int ParseStoredInt(std::string_view text, int fallback);

// Settings held in memory only: nothing survives the process.
class MemorySettingsStore : public SettingsStore {
 public:
  std::string GetString(std::string_view name) const override;
  void SetString(std::string_view name, std::string_view value) override;
  void Remove(std::string_view name) override;
  bool Sync() override { return true; }

  bool Contains(std::string_view name) const { return values_.count(std::string(name)) != 0; }
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

// The store's reader and writer by their familiar names.
inline std::string SettingsRead(const SettingsStore& store, std::string_view name) {
  return store.GetString(name);
}
inline void SettingsWrite(SettingsStore& store, std::string_view name, std::string_view text) {
  store.SetString(name, text);
}

}  // namespace tavora
