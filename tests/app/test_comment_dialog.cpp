// The "Add JPEG Comment" dialog: which files of the pair get the comment, and the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <ostream>
#include <string>
#include <vector>

#include "app/comment_dialog.h"
#include "image/file_bytes.h"
#include "image/jpeg_comment_writer.h"
#include "test_support.h"

namespace tavora {
namespace {

using Bytes = std::vector<uint8_t>;

// Start of image, one comment, a quantisation table, a scan and its end.
Bytes Jpeg(std::string_view comment) {
  Bytes b = {0xFF, 0xD8};
  if (!comment.empty()) {
    // The segment length counts its own two bytes: "old" gives length 5, written as 00 05.
    const size_t length = comment.size() + 2;
    b.insert(b.end(), {0xFF, 0xFE, uint8_t(length >> 8), uint8_t(length)});
    b.insert(b.end(), comment.begin(), comment.end());
  }
  b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01});
  // A start-of-scan segment, two bytes of scan data and end of image follow the table, so the
  // writer has a whole file to rewrite.
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xD9});
  return b;
}

// A PNG signature, not a JPEG, so the writer must leave this file's bytes as they are.
const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

Bytes ReadBack(const std::string& path) {
  Bytes bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes));
  return bytes;
}

struct PairCase {
  const char* name;
  const char* right;
  Bytes right_bytes;
  int right_code;
  Bytes right_after;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const PairCase& c, std::ostream* out) {
  *out << c.name;
}

class CommentPair : public testing::TestWithParam<PairCase> {};

TEST_P(CommentPair, WritesTheJpegFilesOfThePair) {
  const PairCase& c = GetParam();
  test::TempDir dir;
  dir.Write("left.jpg", Jpeg("old"));
  dir.Write(c.right, c.right_bytes);
  PictureState picture;
  picture.left_name = dir.File("left.jpg");
  picture.right_name = dir.File(c.right);
  test::RecordingShell shell;

  // The left file always holds a JPEG here; the parameter decides what the right file is and which
  // code is expected for it.
  const CommentWriteResults results = ApplyPictureComment(&shell, picture, "New words");
  EXPECT_EQ(picture.comment, "New words");
  EXPECT_EQ(results.left, kCommentWritten);
  EXPECT_EQ(results.right, c.right_code);
  EXPECT_EQ(ReadBack(dir.File("left.jpg")), Jpeg("New words"));
  EXPECT_EQ(ReadBack(dir.File(c.right)), c.right_after);
  // No message box may appear for either outcome.
  EXPECT_TRUE(shell.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommentPair,
                         testing::Values(PairCase{"RightPng", "right.png", kPng, -1, kPng},
                                         PairCase{"RightJps", "right.JPS", Jpeg("r"),
                                                  kCommentWritten, Jpeg("New words")}),
                         [](const testing::TestParamInfo<PairCase>& info) {
                           return info.param.name;
                         });

TEST(CommentDialog, ShowsThePairAndWritesOnOk) {
  test::TempDir dir;
  dir.Write("left.jpg", Jpeg("old"));
  dir.Write("right.png", kPng);
  PictureState picture;
  picture.left_name = dir.File("left.jpg");
  picture.right_name = dir.File("right.png");
  // The comment is 300 characters long, more than the edit is expected to show.
  picture.SetComment(std::string(300, 'a'));

  CommentDialog dialog(nullptr, nullptr, picture);
  EXPECT_EQ(dialog.windowTitle(), "Add JPEG Comment");
  // The dialog's widgets are found by their object names.
  auto* edit = dialog.findChild<QLineEdit*>("1507");
  ASSERT_NE(edit, nullptr);
  // The edit shows only the first 255 characters.
  EXPECT_EQ(edit->text(), QString(255, 'a'));
  EXPECT_EQ(dialog.findChild<QLabel*>("1209")->text().toStdString(), picture.left_name);
  EXPECT_EQ(dialog.findChild<QLabel*>("1210")->text().toStdString(), picture.right_name);

  edit->setText("From the dialog");
  // Accepting writes the comment to the left JPEG; the PNG on the right keeps its bytes.
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(picture.comment, "From the dialog");
  EXPECT_EQ(ReadBack(dir.File("left.jpg")), Jpeg("From the dialog"));
  EXPECT_EQ(ReadBack(dir.File("right.png")), kPng);
}

TEST(CommentDialog, CancelChangesNothing) {
  test::TempDir dir;
  dir.Write("left.jpg", Jpeg("old"));
  PictureState picture;
  picture.left_name = dir.File("left.jpg");
  picture.SetComment("old");

  CommentDialog dialog(nullptr, nullptr, picture);
  dialog.edit()->setText("never written");
  // Rejecting leaves both the picture's comment and the file untouched.
  dialog.reject();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(picture.comment, "old");
  EXPECT_EQ(ReadBack(dir.File("left.jpg")), Jpeg("old"));
}

// The modal run, answered by pressing a button once the dialog is up.
TEST(CommentDialog, RunTellsWhetherToReload) {
  test::TempDir dir;
  dir.Write("left.jpg", Jpeg(""));
  PictureState picture;
  picture.left_name = dir.File("left.jpg");
  picture.SetComment("shown");
  // Queues a click for once the modal run is up; the button is found by its text among the active
  // modal widget's buttons.
  const auto press = [](const char* button) {
    QTimer::singleShot(0, [button] {
      for (QPushButton* b : QApplication::activeModalWidget()->findChildren<QPushButton*>())
        if (b->text() == button) b->click();
    });
  };

  press("CANCEL");
  // Cancel returns 0 and writes nothing; Jpeg("") has no comment segment.
  EXPECT_EQ(RunCommentDialog(nullptr, nullptr, picture), 0);
  EXPECT_EQ(ReadBack(dir.File("left.jpg")), Jpeg(""));
  press("OK");
  // OK returns nonzero and writes the comment already set on the picture, "shown".
  EXPECT_NE(RunCommentDialog(nullptr, nullptr, picture), 0);
  EXPECT_EQ(ReadBack(dir.File("left.jpg")), Jpeg("shown"));
}

}  // namespace
}  // namespace tavora
