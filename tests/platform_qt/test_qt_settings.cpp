#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/qt/qt_settings.h"
#include "platform/settings.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A store file copied to a fresh folder is parsed from its bytes alone, with nothing shared with
// the store that wrote it.
std::string CopyStoreTo(const std::string& file, const test::TempDir& dir) {
  fs::create_directories(dir.File("Quellin"));
  fs::copy_file(file, dir.File("Quellin/tavora.conf"));
  return dir.path();
}

// Points the user's config folder at a temporary one for the length of a test.
class XdgConfigHome {
 public:
  explicit XdgConfigHome(const std::string& path) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~XdgConfigHome() {
    if (old_) {
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(QtSettingsStore, LivesInTheUsersConfigFolderAndWritesDecimalTextAtOnce) {
  test::TempDir home;
  XdgConfigHome redirect(home.path());
  QtSettingsStore store;
  EXPECT_EQ(store.file_path(), home.File("Quellin/tavora.conf"));

  store.SetInt("nInterval", 45);
  store.SetInt("nDispX", -7);
  // Written without any explicit sync: a crash later loses nothing.
  const std::string text = ReadFile(home.File("Quellin/tavora.conf"));
  EXPECT_NE(text.find("nInterval=45"), std::string::npos) << text;
  EXPECT_NE(text.find("nDispX=-7"), std::string::npos) << text;
}

TEST(QtSettingsStore, ValuesRoundTripThroughTheFileExactly) {
  const std::string long_path = "/home/user/" + std::string(300, 'p') + "/left.jpg";
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"equals", "a=b==c"},
      {"semicolon", "left;right ; comment"},
      {"hash", "#not a comment"},
      {"quotes", "\"quoted\" and 'single'"},
      {"backslashes", "C:\\Pictures\\3D\\"},
      {"blanks", "  leading and trailing  "},
      {"commas", "1,2,3,4,5,"},
      {"at", "@ByteArray(not one)"},
      {"brackets", "[General]"},
      {"utf8", "Ångström/日本語/😀.jpg"},
      {"controls", "line\nbreak\ttab\rreturn"},
      {"not_utf8", std::string("caf\xe9\xff.jpg")},
      {"long", long_path},
      {"empty", ""},
  };
  test::TempDir dir;
  {
    QtSettingsStore writer(dir.path());
    for (const auto& c : cases) writer.SetString(c.name, c.value);
  }
  test::TempDir copy;
  QtSettingsStore same_file(dir.path());
  QtSettingsStore fresh(CopyStoreTo(dir.File("Quellin/tavora.conf"), copy));
  for (const auto& c : cases) {
    EXPECT_EQ(same_file.GetString(c.name), c.value) << c.name;
    EXPECT_EQ(fresh.GetString(c.name), c.value) << c.name;
  }
}

TEST(QtSettingsStore, SecondInstanceSeesWritesAndRemovals) {
  test::TempDir dir;
  QtSettingsStore first(dir.path());
  QtSettingsStore second(dir.path());
  first.SetString("OpenFolder", "/pictures/");
  second.Sync();
  EXPECT_EQ(second.GetString("OpenFolder"), "/pictures/");
  first.Remove("OpenFolder");
  second.Sync();
  EXPECT_EQ(second.GetString("OpenFolder"), "");
}

TEST(QtSettingsStore, MissingEmptyOrDamagedNumbersGiveTheDefault) {
  test::TempDir dir;
  fs::create_directories(dir.File("Quellin"));
  std::ofstream(dir.File("Quellin/tavora.conf"))
      << "[General]\nnInterval=\nStereoType=abc\nnEFType=4\nFileTypeHistory=1,2,3,4,5,\n";
  QtSettingsStore store(dir.path());
  EXPECT_EQ(store.GetInt("nInterval", 30), 30);
  EXPECT_EQ(store.GetInt("StereoType", 0), 0);
  EXPECT_EQ(store.GetInt("nDisp", 6), 6);
  EXPECT_EQ(store.GetString("nDisp"), "");
  EXPECT_EQ(store.GetInt("nEFType", 1), 4);
  // Typed by hand without quotes, the commas still belong to one value.
  EXPECT_EQ(store.GetString("FileTypeHistory"), "1,2,3,4,5,");
}

TEST(QtSettingsStore, UnwritableFolderIsReportedAndValuesStayInMemory) {
  test::TempDir dir;
  dir.Write("blocker", {});  // a file where the store's folder would have to be
  QtSettingsStore store(dir.File("blocker"));
  store.SetInt("nRepeat", 1);
  EXPECT_FALSE(store.Sync());
  EXPECT_EQ(store.GetInt("nRepeat", 0), 1);
}

// How many times the settings file was written anew (QSettings saves by renaming a new file
// over it) since the watch began.
class SettingsFileWrites {
 public:
  explicit SettingsFileWrites(const std::string& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~SettingsFileWrites() {
    if (fd_ >= 0) close(fd_);
  }
  int Count() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string(event->name) == "tavora.conf" &&
            (event->mask & IN_MOVED_TO))
          ++count_;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return count_;
  }

 private:
  int fd_;
  int count_ = 0;
};

TEST(QtSettingsStore, TheFileIsWrittenOncePerChangeAndNotForTheSameValue) {
  test::TempDir home;
  QtSettingsStore store(home.path());
  store.SetInt("nInterval", 30);  // the folder and file exist from here on
  SettingsFileWrites writes(home.File("Quellin"));
  store.SetInt("nInterval", 30);
  store.SetString("OpenFolder", "");
  EXPECT_EQ(writes.Count(), 0);
  {
    SettingsBatch batch(store);
    for (int k = 0; k < 11; ++k) store.SetInt("nKey" + std::to_string(k), k);
    EXPECT_EQ(writes.Count(), 0);
  }
  EXPECT_EQ(writes.Count(), 1);
  store.SetInt("nKey3", 4);
  EXPECT_EQ(writes.Count(), 2);
  // What the batch wrote is all in the file.
  QtSettingsStore reader(home.path());
  EXPECT_EQ(reader.GetInt("nKey10", -1), 10);
  EXPECT_EQ(reader.GetInt("nKey3", -1), 4);
}

// A file grown by hand or by other programs: its unknown keys are kept, read or not, but what the
// program writes is there once, and reading it all writes nothing.
TEST(QtSettingsStore, AFileGrownWithJunkKeepsItButHoldsOurKeysOnce) {
  test::TempDir home;
  fs::create_directories(home.File("Quellin"));
  std::string text = "[General]\nnInterval=30\n";
  for (int k = 0; k < 20000; ++k)
    text += "junk" + std::to_string(k) + "=" + std::to_string(k) + "\n";
  text += "nInterval=35\n[Other]\nkey=value\n[General]\nnInterval=36\n";
  {
    std::ofstream out(home.File("Quellin/tavora.conf"), std::ios::binary);
    out << text;
  }
  QtSettingsStore store(home.path());
  SettingsFileWrites writes(home.File("Quellin"));
  EXPECT_EQ(store.GetInt("nInterval", 0), 36);  // the last one counts
  store.SetInt("nInterval", 36);
  EXPECT_EQ(writes.Count(), 0);

  store.SetInt("nInterval", 40);
  EXPECT_EQ(writes.Count(), 1);
  const std::string written = ReadFile(home.File("Quellin/tavora.conf"));
  size_t ours = 0;
  for (size_t at = written.find("nInterval="); at != std::string::npos;
       at = written.find("nInterval=", at + 1))
    ++ours;
  EXPECT_EQ(ours, 1u);
  QtSettingsStore reader(home.path());
  EXPECT_EQ(reader.GetInt("nInterval", 0), 40);
  EXPECT_EQ(reader.GetInt("junk19999", 0), 19999);
  EXPECT_EQ(reader.GetString("Other/key"), "value");
}

}  // namespace
}  // namespace tavora
