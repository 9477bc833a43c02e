/*
 * Builds and runs the file-open dialog for one existing file, with either the single list filter
 * or the stereo filters. OpenFilter values count from 1 and map onto positions in StereoFilters(),
 * so the filter picked in one run is preselected in the next.
 */
#include "app/open_dialog.h"

#include <QStringList>
#include <algorithm>

#include "app/file_filters.h"
#include "app/qt_text_util.h"

namespace tavora {

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, OpenDialogKind kind,
                                            std::string_view title, std::string_view start_folder,
                                            OpenFilter last) {
  auto dialog = std::make_unique<QFileDialog>(parent, Q(title), Q(start_folder));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (kind == OpenDialogKind::kList) {
    dialog->setNameFilter("Slideshow List (TXT) (" + FilterPatterns({"txt"}) + ")");
  } else {
    const QStringList& filters = StereoFilters();
    dialog->setNameFilters(filters);
    // Filter n selects position n-1; a value with no such position, such as 0, falls back to the
    // first filter.
    dialog->selectNameFilter(filters.value(int(last) - 1, filters.front()));
  }
  return dialog;
}

std::optional<ChosenFile> AskOpenFile(QWidget* parent, OpenDialogKind kind, std::string_view title,
                                      std::string_view start_folder, OpenFilter last) {
  const std::unique_ptr<QFileDialog> dialog =
      MakeOpenDialog(parent, kind, title, start_folder, last);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  ChosenFile chosen;
  chosen.path = dialog->selectedFiles().front().toStdString();
  // A list dialog keeps the remembered filter as it was.
  chosen.filter = last;
  if (kind != OpenDialogKind::kList) {
    const qsizetype index = StereoFilters().indexOf(dialog->selectedNameFilter());
    // A filter not found in the list (index -1) counts as the first; index 2 gives filter 3.
    chosen.filter = static_cast<OpenFilter>(std::max<qsizetype>(index, 0) + 1);
  }
  return chosen;
}

}  // namespace tavora
