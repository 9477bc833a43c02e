// The "Movie Control" window against a stand-in player: counter, seek bar, frame copy and the
// buttons that work the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/movie_control_panel.h"
#include "test_support.h"

namespace tavora {
namespace {

constexpr uint32_t k25Fps = 400000;  // 40 ms in 100-ns units

// Qt's own QTRY_ macros return quietly on failure, which GoogleTest would not see: wait here and
// let the caller's EXPECT judge.
template <typename Done>
void WaitUntil(Done done) {
  // Polls every 20 ms and gives up silently after 5000 ms, so a condition that never comes true
  // costs five seconds and leaves the verdict to the caller's EXPECT.
  for (int waited = 0; !done() && waited < 5000; waited += 20) QTest::qWait(20);
}

// A 10-second 25 fps movie, playing at one second.
MoviePanelState Playing() {
  // The tests' counters follow from these values: 1000 ms / 40 + 1 gives frame 26, and 10000 / 40
  // + 1 gives 251 frames, hence "26/251".
  MoviePanelState s;
  s.has_movie = true;
  s.position_s = 1.0;
  s.duration_ms = 10000;
  s.frame_interval_ms = 40;
  s.frame_time = k25Fps;
  return s;
}

// The panel with every hook recorded.
struct PanelRig {
  MoviePanelState state = Playing();
  int toggles = 0, focus_calls = 0, closed = 0;
  std::vector<int> seeks;
  std::vector<CommandId> forwarded;
  std::vector<std::string> titles;
  // Returns an empty Image by default, which the copy treats as a frame not yet free; the
  // frame-copy tests swap in their own.
  std::function<Image()> frame = [] { return Image(); };
  std::unique_ptr<MovieControlPanel> panel;

  PanelRig() {
    MoviePanelHooks hooks;
    // Each poll returns a copy of the current state, so a test can change rig.state between ticks
    // and the next tick sees it.
    hooks.state = [this] { return state; };
    hooks.toggle_pause = [this] { ++toggles; };
    hooks.seek_to = [this](int ms) { seeks.push_back(ms); };
    hooks.forward = [this](CommandId id) { forwarded.push_back(id); };
    hooks.focus_main = [this] { ++focus_calls; };
    hooks.set_main_title = [this](std::string_view t) { titles.emplace_back(t); };
    // Goes through the frame member, not a fixed lambda, so a test can replace the frame source
    // after the panel is built.
    hooks.copy_frame = [this] { return frame(); };
    // The clipboard name "walk_26.jpg" and the title "walk - 26" come from this file's stem and
    // the frame number.
    hooks.movie_file = [] { return std::string("/home/u/movies/walk.avi"); };
    hooks.closed = [this] { ++closed; };
    // The hooks capture this, so the rig must stay where it was built for as long as the panel
    // lives.
    panel = std::make_unique<MovieControlPanel>(std::move(hooks), nullptr);
  }
  // Looks a button up by its object name; a name not found gives null.
  QPushButton* Button(const char* id) const { return panel->findChild<QPushButton*>(id); }
  std::string Status() const { return panel->status_text().toStdString(); }
};

TEST(MovieControlPanel, CreatedHiddenWithItsTexts) {
  PanelRig rig;
  EXPECT_FALSE(rig.panel->isVisible());
  EXPECT_EQ(rig.panel->windowTitle(), "Movie Control");
  EXPECT_EQ(rig.Button("3014")->text(), "Pause");
  EXPECT_EQ(rig.Button("1510")->text(), "Close Panel\n(C key)");
  // Before MovieLoaded the bar has this default range; after it, one bar step is one 40 ms frame.
  EXPECT_EQ(rig.panel->bar()->maximum(), 100);
  rig.panel->SetTitle("walk.avi");
  EXPECT_EQ(rig.panel->windowTitle(), "walk.avi");
}

TEST(MovieControlPanel, PollsThePlayerByItself) {
  PanelRig rig;
  // No TimerTick here: the status fills only if the panel's own timer polls the hooks.
  WaitUntil([&] { return !rig.Status().empty(); });
  EXPECT_EQ(rig.Status(), "26/251 - 25fps ");
}

TEST(MovieControlPanel, TimerShowsTheCounterAndThePlayState) {
  PanelRig rig;
  rig.panel->MovieLoaded();
  rig.panel->TimerTick();
  EXPECT_EQ(rig.Status(), "26/251 - 25fps ");
  EXPECT_EQ(rig.Button("3014")->text(), "Pause");
  // 1000 ms / 40 ms per step = 25.
  EXPECT_EQ(rig.panel->bar()->value(), 25);

  // The play state still shows when the position cannot be had; the counter waits.
  rig.state.paused = true;
  // With no position, the tick still updates the button to "Play" but keeps the last counter text.
  rig.state.position_s.reset();
  rig.panel->TimerTick();
  EXPECT_EQ(rig.Button("3014")->text(), "Play");
  EXPECT_EQ(rig.Status(), "26/251 - 25fps ");

  // Without a movie the timer leaves everything be.
  rig.state = MoviePanelState{};
  // Sets the still-image text, which the following tick must not overwrite since has_movie is
  // false.
  rig.panel->ShowStillImage();
  rig.panel->TimerTick();
  EXPECT_EQ(rig.Status(), "Displaying still image");
  EXPECT_EQ(rig.Button("3014")->text(), "Play");
}

struct BarCase {
  const char* name;
  QAbstractSlider::SliderAction action;
  int seek_ms;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const BarCase& c, std::ostream* out) {
  *out << c.name;
}

class PanelSeekBar : public testing::TestWithParam<BarCase> {};

// At 1000 ms of 10000: a line is one 40 ms frame, a page a tenth of the movie (999 ms).
TEST_P(PanelSeekBar, SeeksAndGivesTheFocusBack) {
  const BarCase& c = GetParam();
  PanelRig rig;
  rig.panel->MovieLoaded();
  // The tick puts the bar at 25 (1000 ms) so every action starts from the same place.
  rig.panel->TimerTick();
  rig.panel->bar()->triggerAction(c.action);
  EXPECT_EQ(rig.seeks, std::vector<int>{c.seek_ms});
  EXPECT_EQ(rig.focus_calls, 1);
  // Integer division, e.g. 1999 / 40 = 49 and 9999 / 40 = 249.
  EXPECT_EQ(rig.panel->bar()->value(), c.seek_ms / 40);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelSeekBar,
    testing::Values(BarCase{"LineLeft", QAbstractSlider::SliderSingleStepSub, 960},
                    BarCase{"LineRight", QAbstractSlider::SliderSingleStepAdd, 1040},
                    BarCase{"PageLeft", QAbstractSlider::SliderPageStepSub, 1},
                    BarCase{"PageRight", QAbstractSlider::SliderPageStepAdd, 1999},
                    BarCase{"Top", QAbstractSlider::SliderToMinimum, 0},
                    BarCase{"Bottom", QAbstractSlider::SliderToMaximum, 9999}),
    [](const testing::TestParamInfo<BarCase>& info) { return info.param.name; });

TEST(MovieControlPanel, DraggingSeeksAndPageStepsMayLeaveTheRange) {
  PanelRig rig;
  rig.panel->MovieLoaded();
  // 100 steps × 40 ms = 4000 ms; no tick is needed, so the drag alone seeks.
  rig.panel->bar()->setSliderPosition(100);  // as a drag does
  EXPECT_EQ(rig.seeks, std::vector<int>{4000});

  rig.state.position_s = 9.5;
  rig.panel->TimerTick();
  rig.seeks.clear();
  rig.panel->bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // 9500 + 999 = 10499, past the 10000 ms duration, is sent as it is, while the bar clamps to its
  // maximum.
  EXPECT_EQ(rig.seeks, std::vector<int>{10499});
  EXPECT_EQ(rig.panel->bar()->value(), rig.panel->bar()->maximum());
}

TEST(MovieControlPanel, StartAndEndSeek) {
  PanelRig rig;
  rig.Button("3011")->click();
  rig.Button("3012")->click();
  // End seeks to 9999, one millisecond short of the duration; each button also hands focus back.
  EXPECT_EQ(rig.seeks, (std::vector<int>{0, 9999}));
  EXPECT_EQ(rig.focus_calls, 2);
}

TEST(MovieControlPanel, ButtonsWorkTheMainWindow) {
  PanelRig rig;
  const std::pair<const char*, CommandId> buttons[] = {
      {"1210", CommandId::kNext},
      {"1211", CommandId::kPrevious},
      {"4061", CommandId::kCycleWidth},
      {"1520", CommandId::kSwap},
      {"1209", CommandId::kFullScreenBySelection},
      {"1104", CommandId::kHelpKey},
  };
  std::vector<CommandId> expected;
  // Clicks in table order, so the forwarded commands must come out in that same order.
  for (const auto& [id, command] : buttons) {
    rig.Button(id)->click();
    expected.push_back(command);
  }
  EXPECT_EQ(rig.forwarded, expected);

  rig.Button("3014")->click();
  EXPECT_EQ(rig.toggles, 1);

  // Shown first, so that hiding it through the close button can be observed.
  rig.panel->show();
  rig.Button("1510")->click();
  EXPECT_FALSE(rig.panel->isVisible());
  EXPECT_EQ(rig.closed, 1);
}

TEST(MovieControlPanel, DroppedFilesGoToTheMainWindow) {
  std::vector<std::string> dropped;
  MoviePanelHooks hooks;
  // Only the drop hook is set here; the other hooks stay empty.
  hooks.dropped = [&](const std::vector<std::string>& files) { dropped = files; };
  MovieControlPanel panel(std::move(hooks), nullptr);
  QMimeData data;
  // The https URL is not a local file, so only the first path is expected to reach the hook.
  data.setUrls({QUrl::fromLocalFile("/movies/walk.avi"), QUrl("https://example.com/x.avi")});
  // Qt delivers a drop to the widget that took the drag's entry.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&panel, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&panel, &drop);
  EXPECT_EQ(dropped, std::vector<std::string>{"/movies/walk.avi"});
}

TEST(MovieControlPanel, FrameCopyPutsPictureAndNameOnTheClipboard) {
  PanelRig rig;
  // The composition holds the frame for the first two tries.
  int tries = 0;
  // Empty for two calls, so CopyFrame has to retry until the third call yields a 3×2 picture.
  rig.frame = [&tries] {
    if (++tries < 3) return Image();
    // For example, pixel (1,1) is 0x102030 × 2 + 1 = 0x204061.
    return test::MakeImage(3, 2, [](int x, int y) { return uint32_t(0x102030 * (x + 1) + y); });
  };
  rig.panel->CopyFrame();
  EXPECT_EQ(tries, 3);

  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "walk_26.jpg");
  const QImage picture = qvariant_cast<QImage>(data->imageData());
  ASSERT_EQ(picture.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(picture.pixel(x, y) & 0xFFFFFF, 0x102030u * (x + 1) + y) << x << "," << y;
  EXPECT_EQ(rig.titles, std::vector<std::string>{"Copy to Clipboard(walk - 26)"});

  rig.panel->TimerTick();
  // The copy note is appended after the counter until something clears it.
  EXPECT_EQ(rig.Status(), "26/251 - 25fps Copy to Clipboard(walk - 26)");
  // The toggle hook only counts the click and rig.state.paused stays false, so it is the click
  // itself that clears the note.
  rig.Button("3014")->click();  // pausing drops the note
  rig.panel->TimerTick();
  EXPECT_EQ(rig.Status(), "26/251 - 25fps ");
}

TEST(MovieControlPanel, FrameCopyWithoutMovieOrFrame) {
  PanelRig rig;
  // A marker that shows whether the failed copies below wrote to the clipboard.
  QGuiApplication::clipboard()->setText("before");
  rig.state = MoviePanelState{};
  rig.panel->CopyFrame();
  EXPECT_EQ(rig.Status(), "Still images cannot be captured.");
  EXPECT_EQ(rig.titles, std::vector<std::string>{"Still images cannot be captured."});

  // A frame that never comes free: after half a second the copy gives up without a word.
  rig.state = Playing();
  rig.titles.clear();
  // The default frame source always returns an empty Image, so every try fails until the copy
  // gives up.
  rig.panel->CopyFrame();
  EXPECT_TRUE(rig.titles.empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

}  // namespace
}  // namespace tavora
