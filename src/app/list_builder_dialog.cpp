/*
 * Builds a dialog that embeds a non-native file chooser as a plain child widget, with a panel of
 * list-building options below it. The panel's controls start from the caller's ListBuilderState
 * and write each change back into it, and a change of input type is also written to the settings
 * store. The two add buttons take a folder from the chooser, collect file names and hand them with
 * the panel's current options to WriteListEntries. Enter is swallowed by both the chooser and the
 * dialog, and the chooser's Cancel rejects the whole dialog.
 */
#include "app/list_builder_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>
#include <utility>

#include "app/file_filters.h"
#include "control/settings_values.h"
#include "platform/string_table.h"

namespace tavora {

namespace {

// Paths go between Qt and the file functions in the file system's own encoding, so names that
// are not valid text still reach the right file.
std::string PathOf(const QString& path) {
  // QFile::encodeName gives the local 8-bit file-name bytes, not UTF-8, so a name that is not
  // valid text survives the round trip.
  return QFile::encodeName(path).toStdString();
}
// The inverse of PathOf: the size is passed explicitly, so the bytes are taken as they are and
// need no terminator.
QString QPath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}
// The text is read as UTF-8, with its length taken from the view.
QString QText(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Enter presses a dialog's default button; with the chooser's Open hidden that could be its Cancel,
// and a comment ended with Enter would close everything. Writing is left to the panel's buttons.
bool IsEnter(const QKeyEvent* event) {
  // Covers both the main Return key and the keypad Enter key.
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The file chooser inside the dialog. Its own open button is hidden, and choosing a file another
// way (a double click) must not close it: the panel's buttons do the work. Its Cancel leaves the
// whole dialog.
class EmbeddedChooser : public QFileDialog {
 public:
  EmbeddedChooser(QWidget* parent, std::function<void()> cancel)
      : QFileDialog(parent), cancel_(std::move(cancel)) {}

 protected:
  // An accepted result is ignored and the base done is never called, so the chooser never finishes
  // itself. A rejection only forwards to the stored cancel callback.
  void done(int result) override {
    if (result == QDialog::Rejected) cancel_();
  }
  // Enter keys are dropped here instead of being passed to QFileDialog; every other key goes to
  // the base handler.
  void keyPressEvent(QKeyEvent* event) override {
    if (!IsEnter(event)) QFileDialog::keyPressEvent(event);
  }

 private:
  std::function<void()> cancel_;
};

// No default look on the panel's buttons: Enter does not press them.
QPushButton* PanelButton(const char* text, const char* id, QWidget* parent) {
  // Auto-default is off, so the button never becomes the dialog's default when it takes focus.
  auto* button = new QPushButton(text, parent);
  button->setObjectName(id);
  button->setAutoDefault(false);
  return button;
}

// A max_length of zero or less leaves the QLineEdit's own limit in place.
QLineEdit* PanelEdit(const char* id, int max_length, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(id);
  if (max_length > 0) edit->setMaxLength(max_length);
  return edit;
}

QCheckBox* PanelCheck(const char* text, const char* id, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(id);
  box->setChecked(checked);
  return box;
}

}  // namespace

ListBuilderDialog::ListBuilderDialog(QWidget* parent, Shell* shell, SettingsStore& store,
                                     ListBuilderState& state, const std::string& start_folder)
    : QDialog(parent), shell_(shell), store_(store), state_(state) {
  setWindowTitle(QText(StringText(2675)));

  // The callback rejects this dialog, which ends exec() in RunListBuilder.
  file_dialog_ = new EmbeddedChooser(this, [this] { reject(); });
  file_dialog_->setOption(QFileDialog::DontUseNativeDialog);
  // DontUseNativeDialog and Qt::Widget together let the chooser sit inside the layout as a child
  // widget instead of opening as its own window.
  file_dialog_->setWindowFlags(Qt::Widget);
  // ExistingFiles allows several files to be selected, and only files that exist.
  file_dialog_->setFileMode(QFileDialog::ExistingFiles);
  file_dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  file_dialog_->setNameFilters(StereoFilters());
  // FilterIndex maps the selected filter back by its position in this same StereoFilters list, so
  // both must keep the same order.
  file_dialog_->selectNameFilter(StereoFilters().front());
  if (!start_folder.empty()) file_dialog_->setDirectory(QPath(start_folder));
  // None of the chooser's buttons may look like the one Enter presses.
  if (auto* box = file_dialog_->findChild<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons()) {
      if (auto* push = qobject_cast<QPushButton*>(button)) {
        push->setAutoDefault(false);
        push->setDefault(false);
      }
    }
    // If no button box is found, the chooser's buttons are left unchanged.
    if (QPushButton* open = box->button(QDialogButtonBox::Open)) open->hide();
  }

  auto* panel = new QGroupBox(this);

  one_file_ = new QRadioButton("Side-by-side / MPO / 3D-AVI", panel);
  one_file_->setObjectName("3097");
  left_right_ = new QRadioButton("Independent(L/R)", panel);
  left_right_->setObjectName("3101");
  // QButtonGroup is exclusive by default, so exactly one of the two input types stays checked.
  auto* input_group = new QButtonGroup(panel);
  input_group->addButton(one_file_);
  input_group->addButton(left_right_);
  (state_.input_type == kListLeftRight ? left_right_ : one_file_)->setChecked(true);

  swap_ = PanelCheck("Swap Left/Right", "3141", state_.swap, panel);
  full_path_ = PanelCheck("Use full path name for the image file in a slide show list", "3601",
                          state_.full_path, panel);
  lower_case_ =
      PanelCheck("Convert image filenames to lower-case", "3600", state_.lower_case, panel);
  use_right_folder_ = PanelCheck("Right image Folder : ", "1424", state_.use_right_folder, panel);
  // Zero means no limit of its own, unlike the list path and the comment, which take at most
  // kListBuilderTextCharacters.
  right_folder_ = PanelEdit("1425", 0, panel);
  right_folder_->setText(QPath(state_.right_folder));
  right_browse_ = PanelButton("Brows...", "1426", panel);

  auto* list_label = new QLabel("Slide show list file:", panel);
  list_path_ = PanelEdit("1249", kListBuilderTextCharacters, panel);
  list_path_->setText(QPath(state_.list_path));
  list_label->setBuddy(list_path_);
  list_browse_ = PanelButton("Brows...", "1250", panel);

  auto* interval_label = new QLabel("Interval:", panel);
  interval_ = PanelEdit("1246", 0, panel);
  // Nine digits at most, so the number always fits an int.
  interval_->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), interval_));
  // The interval starts at 0 on every opening; it is not kept in ListBuilderState.
  interval_->setText("0");
  interval_label->setBuddy(interval_);
  auto* interval_unit = new QLabel("x 0.1 S ( '0' is default)", panel);

  auto* comment_label = new QLabel("Comment:", panel);
  comment_ = PanelEdit("1507", kListBuilderTextCharacters, panel);
  comment_label->setBuddy(comment_);
  clear_ = PanelButton("Clear", "1509", panel);

  add_selected_ = PanelButton("Add Selected Files", "1367", panel);
  add_all_ = PanelButton("Add All Files", "1368", panel);
  manual_edit_ = PanelButton("Manual Edit", "3064", panel);
  delete_ = PanelButton("Delete", "1508", panel);

  auto* input_row = new QHBoxLayout;
  input_row->addWidget(one_file_);
  input_row->addWidget(left_right_);
  input_row->addStretch(1);
  auto* right_row = new QHBoxLayout;
  right_row->addWidget(use_right_folder_);
  right_row->addWidget(right_folder_, 1);
  right_row->addWidget(right_browse_);

  auto* grid = new QGridLayout;
  grid->addWidget(list_label, 0, 0);
  grid->addWidget(list_path_, 0, 1);
  grid->addWidget(list_browse_, 0, 2);
  grid->addWidget(interval_label, 1, 0);
  auto* interval_row = new QHBoxLayout;
  interval_row->addWidget(interval_);
  interval_row->addWidget(interval_unit);
  interval_row->addStretch(1);
  grid->addLayout(interval_row, 1, 1);
  grid->addWidget(comment_label, 2, 0);
  grid->addWidget(comment_, 2, 1);
  grid->addWidget(clear_, 2, 2);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_selected_);
  buttons->addWidget(add_all_);
  buttons->addStretch(1);
  buttons->addWidget(manual_edit_);
  buttons->addWidget(delete_);

  auto* panel_layout = new QVBoxLayout(panel);
  panel_layout->addLayout(input_row);
  panel_layout->addWidget(swap_);
  panel_layout->addWidget(full_path_);
  panel_layout->addWidget(lower_case_);
  panel_layout->addLayout(right_row);
  panel_layout->addLayout(grid);
  panel_layout->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  // Stretch 1 gives the chooser all the extra height, and the panel keeps its natural size.
  layout->addWidget(file_dialog_, 1);
  layout->addWidget(panel);
  // Sets the right-folder controls' visibility from the initial check states before any signal is
  // connected.
  ShowRightFolderControls();

  // Connected after the controls were set from the state, so opening stores nothing.
  connect(left_right_, &QRadioButton::toggled, this,
          [this](bool on) { SetInputType(on ? kListLeftRight : kListOneFile); });
  connect(swap_, &QCheckBox::toggled, this, [this](bool on) { state_.swap = on; });
  connect(full_path_, &QCheckBox::toggled, this, [this](bool on) { state_.full_path = on; });
  connect(lower_case_, &QCheckBox::toggled, this, [this](bool on) { state_.lower_case = on; });
  connect(use_right_folder_, &QCheckBox::toggled, this, [this](bool on) {
    state_.use_right_folder = on;
    ShowRightFolderControls();
  });
  // textChanged also fires on setText, so a folder picked with Browse reaches the state as well.
  connect(right_folder_, &QLineEdit::textChanged, this,
          [this](const QString& text) { state_.right_folder = PathOf(text); });
  connect(list_path_, &QLineEdit::textChanged, this,
          [this](const QString& text) { state_.list_path = PathOf(text); });
  // Clears only the comment box; nothing is stored, because the comment is read only when writing.
  connect(clear_, &QPushButton::clicked, comment_, &QLineEdit::clear);
  connect(add_selected_, &QPushButton::clicked, this, [this] { AddSelectedFiles(); });
  connect(add_all_, &QPushButton::clicked, this, [this] { AddAllFiles(); });
  connect(manual_edit_, &QPushButton::clicked, this, &ListBuilderDialog::ManualEdit);
  connect(delete_, &QPushButton::clicked, this, &ListBuilderDialog::DeleteList);
  connect(list_browse_, &QPushButton::clicked, this, &ListBuilderDialog::BrowseListFile);
  connect(right_browse_, &QPushButton::clicked, this, &ListBuilderDialog::BrowseRightFolder);
}

// Enter never reaches QDialog's handler, so no default button is pressed; other keys such as
// Escape still go to QDialog.
void ListBuilderDialog::keyPressEvent(QKeyEvent* event) {
  if (!IsEnter(event)) QDialog::keyPressEvent(event);
}

std::string ListBuilderDialog::CurrentFolder() const {
  const QStringList selected = file_dialog_->selectedFiles();
  // With nothing selected, an empty path is passed and ListBuilderFolder works from the chooser's
  // directory alone.
  return ListBuilderFolder(PathOf(file_dialog_->directory().absolutePath()),
                           selected.isEmpty() ? std::string() : PathOf(selected.front()));
}

int ListBuilderDialog::FilterIndex() const {
  const qsizetype index = StereoFilters().indexOf(file_dialog_->selectedNameFilter());
  // The position is counted from 1: the second filter gives 2, and a filter not in the list gives
  // 1.
  return index < 0 ? 1 : int(index) + 1;
}

ListBuildOptions ListBuilderDialog::Options() const {
  ListBuildOptions options;
  // Read from the widgets, not from state_, so the interval and comment, which are not kept in the
  // state, are included.
  options.input_type = left_right_->isChecked() ? kListLeftRight : kListOneFile;
  options.swap = swap_->isChecked();
  options.full_path = full_path_->isChecked();
  options.lower_case = lower_case_->isChecked();
  options.use_right_folder = use_right_folder_->isChecked();
  options.right_folder = PathOf(right_folder_->text());
  options.interval = interval_->text().toInt();  // empty reads as 0, the show's own interval
  // The comment goes as UTF-8 text, not in the file-name encoding used for paths.
  options.comment = comment_->text().toUtf8().toStdString();
  return options;
}

// For example, with folder "/pics/", "/pics/a.jpg" gives dir "/pics" plus '/', which matches, so
// "a.jpg" is kept; "/pics/sub/b.jpg" gives "/pics/sub/" and is dropped.
int ListBuilderDialog::AddSelectedFiles() {
  const std::string folder = CurrentFolder();
  // Only names in the chooser's folder: the list names them relative to it.
  std::vector<std::string> names;
  for (const QString& path : file_dialog_->selectedFiles()) {
    const QFileInfo info(path);
    std::string dir = PathOf(info.absolutePath());
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (dir == folder) names.push_back(PathOf(info.fileName()));
  }
  // KeepExistingFiles narrows the names further; if none remain, -1 is returned and nothing is
  // written.
  names = KeepExistingFiles(folder, names);
  if (names.empty()) return -1;
  return Write(folder, names);
}

int ListBuilderDialog::AddAllFiles() {
  const std::string folder = CurrentFolder();
  // The folder is scanned for the kind of files the selected filter names, through
  // ListScanKindFor.
  return Write(folder, ListFolderFiles(folder, ListScanKindFor(FilterIndex())));
}

int ListBuilderDialog::Write(const std::string& folder, const std::vector<std::string>& names) {
  // The list path and options are read from the panel at the time of the click.
  return WriteListEntries(shell_, PathOf(list_path_->text()), folder, names, Options());
}

void ListBuilderDialog::ManualEdit() {
  if (list_path_->text().isEmpty()) return;
  // Opens the list file with whatever handler the desktop has for it; an empty path does nothing.
  QDesktopServices::openUrl(QUrl::fromLocalFile(list_path_->text()));
}

void ListBuilderDialog::DeleteList() {
  const QString path = list_path_->text();
  // Deleting needs the shell to ask the question, so with a null shell nothing is removed.
  if (path.isEmpty() || !shell_) return;
  if (shell_->AskYesNo(StringText(2683), PathOf(path), MessageIcon::kQuestion)) QFile::remove(path);
}

void ListBuilderDialog::BrowseListFile() {
  // A save dialog, since a new list may be named; it is added to, not replaced, so there is no
  // question about overwriting.
  QFileDialog chooser(this, QText(StringText(2676)), QPath(CurrentFolder()),
                      "Text File (*.TXT *.txt)");
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setOption(QFileDialog::DontConfirmOverwrite);
  chooser.setDefaultSuffix("txt");
  // A cancelled chooser, or one with no selection, leaves the path box as it was.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString path = chooser.selectedFiles().front();
  // The length is counted in QString units, the same units setMaxLength uses on the box.
  if (path.size() > kListBuilderTextCharacters) {
    // Cut to the box's length it would name some other file.
    ShowMessage(shell_, "The list file path is too long.", StringText(2505), MessageIcon::kWarning);
    return;
  }
  list_path_->setText(path);
}

void ListBuilderDialog::BrowseRightFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, "Please select Right image folder", right_folder_->text(), QFileDialog::ShowDirsOnly);
  // A cancelled folder chooser returns an empty string, which leaves the current text in place.
  if (!folder.isEmpty()) right_folder_->setText(folder);
}

// Updates the state, writes the new type to the settings store, then updates which right-folder
// controls are shown.
void ListBuilderDialog::SetInputType(int input_type) {
  state_.input_type = input_type;
  WriteSlideShowInputType(store_, input_type);
  ShowRightFolderControls();
}

void ListBuilderDialog::ShowRightFolderControls() {
  const bool left_right = left_right_->isChecked();
  // The check box shows only for left/right input, and the edit and Browse only when it is also
  // checked. Hidden controls keep their values.
  const bool right_folder = left_right && use_right_folder_->isChecked();
  use_right_folder_->setVisible(left_right);
  right_folder_->setVisible(right_folder);
  right_browse_->setVisible(right_folder);
}

void RunListBuilder(QWidget* parent, Shell* shell, SettingsStore& store, ListBuilderState& state,
                    const std::string& start_folder) {
  // The dialog lives on the stack and exec() blocks until it is rejected; the caller's state then
  // holds the last choices.
  ListBuilderDialog dialog(parent, shell, store, state, start_folder);
  dialog.exec();
}

}  // namespace tavora
