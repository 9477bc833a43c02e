/*
 * Exports the 360 viewer's page and shows it, either in the user's default browser or in a
 * full-screen Viewer360Dialog over the main window. Show makes that dialog once and reuses it, and
 * the dialog reports its own keys back through KeyPressed. KeyPressed turns previous and next into
 * commands for the main window. On close it leaves full screen only when Show had entered it,
 * which made_full_screen_ records between the two calls. Ask runs a non-native file dialog with
 * the viewer's mode, swap and browser options under the file list; each mode or swap click goes
 * straight into the settings store.
 */
#include "viewer360/qt/hosted_viewer360.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <iterator>

#include "control/settings_values.h"
#include "platform/private_folder.h"
#include "viewer360/qt/viewer360_dialog.h"
#include "viewer360/viewer360_page.h"

namespace tavora::embedded {
// The three.js library's bytes built into the program; Show hands them to the export as one string
// view of this size.
extern const unsigned char kThreeJs[];
extern const std::size_t kThreeJsSize;
}  // namespace tavora::embedded

namespace tavora {

namespace {

// The viewer's methods in the order of the stored mode.
constexpr const char* kModeLabels[] = {"Side-by-side",  "Dubois Anaglyph", "Color Anaglyph",
                                       "Gray Anaglyph", "Row Interlace",   "Column Interlace",
                                       "Half SBS",      "Half O/U",        "Single"};

constexpr const char* kTitle = "Open 360 Image";
// Qt's filter form: the text before the parentheses is what the user sees, and the patterns inside
// pick the files listed.
constexpr const char* kFilter = "3D 360Files(jpg,mp4) (*.jpg *.jpeg *.mp4 *.webm)";

}  // namespace

HostedViewer360::HostedViewer360(Viewer360Window window, SettingsStore& store, Shell& shell)
    : window_(std::move(window)), store_(store), shell_(shell) {}

// When the owner has already destroyed the dialog, the QPointer is null and the delete does
// nothing; otherwise the viewer destroys it.
HostedViewer360::~HostedViewer360() {
  delete dialog_.data();
}

Viewer360Dialog* HostedViewer360::dialog() const {
  return dialog_.data();
}

void HostedViewer360::Show(const std::string& file, int mode, int swap) {
  // PrivateFolder fills this with its reason when it gives no folder; the reason then goes into
  // the warning.
  std::string why;
  const std::string folder = PrivateFolder(&why);
  // An empty folder skips the export, so a missing folder and a failed write both end in the same
  // warning.
  const std::string page =
      folder.empty()
          ? std::string()
          : ExportViewer360(folder, file, mode, swap,
                            std::string_view(reinterpret_cast<const char*>(embedded::kThreeJs),
                                             embedded::kThreeJsSize));
  if (page.empty()) {
    // With no reason the sentence ends right after "page"; otherwise the reason follows a colon.
    shell_.MessageBox("Tavora could not write the 360 viewer's page" +
                          (why.empty() ? std::string(".") : ": " + why + "."),
                      "Tavora", MessageIcon::kWarning);
    return;
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(page));
  // Set only through Ask's check box or set_default_browser, so it lasts for this run only.
  if (default_browser_) {
    // The desktop opens the page with the user's browser; no command line is built for it.
    if (!QDesktopServices::openUrl(url))
      shell_.MessageBox("There is no web browser to show the 360 viewer in.", "Tavora",
                        MessageIcon::kWarning);
    return;
  }
  // Every member of Viewer360Window may be empty, so each one is checked before it is called.
  if (window_.clear) window_.clear();
  // Full screen is entered only when the window is not in it already. A user who was already full
  // screen therefore keeps it after the close key, because made_full_screen_ stays false.
  if (window_.full_screen && !window_.full_screen() && window_.enter_full_screen) {
    window_.enter_full_screen();
    made_full_screen_ = true;
  }
  // Made on the first hosted show and reused after that. If the owner destroys it, the QPointer
  // turns null and the next show makes a new one.
  if (!dialog_)
    dialog_ = new Viewer360Dialog(window_.owner, [this](Viewer360Key key) { KeyPressed(key); });
  // Loads the page again even when the dialog is already up, so stepping to another file replaces
  // the picture in place.
  dialog_->ShowPage(url);
}

// The dialog calls this after it has hidden itself and blanked its page.
void HostedViewer360::KeyPressed(Viewer360Key key) {
  switch (key) {
    case Viewer360Key::kPrevious:
      if (window_.post_command) window_.post_command(CommandId::kPrevious);
      break;
    case Viewer360Key::kNext:
      if (window_.post_command) window_.post_command(CommandId::kNext);
      break;
    case Viewer360Key::kClose:
      // Full screen ends with the viewer only when the viewer began it.
      if (made_full_screen_ && window_.full_screen && window_.full_screen() &&
          window_.leave_full_screen)
        window_.leave_full_screen();
      // Cleared even when leaving was not possible, so the next Show decides afresh.
      made_full_screen_ = false;
      break;
  }
}

void HostedViewer360::Close() {
  // Leave sends no key, so KeyPressed does not run and the main window's full screen stays as it
  // is.
  if (dialog_ && dialog_->isVisible()) dialog_->Leave();
}

// Returns the chosen files, or nothing when the dialog is cancelled.
std::vector<std::string> HostedViewer360::Ask(const std::string& start_folder) {
  QFileDialog dialog(window_.owner, kTitle, QString::fromStdString(start_folder), kFilter);
  // Our own dialog, so that the viewer's options can sit under the file list.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix("jpg");

  // The option widgets are children of the group box, which is a child of the dialog on the stack,
  // so they all go when Ask returns.
  auto* options = new QGroupBox("Stereo View method", &dialog);
  auto* grid = new QGridLayout(options);
  auto* modes = new QButtonGroup(options);
  // A stored mode outside 0 to 8 leaves every radio button unchecked.
  const int stored_mode = store_.GetInt("n360mode", 0);
  for (int mode = 0; mode < int(std::size(kModeLabels)); ++mode) {
    auto* radio = new QRadioButton(kModeLabels[mode], options);
    modes->addButton(radio, mode);
    // Three to a row: mode 4 lands at row 1, column 1. The nine modes fill rows 0 to 2, which
    // leaves row 3 for the two check boxes.
    grid->addWidget(radio, mode / 3, mode % 3);
    radio->setChecked(mode == stored_mode);
  }
  auto* swap = new QCheckBox("Swap Left/Right", options);
  swap->setChecked(store_.GetInt("n360swap", 0) != 0);
  auto* browser = new QCheckBox("Show in the default web browser", options);
  browser->setChecked(default_browser_);
  grid->addWidget(swap, 3, 0);
  grid->addWidget(browser, 3, 1, 1, 2);
  // Each choice holds at once, even when the dialog is then cancelled.
  QObject::connect(modes, &QButtonGroup::idClicked,
                   [this](int mode) { WriteViewer360Mode(store_, mode); });
  QObject::connect(swap, &QCheckBox::toggled,
                   [this](bool on) { WriteViewer360Swap(store_, on ? 1 : 0); });
  // Only the member changes, not the store, so the browser choice is forgotten at exit.
  QObject::connect(browser, &QCheckBox::toggled, [this](bool on) { default_browser_ = on; });
  // The non-native dialog lays itself out on a grid; the options become a new bottom row spanning
  // every column. Without a grid layout the options are not shown.
  if (auto* layout = qobject_cast<QGridLayout*>(dialog.layout()))
    layout->addWidget(options, layout->rowCount(), 0, 1, layout->columnCount());

  std::vector<std::string> files;
  if (dialog.exec() == QDialog::Accepted)
    for (const QString& file : dialog.selectedFiles()) files.push_back(file.toStdString());
  return files;
}

}  // namespace tavora
