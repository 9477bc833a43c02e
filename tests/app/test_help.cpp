// Help(WEB) and the HTML manual: a configured web page, else the manual beside the program or as
// installed, never an address that leads nowhere.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/help_launch.h"
#include "app/help_location.h"
#include "platform/string_table.h"
#include "test_support.h"

namespace tavora {
namespace {

// Takes the addresses the desktop is asked to open, in place of a browser.
class Browser : public QObject {
  Q_OBJECT
 public slots:
  // QDesktopServices::setUrlHandler finds this by name, so it must stay a slot called Open that
  // takes a QUrl. Each request is appended in the order it arrives.
  void Open(const QUrl& url) { opened.push_back(url); }

 public:
  // Cleared at the start of each case, so a case sees only its own requests.
  std::vector<QUrl> opened;
};

// A program folder "bin" under a parent whose name holds characters a URL must escape.
struct Layout {
  // Each case makes a new Layout with its own TempDir, so manuals written for one case are never
  // found by the next.
  test::TempDir dir;
  // The space, '#' and '%' must come out as %20, %23 and %25 in the expected addresses; a bare '#'
  // would start a URL fragment.
  std::string root = dir.File("a b#c%");
  std::string program = root + "/bin";
  std::string beside = program + "/tvh.html";
  std::string installed = root + "/share/tavora/tvh.html";

  // Creates the missing parent folders first, because share/tavora does not exist until a case
  // asks for the installed manual.
  void Put(const std::string& manual) const {
    std::filesystem::create_directories(std::filesystem::path(manual).parent_path());
    std::ofstream(manual) << "<html></html>\n";
  }
};

TEST(HelpLocation, ConfiguredPageElseTheManualBesideOrInstalled) {
  const std::string web = "https://help.example.net/tavora/";
  struct Case {
    std::string configured;
    bool beside, installed;
    std::string expected;  // after the temporary folder
  } cases[] = {
      {"", true, false, "/a%20b%23c%25/bin/tvh.html"},
      {"", false, true, "/a%20b%23c%25/share/tavora/tvh.html"},
      {"", true, true, "/a%20b%23c%25/bin/tvh.html"},
      {"", false, false, ""},
      {web, true, false, web},
      {web, false, false, web},
  };
  for (const Case& c : cases) {
    Layout layout;
    std::filesystem::create_directories(layout.program);
    if (c.beside) layout.Put(layout.beside);
    if (c.installed) layout.Put(layout.installed);
    const std::string expected = c.expected.empty() || c.expected == web
                                     ? c.expected
                                     : "file://" + layout.dir.path() + c.expected;
    // The flags print as 0 or 1, so a case with only the manual beside the program and no page
    // reports " 10".
    EXPECT_EQ(HelpWebAddress(c.configured, layout.program), expected)
        << c.configured << " " << c.beside << c.installed;
  }
}

TEST(HelpLaunch, OpensThePageOrTheManualOrSaysTheManualIsMissing) {
  Browser browser;
  // Both schemes go to the Browser instead of the desktop. The handlers are removed after the loop
  // so that later tests use the desktop again.
  QDesktopServices::setUrlHandler("file", &browser, "Open");
  QDesktopServices::setUrlHandler("https", &browser, "Open");
  const std::string web = "https://help.example.net/tavora/";
  enum Outcome { kManual, kWeb, kMissing };
  struct Case {
    bool manual_command;  // "HTML Manual" rather than Help(WEB)
    std::string configured;
    bool has_manual;
    Outcome outcome;
  } cases[] = {
      {true, "", true, kManual},    {true, "", false, kMissing}, {false, "", true, kManual},
      {false, "", false, kMissing}, {false, web, false, kWeb},
  };
  for (const Case& c : cases) {
    Layout layout;
    std::filesystem::create_directories(layout.program);
    if (c.has_manual) layout.Put(layout.beside);
    browser.opened.clear();
    test::RecordingShell shell;
    if (c.manual_command) {
      // The manual command is given no configured page, so only whether the manual sits beside the
      // program decides the outcome.
      OpenManual(shell, layout.program);
    } else {
      OpenHelpPage(shell, c.configured, layout.program);
    }
    SCOPED_TRACE(std::to_string(c.manual_command) + " '" + c.configured + "' " +
                 std::to_string(c.has_manual));
    if (c.outcome == kMissing) {
      EXPECT_TRUE(browser.opened.empty());
      ASSERT_EQ(shell.boxes.size(), 1u);
      EXPECT_EQ(shell.boxes[0].text, StringText(8));
      // The box's caption is the path where the manual was expected, the file beside the program.
      EXPECT_EQ(shell.boxes[0].caption, layout.beside);
      continue;
    }
    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_EQ(browser.opened.size(), 1u);
    if (c.outcome == kManual) {
      // toLocalFile undoes the percent escapes, so the opened address is compared as a plain path.
      EXPECT_EQ(browser.opened[0].toLocalFile().toStdString(), layout.beside);
    } else {
      EXPECT_EQ(browser.opened[0].toString().toStdString(), web);
    }
  }
  QDesktopServices::unsetUrlHandler("file");
  QDesktopServices::unsetUrlHandler("https");
}

}  // namespace
}  // namespace tavora

#include "test_help.moc"
