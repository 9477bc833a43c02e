// The list builder adding files to a list: the lines it writes, the messages it gives, and the
// old list kept whole whenever writing fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/picture_type.h"
#include "slideshow/list_builder.h"
#include "slideshow/slide_list.h"
#include "test_support.h"

namespace tavora {
namespace {

// Stores the text's bytes as a file through TempDir::Write, which takes bytes rather than a
// string.
void WriteText(const test::TempDir& dir, const std::string& name, const std::string& text) {
  dir.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted names of the folder's entries; the failure tests compare them to prove no list and no
// temporary file was left behind.
std::vector<std::string> FolderEntries(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The header ListTemplate gives, which a new or near-empty list receives before its entries.
const std::string kTemplate(ListTemplate());

// Starts from default options and lets the lambda change only the fields a case cares about.
ListBuildOptions Options(const std::function<void(ListBuildOptions&)>& set) {
  ListBuildOptions options;
  set(options);
  return options;
}

ListBuildOptions LeftRight() {
  return Options([](ListBuildOptions& o) { o.input_type = kListLeftRight; });
}

TEST(ListBuilder, LeftRightFilesMakePairsThatReadBack) {
  test::TempDir dir;
  test::RecordingShell shell;
  const ListBuildOptions options = Options([](ListBuildOptions& o) {
    o.input_type = kListLeftRight;
    o.interval = 50;
    o.comment = "Trip";
  });
  const std::string list = dir.File("show.txt");
  // Names arrive unsorted and in mixed case; left and right halves are paired by matching names
  // regardless of case, left first, so four files make two lines while the returned count is 4.
  EXPECT_EQ(WriteListEntries(&shell, list, dir.path(), {"b_R.jpg", "a_L.jpg", "B_L.jpg", "a_R.jpg"},
                             options),
            4);
  EXPECT_EQ(ReadText(list), kTemplate +
                                "21;50;0;0;0;a_L.jpg;a_R.jpg;Trip;;\r\n"
                                "21;50;0;0;0;B_L.jpg;b_R.jpg;Trip;;\r\n");
  ASSERT_EQ(shell.boxes.size(), 1u);
  // The only box is the summary, and its count matches the returned 4.
  EXPECT_EQ(shell.boxes[0].text, "Added 4 files in the slide show list file.");
  EXPECT_EQ(shell.boxes[0].caption, "Added files");

  // What was written opens as a list with the template's settings and these pairs.
  ListSettings settings;
  // Reading back checks the template is a header the reader understands, counting two entries from
  // the two written lines.
  ASSERT_TRUE(ReadListHeader(&shell, list, settings));
  EXPECT_TRUE(settings.marked);
  EXPECT_EQ(settings.entry_count, 2);
  EXPECT_EQ(settings.stereo_effect, 1);
  EXPECT_EQ(settings.font, "Times New Roman");
  EXPECT_EQ(settings.music, "");
  ListEntry entry;
  ASSERT_TRUE(ReadListEntry(&shell, list, 1, entry));
  // Entry 1 is the second line, so indexing starts at zero; its names come back joined onto the
  // list's folder.
  EXPECT_EQ(entry, (ListEntry{11, 50, 0, dir.File("B_L.jpg"), dir.File("b_R.jpg"), "Trip", 0, 0}));
}

TEST(ListBuilder, RefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> names;
    const char* message;
  } cases[] = {
      {"no list path", "", {"a.jpg"}, "Not input slide show list file !"},
      {"odd number of left/right files",
       "show.txt",
       {"a_L.jpg", "a_R.jpg", "b_L.jpg"},
       "File numbers must be even for Independent(L/R) type."},
      {"list path is a folder",
       "folder",
       {"a_L.jpg", "a_R.jpg"},
       "Cannot create the slide show list file !"},
      {"folder of the list missing",
       "none/show.txt",
       {"a_L.jpg", "a_R.jpg"},
       "Cannot create the slide show list file !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    test::RecordingShell shell;
    // An empty path is passed on unchanged rather than made into a path inside the folder.
    const std::string list = c.list.empty() ? "" : dir.File(c.list);
    // Every refusal returns -1 and shows exactly one warning.
    EXPECT_EQ(WriteListEntries(&shell, list, dir.path(), c.names, LeftRight()), -1);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, c.message);
    EXPECT_EQ(shell.boxes[0].caption, "Error");
    EXPECT_EQ(shell.boxes[0].icon, MessageIcon::kWarning);
    // Only the pre-made folder remains: nothing was created before the refusal.
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"folder"});
  }
}

// The template goes only into a list that has at most one line; what was there stays in front.
TEST(ListBuilder, TemplateOnlyForAnEmptyOrOneLineList) {
  // One plain picture with default options, appended after whatever the file held.
  const std::string entry = "11;0;0;0;0;x.jpg;;;\r\n";
  // Three lines, more than one, so this list gets no template.
  const std::string many = "SlideShowList;;\r\nRepeat;0;;\r\n11;0;0;0;0;old.jpg;;\r\n";
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file yet
    std::string expected;
  } cases[] = {
      {"no file", nullptr, kTemplate + entry},
      {"empty file", "", kTemplate + entry},
      {"one line", "// my list\r\n", "// my list\r\n" + kTemplate + entry},
      {"many lines", many.c_str(), many + entry},
      // Entries never run into a last line that lacks its line end.
      {"many lines, last one open", "Repeat;0;;\n11;0;0;0;0;old.jpg;;",
       "Repeat;0;;\n11;0;0;0;0;old.jpg;;\r\n" + entry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (c.old) WriteText(dir, "show.txt", c.old);
    test::RecordingShell shell;
    // With default options a single picture writes one line and the count is 1.
    EXPECT_EQ(WriteListEntries(&shell, dir.File("show.txt"), dir.path(), {"x.jpg"}, {}), 1);
    EXPECT_EQ(ReadText(dir.File("show.txt")), c.expected);
  }
}

TEST(ListBuilder, EntryFieldsFollowTheOptions) {
  struct Case {
    const char* name;
    ListBuildOptions options;
    std::string expected;
  } cases[] = {
      {"plain", {}, "11;0;0;0;0;Pic.JPG;;;\r\n"},
      {"interval, swap and comment", Options([](ListBuildOptions& o) {
         o.swap = true;
         o.interval = 50;
         o.comment = "abc";
       }),
       "11;50;1;0;0;Pic.JPG;abc;;\r\n"},
      {"full path", Options([](ListBuildOptions& o) { o.full_path = true; }),
       "11;0;0;0;0;/Photos/Trip/Pic.JPG;;;\r\n"},
      // The folder is lowered too.
      {"full path in lower case", Options([](ListBuildOptions& o) {
         o.full_path = true;
         o.lower_case = true;
       }),
       "11;0;0;0;0;/photos/trip/pic.jpg;;;\r\n"},
      // A line end in the comment would start a line of its own.
      {"comment on two lines", Options([](ListBuildOptions& o) { o.comment = "one\r\ntwo"; }),
       "11;0;0;0;0;Pic.JPG;one  two;;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Two lines already, so no template is added and only the entry line follows.
    WriteText(dir, "show.txt", "SlideShowList;;\r\nRepeat;1;;\r\n");
    test::RecordingShell shell;
    // The folder does not exist on disk; it shows up in the line only in the full-path cases.
    WriteListEntries(&shell, dir.File("show.txt"), "/Photos/Trip", {"Pic.JPG"}, c.options);
    EXPECT_EQ(ReadText(dir.File("show.txt")), "SlideShowList;;\r\nRepeat;1;;\r\n" + c.expected);
  }
}

// Right files from another folder: the same name, else the partner name; a picture with neither
// is left out, said so, and not counted.
TEST(ListBuilder, RightFolderFindsPartnersAndSkipsTheMissing) {
  test::TempDir left, right;
  std::filesystem::create_directory(right.File("Right"));
  // A_L.jpg has a right file of the same name, B_L.jpg only its partner B_R.jpg, and C_L.jpg
  // neither.
  WriteText(right, "Right/A_L.jpg", "x");
  WriteText(right, "Right/B_R.jpg", "x");
  test::RecordingShell shell;
  ListBuildOptions options = LeftRight();
  // lower_case lowers the left names in the lines and in the warning's caption, while the right
  // paths stay as found on disk.
  options.lower_case = true;
  options.use_right_folder = true;
  options.right_folder = right.File("Right");
  EXPECT_EQ(WriteListEntries(&shell, left.File("show.txt"), left.path(),
                             {"C_L.jpg", "B_L.jpg", "A_L.jpg"}, options),
            2);
  EXPECT_EQ(ReadText(left.File("show.txt")),
            kTemplate + "21;0;0;0;0;a_l.jpg;" + right.File("Right/A_L.jpg") + ";;;\r\n" +
                "21;0;0;0;0;b_l.jpg;" + right.File("Right/B_R.jpg") + ";;;\r\n");
  // One warning for the unmatched C file, captioned with its lowered name, then the summary with
  // the returned count of 2.
  ASSERT_EQ(shell.boxes.size(), 2u);
  EXPECT_EQ(shell.boxes[0].text, "Not find pair image file!");
  EXPECT_EQ(shell.boxes[0].caption, "c_l.jpg");
  EXPECT_EQ(shell.boxes[1].text, "Added 2 files in the slide show list file.");
}

// A name that cannot be read back from a list is not written, and not counted.
TEST(ListBuilder, NamesTheFormatCannotHoldAreLeftOut) {
  test::TempDir dir;
  test::RecordingShell shell;
  // A ';' would split the fields and a line end the lines, so only d.jpg is written and counted.
  EXPECT_EQ(WriteListEntries(&shell, dir.File("show.txt"), dir.path(),
                             {"a;b.jpg", "c\nRepeat;0;.jpg", "d.jpg"}, {}),
            1);
  EXPECT_EQ(ReadText(dir.File("show.txt")), kTemplate + "11;0;0;0;0;d.jpg;;;\r\n");
}

// The old list stays as it was, byte for byte, when the new one cannot be written whole.
TEST(ListBuilder, FailedWriteLeavesTheOldListAsItWas) {
  // Three lines, so new entries would follow with no template; 51 bytes before anything is added.
  const std::string old = "SlideShowList;;\r\nRepeat;0;;\r\n11;0;0;0;0;old.jpg;;\r\n";
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> before;
    std::function<void()> after;
  } cases[] = {
      {"read-only list", [](const test::TempDir& d) { chmod(d.File("show.txt").c_str(), 0444); },
       [] {}},
      // The disk fills up while the new list is written.
      {"write fails part-way",
       [](const test::TempDir&) {
         // Ignoring SIGXFSZ makes a write beyond the file size limit fail with an error instead of
         // ending the process.
         signal(SIGXFSZ, SIG_IGN);
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         // A 64-byte limit lets the write start but not finish: the 51 old bytes plus three
         // 25-byte entries come to 126.
         limit.rlim_cur = 64;
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       [] {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         // Raising the soft limit back to the hard one undoes the cap for the rest of the tests.
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_FSIZE, &limit);
         signal(SIGXFSZ, SIG_DFL);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    WriteText(dir, "show.txt", old);
    test::RecordingShell shell;
    c.before(dir);
    const int added =
        WriteListEntries(&shell, dir.File("show.txt"), dir.path(), {"a.jpg", "b.jpg", "c.jpg"},
                         Options([](ListBuildOptions& o) { o.comment = "text"; }));
    // Restored before the checks, so reading the list back runs without the cap.
    c.after();
    EXPECT_EQ(added, -1);
    // The old bytes survive even the partly written attempt.
    EXPECT_EQ(ReadText(dir.File("show.txt")), old);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"show.txt"});  // no leftovers
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, "Cannot create the slide show list file !");
  }
}

// A list reached through a link is updated where it lies; the link stays.
TEST(ListBuilder, LinkedListIsUpdatedInPlace) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteText(dir, "real/show.txt", "");
  std::filesystem::create_symlink(dir.File("real/show.txt"), dir.File("show.txt"));
  test::RecordingShell shell;
  EXPECT_EQ(WriteListEntries(&shell, dir.File("show.txt"), dir.path(), {"x.jpg"}, {}), 1);
  // The link is kept and its target holds the new lines; the empty target counted as an empty list
  // and got the template.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("show.txt")));
  EXPECT_EQ(ReadText(dir.File("real/show.txt")), kTemplate + "11;0;0;0;0;x.jpg;;;\r\n");
}

TEST(ListBuilder, SelectedNamesFromTheFileNameBox) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"typed.jpg", {"picked.jpg"}},  // one name: the selected file's
      {"\"only.jpg\"", {"picked.jpg"}},
      {"\"a.jpg\" \"my b.jpg\"  \"c.jpg\"", {"a.jpg", "my b.jpg", "c.jpg"}},
      {"\"a.jpg\" \"\" b.jpg", {"a.jpg", "b.jpg"}},
  };
  // One name, quoted or not, gives the selected file's name taken from its path; several quoted
  // names are split at the quotes, with empty quotes dropped and a trailing unquoted name kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSelectedNames(c.text, "/photos/picked.jpg"), c.expected);
  }
}

TEST(ListBuilder, AllFilesOfTheFolderAreTheNonEmptyOnesOfTheKind) {
  test::TempDir dir;
  WriteText(dir, "a.jpg", "x");
  WriteText(dir, "b.mp4", "x");
  WriteText(dir, "empty.jpg", "");
  WriteText(dir, "notes.txt", "x");
  std::filesystem::create_directory(dir.File("folder.jpg"));
  // Kind 1 takes pictures and movies, 2 only pictures and 3 only movies; empty files, other
  // extensions and folders are not listed.
  std::vector<std::string> all = ListFolderFiles(dir.path(), ListScanKindFor(1));
  // Sorted because the folder's own order is not fixed.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"a.jpg", "b.mp4"}));
  EXPECT_EQ(ListFolderFiles(dir.path(), ListScanKindFor(2)), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(ListFolderFiles(dir.path(), ListScanKindFor(3)), std::vector<std::string>{"b.mp4"});
  // KeepExistingFiles drops names that are missing and names that are folders.
  EXPECT_EQ(KeepExistingFiles(dir.path(), {"a.jpg", "gone.jpg", "folder.jpg"}),
            std::vector<std::string>{"a.jpg"});
}

}  // namespace
}  // namespace tavora
