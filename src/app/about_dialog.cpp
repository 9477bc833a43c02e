/*
 * Shows a modal About box with the program's icon drawn at 64 by 64 pixels, its name, version and
 * a one-line description, closed by a single OK button.
 */
#include "app/about_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/app_icon.h"

namespace tavora {

void RunAboutDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle("About Tavora");
  // Each widget added to the layout becomes a child of the stack dialog and is deleted with it
  // when the function returns.
  auto* layout = new QVBoxLayout(&dialog);
  auto* logo = new QLabel;
  logo->setPixmap(AppIcon().pixmap(64, 64));
  layout->addWidget(logo);
  auto* name = new QLabel("<b>Tavora</b>");
  layout->addWidget(name);
  layout->addWidget(new QLabel("Version 1.10"));
  layout->addWidget(new QLabel("A viewer for stereoscopic pictures and movies."));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.exec();
}

}  // namespace tavora
