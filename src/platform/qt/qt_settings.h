// The user's settings as an INI file, `<config folder>/Quellin/tavora.conf`, through QSettings.
// Every write reaches the file at once (a batch of them together), so nothing waits for a clean
// exit; writing a value the file already holds does not touch it.
#pragma once

#include <memory>
#include <string>

#include "platform/settings.h"

class QSettings;

namespace tavora {

class QtSettingsStore final : public SettingsStore {
 public:
  // `config_folder` empty: the user's XDG config folder (XDG_CONFIG_HOME, else ~/.config).
  explicit QtSettingsStore(const std::string& config_folder = {});
  ~QtSettingsStore() override;

  std::string GetString(std::string_view name) const override;
  void SetString(std::string_view name, std::string_view value) override;
  void Remove(std::string_view name) override;
  bool Sync() override;

  const std::string& file_path() const { return file_path_; }

 private:
  std::string file_path_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace tavora
