// The file-open dialog of the open commands: the stereo filters (or the list filter), opening on
// the filter chosen last, which also decides what a folder scan keeps.
#pragma once

#include <QFileDialog>
#include <memory>
#include <optional>
#include <string_view>

#include "control/navigator.h"

namespace tavora {

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, OpenDialogKind kind,
                                            std::string_view title, std::string_view start_folder,
                                            OpenFilter last);

// Runs the dialog; nothing when cancelled.
std::optional<ChosenFile> AskOpenFile(QWidget* parent, OpenDialogKind kind, std::string_view title,
                                      std::string_view start_folder, OpenFilter last);

}  // namespace tavora
