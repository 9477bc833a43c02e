// Start-up without a window: the preset from the program's name, the paths from the arguments and
// the commands the main window posts itself to open them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/startup.h"
#include "platform/paths.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

using Commands = std::vector<CommandId>;

// The decisions below are about names; whether the files are there is a case of its own.
bool AllThere(const std::string&) {
  // Answers yes for every path, so in the parameterised open cases each named file counts as
  // present and only the names decide the commands.
  return true;
}

// One program name and the preset expected from it; a width_mode of nullopt means the preset sets
// none.
struct PresetCase {
  std::string program;
  int number;
  std::optional<int> width_mode;
};

// Only the program name is printed, which is what gtest shows to tell the failing cases apart.
std::ostream& operator<<(std::ostream& os, const PresetCase& c) {
  return os << c.program;
}

class StartupPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(StartupPreset, ComesFromTheProgramsBaseName) {
  const DisplayPreset preset = PresetFromProgramName(GetParam().program);
  EXPECT_EQ(preset.number, GetParam().number);
  EXPECT_EQ(preset.width_mode, GetParam().width_mode);
}

// A base name ending in _h, _n or _w picks a preset: h gives 1 with width mode 6, n gives 2 with
// 0, w gives 3 with 5. The letter may be in either case, a trailing .exe in any case is allowed,
// the folder is ignored and nothing is needed before the underscore. Another letter, another
// extension, text after .exe, a missing underscore or the suffix in a folder name gives preset 0.
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupPreset,
    ::testing::Values(
        PresetCase{"/usr/bin/tavora_h", 1, 6}, PresetCase{"tavora_n", 2, 0},
        PresetCase{"./tavora_w", 3, 5}, PresetCase{"TAVORA_W.EXE", 3, 5},
        PresetCase{"/opt/t/tavora_H.exe", 1, 6}, PresetCase{"tavora_N.Exe", 2, 0},
        PresetCase{"/home/me/bin/_w", 3, 5},
        // No preset: the stored width mode applies.
        PresetCase{"/usr/bin/tavora", 0, std::nullopt}, PresetCase{"tavora_x", 0, std::nullopt},
        PresetCase{"tavoraw", 0, std::nullopt}, PresetCase{"tavora_w.exe.old", 0, std::nullopt},
        PresetCase{"tavora_w.bin", 0, std::nullopt},
        PresetCase{"/opt/viewer_w/tavora", 0, std::nullopt}, PresetCase{"", 0, std::nullopt}));

// Arguments after the program name and the two paths expected from them; an empty string means no
// path.
struct SplitCase {
  std::vector<std::string> args;
  std::string first, second;
};

// Each argument is bracketed, so empty arguments and blanks show in the failure output.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) {
  for (const std::string& a : c.args) os << '[' << a << ']';
  return os;
}

class StartupSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StartupSplit, TakesTheFirstAndTheLastArgument) {
  const StartupPaths paths = SplitStartupArguments(GetParam().args);
  EXPECT_EQ(paths.first, GetParam().first);
  EXPECT_EQ(paths.second, GetParam().second);
}

// No arguments give two empty paths and one gives only the first. From three on, the middle ones
// are dropped, as "one", "two", "three" shows. Quotes are stripped only when they enclose the
// whole argument and no file of the quoted name exists, so "\"\"" becomes an empty path.
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupSplit,
    ::testing::Values(
        SplitCase{{}, "", ""}, SplitCase{{"a.jps"}, "a.jps", ""},
        SplitCase{{"l.jpg", "r.jpg"}, "l.jpg", "r.jpg"},
        SplitCase{{"one", "two", "three"}, "one", "three"},
        // Blanks the shell kept inside an argument belong to the name.
        SplitCase{{"/p/my left.jpg", "/p/my right.jpg"}, "/p/my left.jpg", "/p/my right.jpg"},
        // Quotes around a whole argument naming no file come from a launcher
        // that quoted twice.
        SplitCase{{"\"/p/a b.jps\""}, "/p/a b.jps", ""},
        SplitCase{{"\"/p/l.jpg\"", "x", "\"/p/r.jpg\""}, "/p/l.jpg", "/p/r.jpg"},
        SplitCase{{"\"\""}, "", ""},
        // Anything short of a whole pair of quotes stays as given.
        SplitCase{{"\"/p/a.jps"}, "\"/p/a.jps", ""}, SplitCase{{"\""}, "\"", ""},
        SplitCase{{"/p/say \"hi\".jpg"}, "/p/say \"hi\".jpg", ""}));

// A file that really has quotes in its name is opened by that name.
TEST(StartupSplitQuotes, KeepsTheQuotesOfAnExistingFile) {
  // A file whose name really starts and ends with a quote.
  test::TempDir dir;
  dir.Write("\"q.jps\"", {});
  const fs::path before = fs::current_path();
  // The name is relative, so the call runs from the temporary folder, and the old current folder
  // comes back straight after it, before any check.
  fs::current_path(dir.path());
  // The second argument names no file, so its quotes are stripped to "r.jps" while the first keeps
  // them.
  const StartupPaths paths = SplitStartupArguments({"\"q.jps\"", "\"r.jps\""});
  fs::current_path(before);
  EXPECT_EQ(paths.first, "\"q.jps\"");
  EXPECT_EQ(paths.second, "r.jps");
}

TEST(StartupFolder, IsTheFolderOfTheRunningProgram) {
  // The expected folder holds the running test binary, named test_control, so the argument does
  // not decide the result here.
  const std::string folder = ExecutableFolder("ignored-while-proc-is-mounted");
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "test_control")) << folder;
}

// The second argument is a colon-separated list of folders, searched when the program argument is
// a bare name.
TEST(StartupFolder, FallsBackOnTheProgramArgumentAndPath) {
  test::TempDir dir;
  dir.Write("tavora", {});
  const std::string cwd = fs::current_path().string();
  // A path with a slash gives its parent folder; "/tavora" keeps "/" rather than an empty string.
  EXPECT_EQ(ExecutableFolderFromArgument("/usr/local/bin/tavora", ""), "/usr/local/bin");
  EXPECT_EQ(ExecutableFolderFromArgument("/tavora", ""), "/");
  // A relative path is taken against the current folder, with ./bin/.. folded away, as the
  // expected value shows.
  EXPECT_EQ(ExecutableFolderFromArgument("./bin/../tools/tavora", ""), cwd + "/tools");
  // The missing folder and the empty entry between the two colons are passed over, and the folder
  // holding a file named tavora wins.
  EXPECT_EQ(ExecutableFolderFromArgument("tavora", "/nonexistent-folder::" + dir.path()),
            dir.path());
  // A name found in no folder, or an empty argument, gives an empty folder.
  EXPECT_EQ(ExecutableFolderFromArgument("tavora", "/nonexistent-folder"), "");
  EXPECT_EQ(ExecutableFolderFromArgument("", dir.path()), "");
}

TEST(StartupFolder, DefaultListLiesBesideTheProgram) {
  // Exactly one slash joins the folder and sshow.txt, whether or not the folder already ends in
  // one.
  EXPECT_EQ(DefaultListPath("/opt/tavora"), "/opt/tavora/sshow.txt");
  EXPECT_EQ(DefaultListPath("/opt/tavora/"), "/opt/tavora/sshow.txt");
  EXPECT_EQ(DefaultListPath("/"), "/sshow.txt");
  // An unknown folder must not turn into the current folder's list.
  EXPECT_EQ(DefaultListPath(""), "");
}

// One start-up case: its name, which also names the gtest case, the two paths, and the commands
// and files expected.
struct OpenCase {
  std::string name;
  StartupPaths paths;
  Commands commands;
  std::string current, left, right;
};

std::ostream& operator<<(std::ostream& os, const OpenCase& c) {
  return os << c.name;
}

class StartupOpenFiles : public ::testing::TestWithParam<OpenCase> {};

TEST_P(StartupOpenFiles, PostsFullScreenThenTheOpenCommand) {
  const OpenCase& c = GetParam();
  // The default list lies in a folder that does not exist. As StaysEmptyWithoutARegularList shows,
  // the list is checked on disk as a regular file rather than through AllThere, so it never opens
  // in these cases.
  const StartupOpen open = DecideStartupOpen(c.paths, "/nonexistent-folder/sshow.txt", AllThere);
  EXPECT_EQ(open.commands, c.commands);
  EXPECT_EQ(open.current_file, c.current);
  EXPECT_EQ(open.left_file, c.left);
  EXPECT_EQ(open.right_file, c.right);
}

// Short names for the four commands used in the cases below.
constexpr CommandId kFull = CommandId::kFullScreenBySelection, kOne = CommandId::kOpenStereoFile,
                    kPair = CommandId::kOpenPair, kList = CommandId::kOpenList;

// One path posts full screen, then kOpenList if its last extension is .txt in any case, else
// kOpenStereoFile; a list ignores a second path. Two paths post kOpenPair: the current file is the
// first argument, and the left file sorts first with letters folded to lower case. In
// PairFoldsToLower, "shota" and "shot_b" differ at 'a' against '_', and '_' is lower. Equal names
// keep their order. With no first path and no list, nothing is posted.
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupOpenFiles,
    ::testing::Values(
        OpenCase{"StereoFile", {"/p/a.jps", ""}, {kFull, kOne}, "/p/a.jps", "", ""},
        OpenCase{"Movie", {"/p/clip.mp4", ""}, {kFull, kOne}, "/p/clip.mp4", "", ""},
        OpenCase{"NonAsciiName", {"Ärger.mpo", ""}, {kFull, kOne}, "Ärger.mpo", "", ""},
        OpenCase{"List", {"/p/show.TXT", ""}, {kFull, kList}, "/p/show.TXT", "", ""},
        OpenCase{"ListMixedCase", {"show.tXt", "other.jpg"}, {kFull, kList}, "show.tXt", "", ""},
        OpenCase{"TxtNotLastExtension", {"a.txt.jpg", ""}, {kFull, kOne}, "a.txt.jpg", "", ""},
        OpenCase{"TxtFolder", {"/p.txt/a", ""}, {kFull, kOne}, "/p.txt/a", "", ""},
        OpenCase{"LongerExtension", {"notes.text", ""}, {kFull, kOne}, "notes.text", "", ""},
        OpenCase{"PairInOrder",
                 {"/p/shotL.jpg", "/p/shotR.jpg"},
                 {kFull, kPair},
                 "/p/shotL.jpg",
                 "/p/shotL.jpg",
                 "/p/shotR.jpg"},
        OpenCase{"PairRightFirst",
                 {"/p/shotR.jpg", "/p/shotL.jpg"},
                 {kFull, kPair},
                 "/p/shotR.jpg",
                 "/p/shotL.jpg",
                 "/p/shotR.jpg"},
        OpenCase{"PairCaseInsensitive",
                 {"/p/B.jpg", "/p/a.jpg"},
                 {kFull, kPair},
                 "/p/B.jpg",
                 "/p/a.jpg",
                 "/p/B.jpg"},
        // Letters fold to lower case, so '_' sorts before them.
        OpenCase{"PairFoldsToLower",
                 {"/p/SHOTA.jpg", "/p/shot_b.jpg"},
                 {kFull, kPair},
                 "/p/SHOTA.jpg",
                 "/p/shot_b.jpg",
                 "/p/SHOTA.jpg"},
        OpenCase{"PairEqualKeepsOrder",
                 {"/p/X.jpg", "/p/x.jpg"},
                 {kFull, kPair},
                 "/p/X.jpg",
                 "/p/X.jpg",
                 "/p/x.jpg"},
        OpenCase{"MoviePair",
                 {"/p/clipR.avi", "/p/clipL.avi"},
                 {kFull, kPair},
                 "/p/clipR.avi",
                 "/p/clipL.avi",
                 "/p/clipR.avi"},
        OpenCase{"NoFileNoList", {"", ""}, {}, "", "", ""},
        OpenCase{"OnlySecondNoList", {"", "/p/b.jpg"}, {}, "", "", ""}),
    [](const auto& info) { return info.param.name; });

// A real, empty sshow.txt in the program's folder opens full screen, both with no paths and with
// only the second path set, and becomes the current file.
TEST(StartupDefaultList, OpensTheListBesideTheProgramFullScreen) {
  test::TempDir dir;
  dir.Write("sshow.txt", {});
  const std::string list = DefaultListPath(dir.path());
  const Commands both = {CommandId::kFullScreenBySelection, CommandId::kOpenList};
  for (const StartupPaths& paths : {StartupPaths{}, StartupPaths{"", "/p/b.jpg"}}) {
    const StartupOpen open = DecideStartupOpen(paths, list, AllThere);
    EXPECT_EQ(open.commands, both);
    EXPECT_EQ(open.current_file, list);
  }
}

// With PathExists, a single present file still gets full screen first. A missing file, a pair with
// one part missing or a missing list posts its open command alone, leaving the window framed for
// the report.
TEST(StartupMissingFile, IsReportedBeforeAnyFullScreen) {
  test::TempDir dir;
  dir.Write("here.jpg", {1});
  // here.jpg holds one byte; gone.jpg and gone.txt are never created.
  const std::string here = dir.File("here.jpg"), gone = dir.File("gone.jpg");
  struct Case {
    StartupPaths paths;
    Commands commands;
  } cases[] = {
      {{here, ""}, {CommandId::kFullScreenBySelection, CommandId::kOpenStereoFile}},
      {{gone, ""}, {CommandId::kOpenStereoFile}},
      {{here, gone}, {CommandId::kOpenPair}},
      {{dir.File("gone.txt"), ""}, {CommandId::kOpenList}},
  };
  for (const Case& c : cases) {
    // The default list path is empty here, so only the given paths decide.
    EXPECT_EQ(DecideStartupOpen(c.paths, "", &PathExists).commands, c.commands)
        << c.paths.first << " " << c.paths.second;
  }
}

TEST(StartupDefaultList, StaysEmptyWithoutARegularList) {
  test::TempDir dir;
  // A folder named sshow.txt stands where the list would be.
  fs::create_directory(dir.File("sshow.txt"));
  // Both the list path beside that folder and an empty list path must post nothing and leave no
  // current file.
  for (const std::string& list : {DefaultListPath(dir.path()), std::string()}) {
    const StartupOpen open = DecideStartupOpen({}, list, AllThere);
    EXPECT_TRUE(open.commands.empty()) << list;
    EXPECT_TRUE(open.current_file.empty()) << list;
  }
}

TEST(StartupPlan, ReadsThePresetAndThePathsFromArgv) {
  // argv[0] gives preset 3 with width mode 5; of the three paths, only the first and the last are
  // kept.
  const char* argv[] = {"/opt/bin/TAVORA_W.EXE", "/p/r.jpg", "/p/ignored.jpg", "/p/l.jpg"};
  const StartupPlan plan = PlanStartup(4, argv);
  EXPECT_EQ(plan.preset.number, 3);
  EXPECT_EQ(plan.preset.width_mode, 5);
  EXPECT_EQ(plan.paths.first, "/p/r.jpg");
  EXPECT_EQ(plan.paths.second, "/p/l.jpg");
  // The files are not there: the pair's open says so in the framed window.
  EXPECT_EQ(plan.open.commands, (Commands{CommandId::kOpenPair}));
  EXPECT_EQ(plan.open.left_file, "/p/l.jpg");
  EXPECT_EQ(plan.open.right_file, "/p/r.jpg");
}

// Without arguments the list beside the running program decides, whatever argv[0] says.
TEST(StartupPlan, LooksForTheListBesideTheRunningProgram) {
  // The list is looked for beside the test binary, found through ExecutableFolder, not through
  // argv[0].
  const std::string list = DefaultListPath(ExecutableFolder(""));
  // A list already there would decide the first plan and be deleted at the end, so the test stops
  // instead.
  ASSERT_FALSE(fs::exists(list)) << list;
  const char* argv[] = {"tavora_h"};
  // With no list beside the program and no paths, nothing is posted.
  EXPECT_TRUE(PlanStartup(1, argv).open.commands.empty());
  // An empty list file is enough; fopen in "w" mode creates it.
  std::FILE* f = std::fopen(list.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  const StartupPlan plan = PlanStartup(1, argv);
  // The file is removed before any check, so it never outlives the test.
  fs::remove(list);
  EXPECT_EQ(plan.preset.number, 1);
  EXPECT_EQ(plan.open.commands,
            (Commands{CommandId::kFullScreenBySelection, CommandId::kOpenList}));
  EXPECT_EQ(plan.open.current_file, list);
}

}  // namespace
}  // namespace tavora
