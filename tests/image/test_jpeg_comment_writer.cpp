// Rewriting the comment segment of JPEG files: the bytes that come out, the files left behind on
// every failure, and the times and permissions kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/file_bytes.h"
#include "image/jpeg_comment_writer.h"
#include "test_support.h"

namespace tavora {

namespace {

using Bytes = std::vector<uint8_t>;

// The length field counts its own two bytes and is big-endian, so a payload over 65533 bytes would
// not fit in 16 bits.
Bytes Segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes s = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// 0xFE is the comment marker.
Bytes Comment(std::string_view text) {
  return Segment(0xFE, Bytes(text.begin(), text.end()));
}

Bytes Join(const std::vector<Bytes>& pieces) {
  Bytes out;
  for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The pieces of a baseline file; the writer walks segments and never decodes, so the tables only
// need plausible sizes.
const Bytes kSoi = {0xFF, 0xD8};
// A 14-byte JFIF payload, the same in the file before and after every rewrite.
const Bytes kApp0 = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes kApp1 = Segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 0x4D, 0x4D});
// One 8-bit quantisation table: a table id byte plus 64 entries.
const Bytes kDqt = Segment(0xDB, Bytes(65, 0x10));
// Precision 8, a 2 x 2 picture, one component with sampling 0x11 and table 0.
const Bytes kSof0 = Segment(0xC0, {8, 0, 2, 0, 2, 1, 1, 0x11, 0});
// Class and id byte, 16 code counts with a single code of length 1, then its one value.
const Bytes kDht = Segment(0xC4, {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
// A scan whose entropy bytes hold what would look like a comment marker outside a scan.
const Bytes kSosAndData = {0xFF, 0xDA, 0x00, 0x08, 1,    1,    0x00, 0,    0x3F, 0,
                           0x12, 0xFF, 0x00, 0xFF, 0xFE, 0x00, 0x03, 0x41, 0xFF, 0xD9};

// Only the last part of the path, used to check the temporary file's prefix.
std::string Name(const std::string& path) {
  return std::filesystem::path(path).filename();
}

// Every test ends by checking this list, which proves no temporary file or extra copy is left in
// the folder.
std::vector<std::string> FolderEntries(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename());
  return names;
}

// A failed read is reported and yields empty bytes, which then fail the comparison.
Bytes ReadBack(const std::string& path) {
  Bytes bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes));
  return bytes;
}

// The pieces are joined before writing and before comparing, so each case reads as a list of
// segments.
struct RewriteCase {
  const char* name;
  std::vector<Bytes> before;
  std::string comment;
  std::vector<Bytes> after;
};

// Named in test listings by the case name, not by a dump of its bytes.
void PrintTo(const RewriteCase& c, std::ostream* out) {
  *out << c.name;
}

class JpegCommentRewrite : public testing::TestWithParam<RewriteCase> {};

// A successful rewrite must give the exact bytes, show no message and leave only the picture in
// the folder.
TEST_P(JpegCommentRewrite, GivesExactlyTheExpectedBytes) {
  const RewriteCase& c = GetParam();
  test::TempDir dir;
  dir.Write("pic.jpg", Join(c.before));
  test::RecordingShell shell;
  EXPECT_EQ(WriteJpegComment(&shell, dir.File("pic.jpg"), c.comment), kCommentWritten);
  EXPECT_EQ(ReadBack(dir.File("pic.jpg")), Join(c.after));
  EXPECT_TRUE(shell.boxes.empty());
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"pic.jpg"});
}

// Together the cases show the rule: every comment is removed wherever it sits, the new one goes
// right before the first table or scan after the application segments, an empty comment adds none,
// and bytes from the scan on are copied untouched even when they look like a comment marker. The
// longest case uses 65533 bytes, whose segment length 65535 exactly fills the field.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegCommentRewrite,
    testing::Values(
        RewriteCase{
            "TwoCommentsBecomeOneBeforeTheFirstTable",
            {kSoi, kApp0, Comment("old one"), kApp1, Comment("old two"), kDqt, kSof0, kDht,
             kSosAndData},
            "Left and right",
            {kSoi, kApp0, kApp1, Comment("Left and right"), kDqt, kSof0, kDht, kSosAndData}},
        RewriteCase{"EmptyCommentRemovesAllAndAddsNone",
                    {kSoi, Comment("a"), kApp0, kDqt, Comment("b"), kSof0, kDht, kSosAndData},
                    "",
                    {kSoi, kApp0, kDqt, kSof0, kDht, kSosAndData}},
        RewriteCase{"CommentAmongTheTablesIsDropped",
                    {kSoi, kApp0, kDqt, Comment("late"), kSof0, kDht, kSosAndData},
                    "new",
                    {kSoi, kApp0, Comment("new"), kDqt, kSof0, kDht, kSosAndData}},
        RewriteCase{"NoCommentBeforeAddsOne",
                    {kSoi, kDqt, kSof0, kDht, kSosAndData},
                    "x",
                    {kSoi, Comment("x"), kDqt, kSof0, kDht, kSosAndData}},
        // Without tables before the scan the comment still lands before it.
        RewriteCase{"ScanAsFirstLowMarker",
                    {kSoi, kApp0, Comment("old"), kSosAndData},
                    "new",
                    {kSoi, kApp0, Comment("new"), kSosAndData}},
        // A tables-only stream ends in a marker without a length, and bytes after it are kept.
        RewriteCase{"TablesOnlyStreamEndingInEndOfImage",
                    {kSoi, kDqt, kDht, {0xFF, 0xD9, 0x01, 0x02}},
                    "t",
                    {kSoi, Comment("t"), kDqt, kDht, {0xFF, 0xD9, 0x01, 0x02}}},
        RewriteCase{"FillBytesBeforeAMarkerAreKept",
                    {kSoi, kApp0, {0xFF, 0xFF}, kDqt, kSof0, kDht, kSosAndData},
                    "f",
                    {kSoi, kApp0, {0xFF, 0xFF}, Comment("f"), kDqt, kSof0, kDht, kSosAndData}},
        // The data ends between segments before any table: the comment goes where the next
        // segment would be rather than being lost while success is reported.
        RewriteCase{"EndsBeforeAnyTable",
                    {kSoi, kApp0, Comment("old")},
                    "end",
                    {kSoi, kApp0, Comment("end")}},
        RewriteCase{
            "LongestCommentFillsTheLengthField",
            {kSoi, kApp0, kDqt, kSof0, kDht, kSosAndData},
            std::string(65533, 'c'),
            {kSoi, kApp0, Comment(std::string(65533, 'c')), kDqt, kSof0, kDht, kSosAndData}}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  Bytes file;
  std::string comment;
  // The result WriteJpegComment must return for this file.
  int code;
  const char* message = nullptr;  // silent
  const char* caption = nullptr;  // nullptr: the file's path
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.name;
}

class JpegCommentRefused : public testing::TestWithParam<RefusedCase> {};

// Whatever the refusal, the picture keeps its bytes, no file is left beside it, and at most one
// warning box appears with the expected text and caption.
TEST_P(JpegCommentRefused, LeavesTheFileAsItWas) {
  const RefusedCase& c = GetParam();
  test::TempDir dir;
  dir.Write("pic.jpg", c.file);
  test::RecordingShell shell;
  EXPECT_EQ(WriteJpegComment(&shell, dir.File("pic.jpg"), c.comment), c.code);
  EXPECT_EQ(ReadBack(dir.File("pic.jpg")), c.file);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"pic.jpg"});
  if (!c.message) {
    EXPECT_TRUE(shell.boxes.empty());
  } else {
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, c.message);
    EXPECT_EQ(shell.boxes[0].caption, c.caption ? c.caption : dir.File("pic.jpg"));
    EXPECT_EQ(shell.boxes[0].icon, MessageIcon::kWarning);
  }
}

// The exact text the writer shows for a broken segment chain; it is compared byte for byte.
constexpr const char* kBadFile = "Error JPEG file. Cannot added a comment.";
// A well-formed file with no comment, used where only the comment is at fault.
const Bytes kGood = Join({kSoi, kApp0, kDqt, kSof0, kDht, kSosAndData});

// Files that are not JPEG at all, including empty and one-byte ones, fail silently with
// kCommentNotJpeg; a broken chain after the start marker gives one warning captioned "Error"; a
// comment one byte over 65533 gives its own warning captioned with the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegCommentRefused,
    testing::Values(
        RefusedCase{"NotAJpeg", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, "c", kCommentNotJpeg},
        RefusedCase{"Empty", {}, "c", kCommentNotJpeg},
        RefusedCase{"OneByte", {0xFF}, "c", kCommentNotJpeg},
        RefusedCase{"SegmentNotStartingWithFF", Join({kSoi, kApp0, {0x00}, kDqt, kSosAndData}), "c",
                    kCommentBadSegments, kBadFile, "Error"},
        RefusedCase{"SegmentRunsPastTheEnd", Join({kSoi, kApp0, {0xFF, 0xDB, 0x00, 0x43, 1, 2}}),
                    "c", kCommentBadSegments, kBadFile, "Error"},
        RefusedCase{"LengthCutOff", Join({kSoi, kApp0, {0xFF, 0xDB, 0x00}}), "c",
                    kCommentBadSegments, kBadFile, "Error"},
        RefusedCase{"LoneFFAtTheEnd", Join({kSoi, kApp0, {0xFF}}), "c", kCommentBadSegments,
                    kBadFile, "Error"},
        RefusedCase{"LengthBelowTwo", Join({kSoi, {0xFF, 0xE0, 0x00, 0x01}, kDqt, kSosAndData}),
                    "c", kCommentBadSegments, kBadFile, "Error"},
        // Also on an empty comment: removing the comments must not cut a broken file further.
        RefusedCase{"BadSegmentWithEmptyComment", Join({kSoi, Comment("keep"), {0x12, 0x34}}), "",
                    kCommentBadSegments, kBadFile, "Error"},
        RefusedCase{"CommentTooLongForASegment", kGood, std::string(65534, 'c'), kCommentTooLong,
                    "The comment is too long for a JPEG file (at most 65533 bytes).", nullptr}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Succeeds with a null shell, as nothing needs to be shown.
TEST(JpegCommentWriter, KeepsTimesAndPermissions) {
  test::TempDir dir;
  const std::string path = dir.File("pic.jpg");
  dir.Write("pic.jpg", Join({kSoi, Comment("old"), kDqt, kSof0, kDht, kSosAndData}));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Index 0 sets the access time and index 1 the modification time; nonzero nanoseconds check that
  // precision is kept, not only seconds.
  const timespec old_times[2] = {{1000000000, 250}, {1000000123, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);

  EXPECT_EQ(WriteJpegComment(nullptr, path, "new"), kCommentWritten);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, old_times[1].tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, old_times[1].tv_nsec);
  EXPECT_EQ(after.st_atim.tv_sec, old_times[0].tv_sec);
  // The mask drops the file type bits and keeps permission, setuid, setgid and sticky bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBack(path), Join({kSoi, Comment("new"), kDqt, kSof0, kDht, kSosAndData}));
}

// A file without any write bit is refused even by root, who could write it anyway.
TEST(JpegCommentWriter, ReadOnlyFileIsToldAndUntouched) {
  test::TempDir dir;
  const std::string path = dir.File("pic.jpg");
  const Bytes original = Join({kSoi, Comment("old"), kDqt, kSof0, kDht, kSosAndData});
  dir.Write("pic.jpg", original);
  // No write bit for anyone.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  test::RecordingShell shell;
  EXPECT_EQ(WriteJpegComment(&shell, path, "new"), kCommentCannotOpen);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].text, "Cannot open for writing, Read only file?");
  EXPECT_EQ(shell.boxes[0].caption, path);
  EXPECT_EQ(shell.boxes[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(ReadBack(path), original);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // The same inode shows the file was not replaced by a new one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"pic.jpg"});
}

TEST(JpegCommentWriter, MissingFileIsTold) {
  test::TempDir dir;
  test::RecordingShell shell;
  EXPECT_EQ(WriteJpegComment(&shell, dir.File("gone.jpg"), "c"), kCommentCannotOpen);
  EXPECT_EQ(shell.boxes.size(), 1u);
  // No file is created where none was.
  EXPECT_TRUE(FolderEntries(dir).empty());
}

// The hook runs with the temporary file's path just before the rename; returning false makes the
// writer give up there.
TEST(JpegCommentWriter, FailureJustBeforeTheRenameLeavesTheOriginal) {
  test::TempDir dir;
  const std::string path = dir.File("pic.jpg");
  const Bytes original = Join({kSoi, Comment("old"), kDqt, kSof0, kDht, kSosAndData});
  dir.Write("pic.jpg", original);

  std::string seen;
  test::RecordingShell shell;
  const int code = WriteJpegCommentWithHook(&shell, path, "new", [&](const std::string& t) {
    seen = t;
    // The new file is complete beside the old one at this point.
    EXPECT_EQ(ReadBack(t), Join({kSoi, Comment("new"), kDqt, kSof0, kDht, kSosAndData}));
    return false;
  });
  EXPECT_EQ(code, kCommentTemporaryWrite);
  // The temporary file sits in the picture's own folder with a hidden name starting ".pic.jpg.",
  // and is removed again on failure.
  EXPECT_EQ(std::filesystem::path(seen).parent_path(), dir.path());
  EXPECT_EQ(Name(seen).rfind(".pic.jpg.", 0), 0u) << seen;
  EXPECT_EQ(ReadBack(path), original);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"pic.jpg"});
  // This failure is returned without a message box.
  EXPECT_TRUE(shell.boxes.empty());
}

// A full disk (here: the size a process may write, cut below the new file's) is told, and the
// picture stays as it was with no temporary file left.
TEST(JpegCommentWriter, AWriteThatFailsIsToldAndThePictureKept) {
  test::TempDir dir;
  const std::string path = dir.File("pic.jpg");
  const Bytes original = Join({kSoi, Comment("old"), kDqt, kSof0, kDht, kSosAndData});
  dir.Write("pic.jpg", original);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default; ignored, the
  // write fails with EFBIG instead.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 16 bytes is below the size of the new file, so its writing fails partway.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  test::RecordingShell shell;
  const int code = WriteJpegComment(&shell, path, "new");
  // The limit and handler are restored right after the call, before any check could need to write
  // output.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(code, kCommentTemporaryWrite);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].text,
            "The comment could not be written: File too large. The picture is unchanged.");
  EXPECT_EQ(shell.boxes[0].caption, path);
  EXPECT_EQ(ReadBack(path), original);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"pic.jpg"});
}

// Another program saving the picture while the comment is written keeps its change.
TEST(JpegCommentWriter, APictureChangedMeanwhileIsKeptAndTold) {
  test::TempDir dir;
  const std::string path = dir.File("pic.jpg");
  dir.Write("pic.jpg", Join({kSoi, Comment("old"), kDqt, kSof0, kDht, kSosAndData}));
  const Bytes theirs = Join({kSoi, Comment("theirs, longer"), kDqt, kSof0, kDht, kSosAndData});
  test::RecordingShell shell;
  // The hook overwrites the picture with other bytes, differing in size and content, then lets the
  // writer go on to the rename.
  const int code = WriteJpegCommentWithHook(&shell, path, "new", [&](const std::string&) {
    dir.Write("pic.jpg", theirs);
    return true;
  });
  EXPECT_EQ(code, kCommentFileChanged);
  EXPECT_EQ(ReadBack(path), theirs);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"pic.jpg"});
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_NE(shell.boxes[0].text.find("changed by another program"), std::string::npos);
}

// Writing through a symbolic link changes the picture it points at and keeps the link.
TEST(JpegCommentWriter, SymbolicLinkStaysALink) {
  test::TempDir dir;
  dir.Write("pic.jpg", kGood);
  // The link target is relative, so it resolves inside the temporary folder.
  std::filesystem::create_symlink("pic.jpg", dir.File("link.jpg"));

  EXPECT_EQ(WriteJpegComment(nullptr, dir.File("link.jpg"), "via link"), kCommentWritten);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.jpg")));
  EXPECT_EQ(ReadBack(dir.File("pic.jpg")),
            Join({kSoi, kApp0, Comment("via link"), kDqt, kSof0, kDht, kSosAndData}));
}

// The temporary name is shortened so a picture with a name of the longest length still works.
TEST(JpegCommentWriter, LongestFileName) {
  test::TempDir dir;
  // 251 + 4 gives a 255-character name; the hidden temporary name, a dot before it and a dot and
  // more after, would exceed that without shortening.
  const std::string name = std::string(251, 'n') + ".jpg";
  dir.Write(name, kGood);
  EXPECT_EQ(WriteJpegComment(nullptr, dir.File(name), "long"), kCommentWritten);
  EXPECT_EQ(ReadBack(dir.File(name)),
            Join({kSoi, kApp0, Comment("long"), kDqt, kSof0, kDht, kSosAndData}));
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{name});
}

}  // namespace
}  // namespace tavora
