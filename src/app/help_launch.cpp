/*
 * Opens help in the desktop browser: the configured address if one is set, otherwise the manual as
 * a file address. If that fails, a warning names either the manual's expected path or the
 * configured address.
 */
#include "app/help_launch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/string_table.h"

namespace tavora {

namespace {

bool OpenInBrowser(const std::string& address) {
  // An empty address, which means no manual was found, fails without asking the desktop.
  return !address.empty() && QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

}  // namespace

std::string ProgramFolder() {
  return QCoreApplication::applicationDirPath().toStdString();
}

void OpenManual(Shell& shell, const std::string& program_folder) {
  OpenHelpPage(shell, {}, program_folder);
}

void OpenHelpPage(Shell& shell, std::string_view configured, const std::string& program_folder) {
  if (OpenInBrowser(HelpWebAddress(configured, program_folder))) return;
  if (configured.empty()) {
    shell.MessageBox(StringText(8), ManualBesideProgram(program_folder), MessageIcon::kWarning);
  } else {
    shell.MessageBox(StringText(9), configured, MessageIcon::kWarning);
  }
}

}  // namespace tavora
