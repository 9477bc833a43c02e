// The list builder's work apart from its page: which files it takes and how it adds them to a
// list file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace tavora {

// The fourteen lines a new list starts with, each ending in CR LF.
std::string_view ListTemplate();

enum ListInputType { kListOneFile = 0, kListLeftRight = 4 };

struct ListBuildOptions {
  int input_type = kListOneFile;  // kListLeftRight: two files per picture
  bool swap = false;
  bool full_path = false;         // names with the current folder in front
  bool lower_case = false;        // names (and that folder) in lower case
  bool use_right_folder = false;  // left/right: right files from right_folder
  std::string right_folder;
  int interval = 0;  // tenths of a second, 0 the show's own
  std::string comment;
};

// Adds entries for the file names (in current_folder) to the list file, after the template when
// the file has at most one line. Messages: a missing list path, an odd number of left/right files
// without a right folder, a list that cannot be written (nothing is written then), a right file
// not found (that picture is left out), and at the end the number of files added. Returns that
// number, or -1 when nothing was written. The file is replaced whole, so a failure part-way
// leaves the old list as it was.
int WriteListEntries(Shell* shell, const std::string& list_path, const std::string& current_folder,
                     std::vector<std::string> names, const ListBuildOptions& options);

// The folder-scan kind (PictureTypeMatches) for the dialog's file type 1..4: still pictures,
// movies, or every supported kind.
int ListScanKindFor(int filter_index);

// "Add All Files": the folder's files of the kind that are not empty, in the order found, at most
// 5000.
std::vector<std::string> ListFolderFiles(const std::string& folder, int kind);

// The dialog's folder: its folder path when that is a folder, else the selected file's folder;
// with a trailing '/'.
std::string ListBuilderFolder(const std::string& dialog_folder, const std::string& selected_path);

// The names in the dialog's file-name box: several quoted ones ("a.jpg" "b.jpg"), or one name,
// which is then taken from the selected path. At most 5000.
std::vector<std::string> ParseSelectedNames(std::string_view text, std::string_view selected_path);

// The names that are files (not folders) in folder.
std::vector<std::string> KeepExistingFiles(const std::string& folder,
                                           const std::vector<std::string>& names);

}  // namespace tavora
