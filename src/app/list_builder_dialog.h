// The "Make/Edit a Slide Show List..." dialog: a file chooser with the list builder's panel below
// it. The panel's buttons add the chosen (or all) pictures of the chooser's folder to a list file.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/shell.h"
#include "slideshow/list_builder.h"

class QCheckBox;
class QFileDialog;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavora {

// The builder's choices, kept by the caller for the whole run so that the dialog opens with the
// last ones.
struct ListBuilderState {
  int input_type = kListOneFile;  // kListOneFile or kListLeftRight
  bool swap = false;
  bool full_path = false;
  bool lower_case = false;
  bool use_right_folder = false;
  std::string right_folder;
  std::string list_path;
};

// The longest list path and comment the panel takes, in characters.
constexpr int kListBuilderTextCharacters = 512;

class ListBuilderDialog : public QDialog {
 public:
  // `shell` shows the messages (may be null); the input type is stored in `store` whenever the
  // user changes it; `state` is read now and updated as the controls change.
  ListBuilderDialog(QWidget* parent, Shell* shell, SettingsStore& store, ListBuilderState& state,
                    const std::string& start_folder);

  // The chooser's folder, with a trailing '/'.
  std::string CurrentFolder() const;
  // The chooser's file type, 1..4 in the order of its filters.
  int FilterIndex() const;
  // The writer's options as the panel shows them.
  ListBuildOptions Options() const;

  // The panel's buttons. Each returns what WriteListEntries returned, or -1 when nothing was
  // written.
  int AddSelectedFiles();
  int AddAllFiles();
  void ManualEdit();
  void DeleteList();
  void BrowseListFile();
  void BrowseRightFolder();

  QFileDialog* file_dialog() const { return file_dialog_; }
  QRadioButton* one_file_radio() const { return one_file_; }
  QRadioButton* left_right_radio() const { return left_right_; }
  QCheckBox* swap_box() const { return swap_; }
  QCheckBox* full_path_box() const { return full_path_; }
  QCheckBox* lower_case_box() const { return lower_case_; }
  QCheckBox* right_folder_box() const { return use_right_folder_; }
  QLineEdit* right_folder_edit() const { return right_folder_; }
  QPushButton* right_folder_browse() const { return right_browse_; }
  QLineEdit* list_path_edit() const { return list_path_; }
  QPushButton* list_browse() const { return list_browse_; }
  QLineEdit* interval_edit() const { return interval_; }
  QLineEdit* comment_edit() const { return comment_; }
  QPushButton* clear_button() const { return clear_; }
  QPushButton* add_selected_button() const { return add_selected_; }
  QPushButton* add_all_button() const { return add_all_; }
  QPushButton* manual_edit_button() const { return manual_edit_; }
  QPushButton* delete_button() const { return delete_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetInputType(int input_type);
  void ShowRightFolderControls();
  int Write(const std::string& folder, const std::vector<std::string>& names);

  Shell* shell_;
  SettingsStore& store_;
  ListBuilderState& state_;

  QFileDialog* file_dialog_;
  QRadioButton* one_file_;
  QRadioButton* left_right_;
  QCheckBox* swap_;
  QCheckBox* full_path_;
  QCheckBox* lower_case_;
  QCheckBox* use_right_folder_;
  QLineEdit* right_folder_;
  QPushButton* right_browse_;
  QLineEdit* list_path_;
  QPushButton* list_browse_;
  QLineEdit* interval_;
  QLineEdit* comment_;
  QPushButton* clear_;
  QPushButton* add_selected_;
  QPushButton* add_all_;
  QPushButton* manual_edit_;
  QPushButton* delete_;
};

// Shows the dialog modally; it is left with the chooser's Cancel.
void RunListBuilder(QWidget* parent, Shell* shell, SettingsStore& store, ListBuilderState& state,
                    const std::string& start_folder);

}  // namespace tavora
