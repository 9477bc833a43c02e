// The slide show list builder dialog: that its chooser and panel reach the list writer with the
// right folder, names and options, and that its choices outlive it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/list_builder_dialog.h"
#include "platform/string_table.h"
#include "test_support.h"

namespace tavora {
namespace {

// The content is not empty on purpose: the add-all test shows that an empty .jpg is left out of
// the list.
const std::vector<uint8_t> kSome = {'x'};

// The list file's text, or "(none)" when there is no such file.
std::string ReadList(const std::string& path) {
  // Binary mode keeps the \r\n line ends exactly as written, so the expected entries can spell
  // them out.
  std::ifstream in(path, std::ios::binary);
  // "(none)" is also the AddCase marker for cases where no list may be written, so a file that
  // should be missing compares equal to it.
  if (!in) return "(none)";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entry lines after the template of a new list.
std::string EntriesOf(const std::string& list) {
  // If the file does not start with the template, the marker is put in front of the whole text, so
  // the failure shows what was written.
  const std::string_view head = ListTemplate();
  if (list.compare(0, head.size(), head) != 0) return "(no template) " + list;
  return list.substr(head.size());
}

// Selects names of the chooser's folder the way its name box shows several: each quoted.
void Select(ListBuilderDialog& dialog, const std::vector<std::string>& names) {
  QString text;
  // For {"a_L.jpg", "b_L.jpg"} this builds ` "a_L.jpg" "b_L.jpg"`; trimmed() drops the leading
  // space before it is handed to the chooser.
  for (const std::string& name : names) text += " \"" + QString::fromStdString(name) + "\"";
  dialog.file_dialog()->selectFile(text.trimmed());
}

class ListBuilderDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Four pictures that form two left/right pairs. The list path show.txt is only named here; no
    // file is made.
    for (const char* name : {"a_L.jpg", "a_R.jpg", "b_L.jpg", "b_R.jpg"}) dir.Write(name, kSome);
    list = dir.File("show.txt");
  }
  test::TempDir dir;
  std::string list;
  test::RecordingShell shell;
  // The store and the state are shared by every dialog a test opens; the choices-outlive test
  // depends on that.
  MemorySettingsStore store;
  ListBuilderState state;
};

TEST_F(ListBuilderDialogTest, OpensAsAChooserWithThePanelBelow) {
  // Arguments are the parent, the shell that records message boxes and questions, the settings
  // store, the state that carries choices, and the starting folder.
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Make Slide Show List");
  QFileDialog* chooser = dialog.file_dialog();
  EXPECT_FALSE(chooser->isWindow());
  EXPECT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFiles);
  // The chooser is not native, so its own button box and its fileNameEdit exist as child widgets
  // that the tests can find and press.
  EXPECT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
  ASSERT_EQ(chooser->nameFilters().size(), 4);
  EXPECT_TRUE(chooser->nameFilters()[1].startsWith("Image Files ("));
  EXPECT_TRUE(chooser->nameFilters()[1].contains("*.JPG"));
  // FilterIndex counts from 1, so 1 is nameFilters()[0]. The add-all test relies on this when it
  // selects nameFilters()[filter - 1].
  EXPECT_EQ(dialog.FilterIndex(), 1);
  // The current folder is reported with a trailing '/'.
  EXPECT_EQ(dialog.CurrentFolder(), dir.path() + "/");
  auto* box = chooser->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->button(QDialogButtonBox::Open), nullptr);
  // The chooser's Open button is hidden. Files reach the list only through the panel's add
  // buttons.
  EXPECT_FALSE(box->button(QDialogButtonBox::Open)->isVisible());
  ASSERT_NE(box->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_TRUE(box->button(QDialogButtonBox::Cancel)->isVisible());
  EXPECT_TRUE(dialog.one_file_radio()->isChecked());
  EXPECT_EQ(dialog.interval_edit()->text(), "0");
  EXPECT_EQ(dialog.list_path_edit()->maxLength(), 512);
  EXPECT_EQ(dialog.comment_edit()->maxLength(), 512);
}

// Choosing a file in the chooser (a double click, Enter) or Enter in a panel box leaves everything
// open and writes nothing; the chooser's Cancel leaves the whole dialog.
TEST_F(ListBuilderDialogTest, OnlyTheChoosersCancelClosesTheDialog) {
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
  dialog.list_path_edit()->setText(QString::fromStdString(list));
  dialog.show();
  Select(dialog, {"a_L.jpg"});
  auto* name_box = dialog.file_dialog()->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name_box, nullptr);
  // Return is pressed in the chooser's name box and in two panel boxes. No box may act as a
  // default button that closes or writes.
  for (QLineEdit* edit : {name_box, dialog.comment_edit(), dialog.list_path_edit()}) {
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.file_dialog()->isVisible());
  }
  // Accepting the chooser is what a double click on a file does. It must neither close the dialog
  // nor write a list.
  static_cast<QDialog*>(dialog.file_dialog())->accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.file_dialog()->isVisible());
  EXPECT_TRUE(shell.boxes.empty());
  EXPECT_EQ(ReadList(list), "(none)");

  // The Cancel button of the chooser's own box rejects the whole dialog.
  dialog.file_dialog()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(ReadList(list), "(none)");
}

struct AddCase {
  const char* name;
  std::vector<std::string> selected;
  // Runs after the list path is set and before the selection is made. Null keeps the dialog's
  // defaults.
  std::function<void(ListBuilderDialog&, const test::TempDir&)> set_up;
  std::string entries;  // after the template; "(none)" when no list may be made
  std::string message;  // the last box
};

TEST_F(ListBuilderDialogTest, AddSelectedFilesWritesWithThePanelsOptions) {
  const std::vector<std::string> four = {"a_L.jpg", "a_R.jpg", "b_L.jpg", "b_R.jpg"};
  // One click on the left/right radio is what turns on pairs in the cases that use it.
  const auto left_right = [](ListBuilderDialog& d, const test::TempDir&) {
    d.left_right_radio()->click();
  };
  const std::string folder = dir.path() + "/";
  // The expected message is formatted with the number of files written, not the number of lines.
  // Four files in two pair lines give added4.
  const std::string added2 = StringFormat<2680>(2), added4 = StringFormat<2680>(4);
  const std::string odd(StringText(2678)), no_path(StringText(2677));
  const std::vector<AddCase> cases = {
      {"left/right pairs", four, left_right,
       "21;0;0;0;0;a_L.jpg;a_R.jpg;;;\r\n21;0;0;0;0;b_L.jpg;b_R.jpg;;;\r\n", added4},
      {"one file each",
       {"b_L.jpg", "a_L.jpg"},
       nullptr,
       "11;0;0;0;0;a_L.jpg;;;\r\n11;0;0;0;0;b_L.jpg;;;\r\n",
       added2},
      {"odd left/right", {"a_L.jpg", "a_R.jpg", "b_L.jpg"}, left_right, "(none)", odd},
      {"no list path", four,
       [](ListBuilderDialog& d, const test::TempDir&) { d.list_path_edit()->clear(); }, "(none)",
       no_path},
      {"every option",
       {"a_L.jpg", "a_R.jpg"},
       [](ListBuilderDialog& d, const test::TempDir&) {
         // Every panel option is changed here. The expected line shows interval 15 in the second
         // field, the third field becomes 1, and the full folder path and the names are
         // lowercased.
         d.left_right_radio()->click();
         d.swap_box()->click();
         d.full_path_box()->click();
         d.lower_case_box()->click();
         d.interval_edit()->setText("15");
         d.comment_edit()->setText("At the lake");
       },
       "21;15;1;0;0;" + QString::fromStdString(folder).toLower().toStdString() + "a_l.jpg;" +
           QString::fromStdString(folder).toLower().toStdString() + "a_r.jpg;At the lake;;\r\n",
       added2},
      {"right folder",
       {"a_L.jpg", "b_L.jpg"},
       [](ListBuilderDialog& d, const test::TempDir& t) {
         // The right folder holds a_L.jpg and b_R.jpg. Each right entry is written with its full
         // path: a_L.jpg finds its own name, and b_L.jpg finds b_R.jpg.
         QDir(QString::fromStdString(t.path())).mkdir("right");
         t.Write("right/a_L.jpg", kSome);
         t.Write("right/b_R.jpg", kSome);
         d.left_right_radio()->click();
         d.right_folder_box()->click();
         d.right_folder_edit()->setText(QString::fromStdString(t.File("right")));
       },
       "21;0;0;0;0;a_L.jpg;" + dir.File("right/a_L.jpg") + ";;;\r\n21;0;0;0;0;b_L.jpg;" +
           dir.File("right/b_R.jpg") + ";;;\r\n",
       added2},
      {"missing and folder names dropped",
       {"a_L.jpg", "gone.jpg", ".."},
       nullptr,
       "11;0;0;0;0;a_L.jpg;;;\r\n",
       StringFormat<2680>(1)},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's list, so each case starts with no file and the "(none)" cases
    // can prove nothing was written.
    std::remove(list.c_str());
    shell.boxes.clear();
    // A fresh state per case: the shared state would otherwise carry the previous case's radio and
    // option choices into this dialog.
    ListBuilderState fresh;
    ListBuilderDialog dialog(nullptr, &shell, store, fresh, dir.path());
    dialog.list_path_edit()->setText(QString::fromStdString(list));
    if (c.set_up) c.set_up(dialog, dir);
    Select(dialog, c.selected);
    dialog.add_selected_button()->click();
    const std::string written = ReadList(list);
    // Cases marked "(none)" compare the whole read, which must be the missing-file marker. Other
    // cases compare what follows the template.
    EXPECT_EQ(c.entries == "(none)" ? written : EntriesOf(written), c.entries);
    ASSERT_FALSE(shell.boxes.empty());
    // Only the last box is checked, because earlier boxes may come before the result message.
    EXPECT_EQ(shell.boxes.back().text, c.message);
  }
}

TEST_F(ListBuilderDialogTest, NothingSelectedWritesNothing) {
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
  dialog.list_path_edit()->setText(QString::fromStdString(list));
  // Clicking Add with nothing selected neither creates the list nor shows a box.
  dialog.add_selected_button()->click();
  EXPECT_EQ(ReadList(list), "(none)");
  EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(ListBuilderDialogTest, AddAllFilesTakesTheKindOfTheChosenFileType) {
  dir.Write("clip.avi", kSome);
  dir.Write("empty.jpg", {});
  dir.Write("notes.doc", kSome);
  struct Case {
    int filter;
    std::string entries;
  };
  const std::string stills =
      "11;0;0;0;0;a_L.jpg;;;\r\n11;0;0;0;0;a_R.jpg;;;\r\n11;0;0;0;0;b_L.jpg;;;\r\n"
      "11;0;0;0;0;b_R.jpg;;;\r\n";
  const std::string movie = "11;0;0;0;0;clip.avi;;;\r\n";
  // Filter 2 takes only the stills, filter 3 only the movie, and filter 1 both. empty.jpg and
  // notes.doc appear under none of them.
  for (const Case& c : {Case{2, stills}, Case{3, movie}, Case{1, stills + movie}}) {
    SCOPED_TRACE(c.filter);
    std::remove(list.c_str());
    ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
    dialog.list_path_edit()->setText(QString::fromStdString(list));
    // Selects nameFilters()[filter - 1], because FilterIndex counts from 1.
    dialog.file_dialog()->selectNameFilter(dialog.file_dialog()->nameFilters()[c.filter - 1]);
    EXPECT_EQ(dialog.FilterIndex(), c.filter);
    dialog.add_all_button()->click();
    EXPECT_EQ(EntriesOf(ReadList(list)), c.entries);
  }
}

TEST_F(ListBuilderDialogTest, RightFolderControlsFollowTheInputTypeAndTheirCheckbox) {
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
  const auto shown = [&] {
    // isHidden is used rather than isVisible because the dialog is never shown, so isVisible would
    // be false for every widget.
    return std::vector<bool>{!dialog.right_folder_box()->isHidden(),
                             !dialog.right_folder_edit()->isHidden(),
                             !dialog.right_folder_browse()->isHidden()};
  };
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
  dialog.left_right_radio()->click();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  dialog.right_folder_box()->click();
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
  dialog.one_file_radio()->click();
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
  dialog.left_right_radio()->click();
  // The checkbox stays checked while one-file input hides it, so returning to left/right shows the
  // edit and the browse button again.
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
}

TEST_F(ListBuilderDialogTest, ChoicesOutliveTheDialogAndTheInputTypeIsStored) {
  {
    ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
    EXPECT_FALSE(store.Contains("nSSin"));  // opening stores nothing
    dialog.left_right_radio()->click();
    // The input type is written to the store as soon as the radio is clicked, not when the dialog
    // closes.
    EXPECT_EQ(store.GetString("nSSin"), "4");
    dialog.swap_box()->click();
    dialog.full_path_box()->click();
    dialog.lower_case_box()->click();
    dialog.right_folder_box()->click();
    dialog.right_folder_edit()->setText("/pictures/right");
    dialog.list_path_edit()->setText(QString::fromStdString(list));
    dialog.interval_edit()->setText("30");
    dialog.comment_edit()->setText("words");
  }
  // The dialog is gone at this point, so these values were left in the state when it was
  // destroyed.
  EXPECT_EQ(state.input_type, kListLeftRight);
  EXPECT_TRUE(state.swap && state.full_path && state.lower_case && state.use_right_folder);
  EXPECT_EQ(state.right_folder, "/pictures/right");
  EXPECT_EQ(state.list_path, list);

  ListBuilderDialog again(nullptr, &shell, store, state, dir.path());
  EXPECT_TRUE(again.left_right_radio()->isChecked());
  EXPECT_TRUE(again.swap_box()->isChecked());
  EXPECT_TRUE(again.full_path_box()->isChecked());
  EXPECT_TRUE(again.lower_case_box()->isChecked());
  EXPECT_TRUE(again.right_folder_box()->isChecked());
  EXPECT_FALSE(again.right_folder_edit()->isHidden());
  EXPECT_EQ(again.right_folder_edit()->text(), "/pictures/right");
  EXPECT_EQ(again.list_path_edit()->text().toStdString(), list);
  // The interval is not carried over: 30 was entered, but the new dialog starts from "0" again.
  EXPECT_EQ(again.interval_edit()->text(), "0");
  again.one_file_radio()->click();
  EXPECT_EQ(store.GetString("nSSin"), "0");
  EXPECT_EQ(state.input_type, kListOneFile);
}

TEST_F(ListBuilderDialogTest, DeleteAsksWithTheListPathAndDeletesOnYes) {
  struct Case {
    bool yes;
    bool give_path;
    bool asked;
    bool kept;
  };
  for (const Case& c : {Case{true, true, true, false}, Case{false, true, true, true},
                        Case{true, false, false, true}}) {
    SCOPED_TRACE(testing::Message() << "yes " << c.yes << " path " << c.give_path);
    // Rewritten for every case, because the first case deletes the file.
    dir.Write("show.txt", kSome);
    shell.questions.clear();
    shell.answer_yes = c.yes;
    ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
    dialog.list_path_edit()->setText(c.give_path ? QString::fromStdString(list) : QString());
    dialog.delete_button()->click();
    // With no list path there is no question at all, and the file stays.
    ASSERT_EQ(shell.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(shell.questions[0].text, "Delete OK?");
      EXPECT_EQ(shell.questions[0].caption, list);
    }
    EXPECT_EQ(ReadList(list) != "(none)", c.kept);
  }
}

TEST_F(ListBuilderDialogTest, ClearEmptiesTheComment) {
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
  dialog.comment_edit()->setText("words");
  dialog.clear_button()->click();
  EXPECT_TRUE(dialog.comment_edit()->text().isEmpty());
}

// Manual Edit hands the list to the desktop; a stand-in handler catches it here.
TEST_F(ListBuilderDialogTest, ManualEditOpensTheListWhenThereIsOne) {
  QTextBrowser opened;
  // QTextBrowser::setSource takes a QUrl, so it can stand in for the desktop's file handler and
  // keep the last address it was given.
  QDesktopServices::setUrlHandler("file", &opened, "setSource");
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());
  dialog.manual_edit_button()->click();
  // With no list path, Manual Edit hands nothing to the desktop.
  EXPECT_TRUE(opened.source().isEmpty());
  dir.Write("show.txt", kSome);
  dialog.list_path_edit()->setText(QString::fromStdString(list));
  dialog.manual_edit_button()->click();
  // The handler is removed before the check, so a failed expectation does not leave it installed
  // for later tests.
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(opened.source().toLocalFile().toStdString(), list);
}

// Answers the next modal file dialog: checks how it was set up and chooses `choice`.
void AnswerChooser(std::function<void(QFileDialog*)> check, QString choice) {
  // The click that opens the modal chooser blocks inside its own event loop. A zero-delay timer
  // set beforehand runs inside that loop, while the chooser is up.
  QTimer::singleShot(0, [check, choice] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!chooser) {
      ADD_FAILURE() << "no file dialog came up";
      // Closes whatever modal widget did come up, so the blocked click returns and the test can go
      // on.
      if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
      return;
    }
    check(chooser);
    // The choice is typed into the chooser's name and then accepted, just as a user pressing Open
    // would.
    chooser->selectFile(choice);
    static_cast<QDialog*>(chooser)->accept();
  });
}

TEST_F(ListBuilderDialogTest, BrowseButtonsFillTheirEdits) {
  QDir(QString::fromStdString(dir.path())).mkdir("right");
  ListBuilderDialog dialog(nullptr, &shell, store, state, dir.path());

  AnswerChooser(
      [&](QFileDialog* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "Slide Show List File");
        EXPECT_EQ(chooser->nameFilters(), QStringList{"Text File (*.TXT *.txt)"});
        EXPECT_EQ(chooser->directory().absolutePath().toStdString(), dir.path());
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(chooser->testOption(QFileDialog::DontConfirmOverwrite));
      },
      "new");
  dialog.list_browse()->click();
  // The bare name "new" comes back as new.txt inside the chooser's folder.
  EXPECT_EQ(dialog.list_path_edit()->text().toStdString(), dir.File("new.txt"));

  dialog.left_right_radio()->click();
  dialog.right_folder_box()->click();
  // The right-folder chooser opens at the folder already typed in the edit, which the check below
  // confirms.
  dialog.right_folder_edit()->setText(QString::fromStdString(dir.path()));
  AnswerChooser(
      [&](QFileDialog* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "Please select Right image folder");
        EXPECT_EQ(chooser->directory().absolutePath().toStdString(), dir.path());
      },
      QString::fromStdString(dir.File("right")));
  dialog.right_folder_browse()->click();
  EXPECT_EQ(dialog.right_folder_edit()->text().toStdString(), dir.File("right"));
  // Browsing also writes the chosen folder into the state at once.
  EXPECT_EQ(state.right_folder, dir.File("right"));
}

}  // namespace
}  // namespace tavora
