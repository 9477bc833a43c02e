/*
 * Checks the command table against three rules. An entry with a key that Linux desktops intercept
 * must also have a free key, and its menu text must show every one of its keys. No key string may
 * belong to two commands. The stereo menu must list a command for every stereo method, with as
 * many entries as there are methods. Each test walks CommandTable() entries and splits their key
 * strings with KeysOf.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "control/command_table.h"
#include "stereo/stereo_method.h"
#include "test_support.h"

namespace tavora {
namespace {

// Splits on ';' and drops empty pieces, so "A;;B;" gives {"A", "B"} and "" gives an empty list.
// When no ';' is left, find returns npos, min clamps end to the size, and start = size + 1 ends
// the loop.
std::vector<std::string> KeysOf(std::string_view keys) {
  std::vector<std::string> list;
  size_t start = 0;
  while (start <= keys.size()) {
    const size_t end = std::min(keys.find(';', start), keys.size());
    if (end > start) list.emplace_back(keys.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// Keys that common Linux desktops keep for themselves.
bool TakenByDesktops(const std::string& key) {
  static const std::set<std::string> taken = {"Alt+F4", "Alt+F7", "Alt+F8", "Alt+F10"};
  return taken.count(key) || key.rfind("Ctrl+Alt+F", 0) == 0;
}

TEST(CommandTable, EveryKeyTakenByTheDesktopHasAFreeOneBeside) {
  for (const CommandEntry& entry : CommandTable()) {
    const std::vector<std::string> keys = KeysOf(entry.keys);
    bool taken = false, free = false;
    // Sets taken if any key is intercepted and free if any key is not, so an entry with only free
    // keys is skipped below.
    for (const std::string& key : keys) (TakenByDesktops(key) ? taken : free) = true;
    if (!taken) continue;
    EXPECT_TRUE(free) << entry.id << " can only be reached with " << entry.keys;
    // The menu shows the free key too.
    for (const std::string& key : keys)
      EXPECT_NE(entry.text.find(key), std::string_view::npos) << entry.id << " " << key;
  }
}

TEST(CommandTable, NoKeyActsForTwoCommands) {
  std::map<std::string, CommandId> owner;
  for (const CommandEntry& entry : CommandTable())
    for (const std::string& key : KeysOf(entry.keys)) {
      // emplace keeps the first owner, so on a clash the message names both the earlier command
      // and this one.
      const auto [it, fresh] = owner.emplace(key, entry.id);
      EXPECT_TRUE(fresh) << key << " acts for " << it->second << " and " << entry.id;
    }
}

TEST(CommandTable, TheStereoMenuListsEveryMethod) {
  std::set<CommandId> listed;
  for (const CommandEntry& entry : CommandTable())
    if (entry.menu == Menu::kStereo) listed.insert(entry.id);
  for (const StereoMethodInfo& method : StereoMethods())
    EXPECT_TRUE(listed.count(StereoMethodCommand(CodeOf(method.method)))) << method.name;
  EXPECT_EQ(listed.size(), StereoMethods().size());
}

}  // namespace
}  // namespace tavora
