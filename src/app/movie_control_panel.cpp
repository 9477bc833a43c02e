/*
 * Builds the Movie Control window and ties its widgets to the player through MoviePanelHooks;
 * every hook is checked before use, so a missing one does nothing. A QTimer polls the state hook
 * every 100 ms and drives the Pause/Play label, the SeekBar model and the status line. User
 * actions on the scroll bar go through the SeekBar model, which may turn them into a seek. The
 * showing_bar_ flag marks changes the panel makes to the bar itself, so that OnBarAction ignores
 * them. A frame copy retries its hook until a frame arrives or the wait runs out, then puts the
 * picture and text on the clipboard.
 */
#include "app/movie_control_panel.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "app/qt_text_util.h"
#include "platform/string_table.h"

namespace tavora {

namespace {

constexpr int kPollPeriodMs = 100;
// How long a frame copy waits for the composition to let go of the frame.
constexpr qint64 kCopyPatienceMs = 500;
constexpr int kStillImageText = 2791;
constexpr int kPauseText = 2792;
constexpr int kPlayText = 2793;
constexpr int kNoStillCaptureText = 2794;

constexpr const char* kDropHint = "Drag and drop a media file here to play that file.";
constexpr const char* kReopenHint =
    "If you close the control panel, press the \"C\" key to reopen it";

// The scroll code of a slider action; none for actions the bar does not seek on.
std::optional<ScrollCode> ScrollCodeOf(int action) {
  // Any other action, such as SliderNoAction, gives none, and OnBarAction then does nothing.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollCode::kLineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollCode::kLineRight;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollCode::kPageLeft;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollCode::kPageRight;
    case QAbstractSlider::SliderMove:
      // SliderMove arrives while the thumb is dragged; the release is handled on its own, as
      // kThumbPosition.
      return ScrollCode::kThumbTrack;
    case QAbstractSlider::SliderToMinimum:
      return ScrollCode::kTop;
    case QAbstractSlider::SliderToMaximum:
      return ScrollCode::kBottom;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Refuses a null Image, one whose block is smaller than the DIB header, one not at 24 bits per
// pixel, or one whose pixels do not lie in the block, before any row is read.
QImage QImageFromImage24(const Image& image) {
  if (!image || image.block_size() < kDibHeaderSize || ImageBitCount(image) != 24 ||
      !ImagePixelsInBlock(image))
    return {};
  const int width = ImageWidth(image);
  const int height = ImageHeight(image);
  // Either dimension at zero leaves nothing to copy, and the result is a null QImage.
  if (width == 0 || height == 0) return {};
  QImage out(width, height, QImage::Format_BGR888);
  // Allocation fails for sizes Qt cannot hold; a null result is what callers test for.
  if (out.isNull()) return {};
  // Rows are stored bottom up, pixels in blue, green, red order, as Format_BGR888 keeps them.
  for (int y = 0; y < height; ++y)
    std::memcpy(out.scanLine(y), ImageRow24(image, height - 1 - y), size_t(width) * 3);
  return out;
}

MovieControlPanel::MovieControlPanel(MoviePanelHooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)) {
  setWindowTitle("Movie Control");
  setAcceptDrops(true);

  // The label switches between the Pause and Play strings as TimerTick sees the player paused or
  // running.
  pause_ = AddButton(StringText(kPauseText), "3014");
  connect(pause_, &QPushButton::clicked, this, [this] {
    // Toggling pause also drops the status suffix a frame copy left behind.
    ClearSuffix();
    if (hooks_.toggle_pause) hooks_.toggle_pause();
  });
  QPushButton* start = AddButton("Start", "3011");
  connect(start, &QPushButton::clicked, this, [this] {
    SeekTo(0);
    FocusMain();
  });
  QPushButton* end = AddButton("End", "3012");
  connect(end, &QPushButton::clicked, this, [this] {
    // End seeks to one millisecond before the duration: a duration of 1000 ms seeks to 999.
    SeekTo(State().duration_ms - 1);
    FocusMain();
  });

  bar_ = new QScrollBar(Qt::Horizontal, this);
  bar_->setObjectName("3013");
  bar_->setSingleStep(1);
  // When this signal fires, sliderPosition already holds where the action leads, and that is the
  // position OnBarAction hands to the model.
  connect(bar_, &QAbstractSlider::actionTriggered, this, &MovieControlPanel::OnBarAction);
  // Letting go of the thumb seeks once more where it was let go.
  connect(bar_, &QAbstractSlider::sliderReleased, this,
          [this] { Scroll(ScrollCode::kThumbPosition, bar_->sliderPosition()); });

  status_ = new QLabel(this);
  status_->setObjectName("1212");
  status_->setAlignment(Qt::AlignCenter);

  QPushButton* close_panel = AddButton("Close Panel\n(C key)", "1510");
  // Close Panel only hides the panel through reject; it sends no command to the main window.
  connect(close_panel, &QPushButton::clicked, this, &MovieControlPanel::reject);
  // Each forward button sends its command to the main window's dispatch; the array fixes their
  // order from left to right in the bottom row.
  QPushButton* row[] = {
      AddForwardButton("Next\n(SP key)", "1210", CommandId::kNext),
      AddForwardButton("Prev.\n(BS key)", "1211", CommandId::kPrevious),
      AddForwardButton("Chg. Img. Width\n(M key)", "4061", CommandId::kCycleWidth),
      AddForwardButton("Swap L/R\n(X key)", "1520", CommandId::kSwap),
      AddForwardButton("Full screen On/Off\n(Enter key)", "1209",
                       CommandId::kFullScreenBySelection),
      close_panel,
      AddForwardButton("Help On/Off\n(F1 key)", "1104", CommandId::kHelpKey),
  };

  auto* controls = new QHBoxLayout;
  controls->addWidget(pause_);
  controls->addWidget(start);
  controls->addWidget(bar_, 1);
  controls->addWidget(end);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : row) buttons->addWidget(button);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(kDropHint, this));
  layout->addWidget(new QLabel(kReopenHint, this));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The bar takes the model's starting range before any movie is loaded.
  ShowBar();
  connect(&timer_, &QTimer::timeout, this, &MovieControlPanel::TimerTick);
  // Polling runs even while the panel is hidden; TimerTick returns at once until the state reports
  // a movie.
  timer_.start(kPollPeriodMs);
}

QPushButton* MovieControlPanel::AddButton(std::string_view text, const char* id) {
  auto* button = new QPushButton(Q(text), this);
  button->setObjectName(id);
  // Enter belongs to full screen, not to whichever button looks like the default.
  button->setAutoDefault(false);
  return button;
}

QPushButton* MovieControlPanel::AddForwardButton(const char* text, const char* id,
                                                 CommandId command) {
  QPushButton* button = AddButton(text, id);
  connect(button, &QPushButton::clicked, this, [this, command] {
    if (hooks_.forward) hooks_.forward(command);
  });
  return button;
}

MoviePanelState MovieControlPanel::State() const {
  // Without a state hook the defaults apply: has_movie is false, so TimerTick does nothing and
  // CopyFrame reports that there is no capture.
  return hooks_.state ? hooks_.state() : MoviePanelState{};
}

QString MovieControlPanel::status_text() const {
  return status_->text();
}

void MovieControlPanel::ShowBar() {
  // Raised while the panel sets range, page step and value itself, so OnBarAction does not treat
  // these changes as the user's.
  showing_bar_ = true;
  bar_->setRange(bar_model_.bar_min(), bar_model_.bar_max());
  // A page step is a tenth of the range, at least 1: a range of 0 to 1000 gives 100, a range of 0
  // to 5 gives 1.
  bar_->setPageStep(std::max(1, (bar_model_.bar_max() - bar_model_.bar_min()) / 10));
  bar_->setValue(bar_model_.bar_position());
  showing_bar_ = false;
}

void MovieControlPanel::MovieLoaded() {
  ClearSuffix();
  const MoviePanelState state = State();
  // When the player cannot tell the position, the bar starts from 0; position_ms_ takes the
  // position the model returns.
  const int position = state.position_s ? SecondsToMs(*state.position_s) : 0;
  position_ms_ = bar_model_.MovieLoaded(state.duration_ms, position, state.frame_interval_ms);
  ShowBar();
  update();
}

void MovieControlPanel::ShowStillImage() {
  ShowStatus(StringText(kStillImageText));
}

void MovieControlPanel::TimerTick() {
  const MoviePanelState state = State();
  // Without a movie, neither the label nor the bar changes.
  if (!state.has_movie) return;
  pause_->setText(Q(StringText(state.paused ? kPlayText : kPauseText)));
  // An unknown position leaves the bar and status as they were, though the Pause/Play label above
  // is still refreshed.
  if (!state.position_s) return;
  position_ms_ = SecondsToMs(*state.position_s);
  bar_model_.Timer(position_ms_);
  // A thumb in the user's hand stays there.
  if (!bar_->isSliderDown()) {
    showing_bar_ = true;
    bar_->setValue(bar_model_.bar_position());
    showing_bar_ = false;
  }
  // The suffix of the last frame copy rides along in the status until a pause toggle or a new
  // movie clears it.
  ShowStatus(FrameCounterText(position_ms_, state.duration_ms, state.frame_time,
                              state.frame_interval_ms, suffix_));
}

void MovieControlPanel::OnBarAction(int action) {
  // Ignores actions triggered while ShowBar, TimerTick or Scroll set the bar themselves.
  if (showing_bar_) return;
  if (const std::optional<ScrollCode> code = ScrollCodeOf(action))
    Scroll(*code, bar_->sliderPosition());
}

void MovieControlPanel::Scroll(ScrollCode code, int bar_position) {
  // The model decides from the code and the bar position whether this is a seek; no value means no
  // seek, and the bar keeps whatever the action did.
  const std::optional<int> thumb = bar_model_.Scroll(code, bar_position);
  if (!thumb) return;
  // Inside actionTriggered this also replaces the step the bar was about to take.
  showing_bar_ = true;
  bar_->setSliderPosition(bar_model_.bar_position());
  showing_bar_ = false;
  // CopyFrame falls back on position_ms_ when the player gives no position, and SeekTo records the
  // target there first.
  SeekTo(*thumb);
  FocusMain();
}

void MovieControlPanel::SeekTo(int position_ms) {
  position_ms_ = position_ms;
  if (hooks_.seek_to) hooks_.seek_to(position_ms);
}

void MovieControlPanel::FocusMain() {
  if (hooks_.focus_main) hooks_.focus_main();
}

void MovieControlPanel::ShowStatus(std::string_view text) {
  status_->setText(Q(text));
}

void MovieControlPanel::SetTitle(std::string_view title) {
  setWindowTitle(Q(title));
}

void MovieControlPanel::CopyFrame() {
  const MoviePanelState state = State();
  // Without a movie, the refusal text goes both to the status line and, through the hook, to the
  // main window's title.
  if (!state.has_movie) {
    const std::string_view text = StringText(kNoStillCaptureText);
    ShowStatus(text);
    if (hooks_.set_main_title) hooks_.set_main_title(text);
    return;
  }
  if (!hooks_.copy_frame) return;
  // The frame is busy while the player composes it; it is let go within a frame time.
  QElapsedTimer waited;
  waited.start();
  Image frame = hooks_.copy_frame();
  // Polls about once a millisecond until the hook yields a frame; after 500 ms without one the
  // copy is dropped with no message.
  while (!frame) {
    if (waited.elapsed() >= kCopyPatienceMs) return;
    QThread::msleep(1);
    frame = hooks_.copy_frame();
  }
  const QImage picture = QImageFromImage24(frame);
  // A frame that is not a usable 24-bit Image gives a null picture, and nothing reaches the
  // clipboard.
  if (picture.isNull()) return;

  // The player's position when known; otherwise the last one the panel recorded from a poll or a
  // seek.
  const int position = state.position_s ? SecondsToMs(*state.position_s) : position_ms_;
  // Frames count from 1: 0 names a frame of a movie that gives no frame time.
  const int frame_number = FrameNumber(position, state.frame_time).value_or(0);
  const FrameCopyNames names =
      MakeFrameCopyNames(hooks_.movie_file ? hooks_.movie_file() : std::string(), frame_number);

  // setMimeData hands the QMimeData to the clipboard, which owns it from then on.
  auto* data = new QMimeData;
  data->setImageData(picture);
  data->setText(Q(names.clipboard_text));
  QGuiApplication::clipboard()->setMimeData(data);

  // The title also becomes the status suffix, shown by TimerTick until ClearSuffix.
  suffix_ = names.title;
  if (hooks_.set_main_title) hooks_.set_main_title(names.title);
}

void MovieControlPanel::reject() {
  // The panel hides first, then the owner is told through closed.
  QDialog::reject();
  if (hooks_.closed) hooks_.closed();
}

void MovieControlPanel::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted; whether they are local files is checked on the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MovieControlPanel::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  if (files.empty()) return;
  event->acceptProposedAction();
  if (hooks_.dropped) hooks_.dropped(files);
}

void MovieControlPanel::wheelEvent(QWheelEvent* event) {
  // The base handler is not called, so the wheel event does not go on to the parent.
  if (hooks_.wheel) hooks_.wheel(event);
}

}  // namespace tavora
