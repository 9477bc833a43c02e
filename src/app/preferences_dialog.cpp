/*
 * Shows a modal dialog with the slide show interval, the transition effect and the two movie
 * switches, filled from the view and stored preferences. Only when OK closes it are the edited
 * values handed to ApplyPreferences with the view, preferences and store; Cancel leaves all three
 * untouched.
 */
#include "app/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/qt_text_util.h"
#include "control/preferences.h"
#include "platform/string_table.h"

namespace tavora {

bool RunPreferencesDialog(QWidget* parent, ViewState& view, StoredPreferences& prefs,
                          SettingsStore& store) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Preferences");
  // The interval is counted in tenths of a second, as the label beside it says.
  auto* interval = new QLineEdit(QString::number(unsigned(view.slide_show_interval)));
  interval->setObjectName("1204");
  auto* effect = new QComboBox;
  effect->setObjectName("1205");
  // String ids 1 to 7 name the effects, so combo position i stands for transition type i.
  for (int id = 1; id <= 7; ++id) effect->addItem(Q(StringText(id)));
  // A transition type outside 0 to 6 leaves no selection, and currentIndex then returns -1.
  effect->setCurrentIndex(
      view.transition_type >= 0 && view.transition_type < 7 ? view.transition_type : -1);
  auto* repeat = new QCheckBox("Repeat (Movie)");
  repeat->setObjectName("1207");
  repeat->setChecked(prefs.movie_repeat != 0);
  auto* rgb = new QCheckBox("RGB Mode (Movie)");
  rgb->setObjectName("1208");
  rgb->setChecked(prefs.movie_rgb != 0);

  auto* interval_row = new QHBoxLayout;
  interval_row->addWidget(interval);
  interval_row->addWidget(new QLabel("X 0.1 Sec."));
  auto* form = new QFormLayout;
  form->addRow("SlideShow Interval:", interval_row);
  form->addRow("Effect Type:", effect);
  form->addRow(repeat);
  form->addRow(rgb);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Setting this layout on the dialog reparents every parentless widget above, so all are freed
  // with the dialog on return.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  ApplyPreferences(interval->text().toStdString(), effect->currentIndex(), repeat->isChecked(),
                   rgb->isChecked(), view, prefs, store);
  return true;
}

}  // namespace tavora
