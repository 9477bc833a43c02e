/*
 * The Preferences and About dialogs, and the label of a recent-files item. Preferences fills its
 * fields from the view and the stored preferences. Only on OK does it pass the field values to
 * ApplyPreferences, which copies them back and writes them to the settings store; Cancel leaves
 * the view, the preferences and the store untouched.
 */
#include "app/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "app/app_icon.h"
#include "platform/string_table.h"

namespace tavora {

namespace {

// Converts using the explicit length, so the view need not end in a NUL.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Unsigned decimal text as the interval field reads it; anything else is 0.
int IntervalFrom(const std::string& text) {
  // Leading blanks are skipped and digits are read up to the first non-digit, so "  25s" gives 25.
  // Empty text, a leading sign or letter, or a value too big for unsigned all give 0. Anything
  // above 1,000,000 is clamped to 1,000,000.
  unsigned value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin) return 0;
  return int(std::min<unsigned>(value, 1000000u));
}

}  // namespace

void ApplyPreferences(const std::string& interval_text, int transition, bool repeat, bool rgb,
                      ViewState& view, StoredPreferences& prefs, SettingsStore& store) {
  // All four values are set first, then stored in one WritePreferences call.
  prefs.movie_rgb = rgb ? 1 : 0;
  prefs.movie_repeat = repeat ? 1 : 0;
  view.slide_show_interval = IntervalFrom(interval_text);
  view.transition_type = transition;
  WritePreferences(store, view, prefs);
}

bool RunPreferencesDialog(QWidget* parent, ViewState& view, StoredPreferences& prefs,
                          SettingsStore& store) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Preferences");
  auto* interval = new QLineEdit(QString::number(unsigned(view.slide_show_interval)));
  interval->setObjectName("1204");
  auto* effect = new QComboBox;
  effect->setObjectName("1205");
  // Items 0 to 6 of the combo box hold strings 1 to 7, so transition type t shows the text of
  // string t+1.
  for (int id = 1; id <= 7; ++id) effect->addItem(Q(StringText(id)));
  // A stored type outside 0-6 selects nothing. currentIndex then stays -1 unless the user picks an
  // item, and -1 is what OK stores.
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
  // Widgets created without a parent are adopted by the dialog when this layout is installed, and
  // they go away with the stack-allocated dialog.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  ApplyPreferences(interval->text().toStdString(), effect->currentIndex(), repeat->isChecked(),
                   rgb->isChecked(), view, prefs, store);
  return true;
}

void RunAboutDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle("About Tavora");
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

std::string RecentItemText(const RecentPair& pair) {
  // Example: left "/a/l.jpg" and right "/b/r.jpg" give "/a/l.jpg/r.jpg". In the right name, either
  // '/' or '\\' counts as a folder separator.
  if (pair.right.empty()) return pair.left;
  const size_t slash = pair.right.find_last_of("/\\");
  return pair.left + "/" + (slash == std::string::npos ? pair.right : pair.right.substr(slash + 1));
}

}  // namespace tavora
