// The real window, driven by its shortcuts: what it shows must be what batch rendering draws for
// the same picture, method and size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/open_dialog.h"
#include "app/viewer.h"
#include "jpeg_encode.h"
#include "test_support.h"

namespace tavora {
namespace {

// Qt's own QTRY_ macros return quietly on failure, which GoogleTest would not see: wait here and
// let the caller's EXPECT judge.
template <typename Done>
void WaitUntil(Done done) {
  for (int waited = 0; !done() && waited < 5000; waited += 20) QTest::qWait(20);
}

TEST(Viewer, ShortcutSwitchesMethodAndWindowShowsWhatRenderDraws) {
  test::TempDir dir;
  Image sbs = test::MakeImage(400, 200, [](int x, int y) {
    return x < 200 ? uint32_t(0xC00000 | (y << 8) | x)
                   : uint32_t(0x0000C0 | ((x - 200) << 16) | (y << 8));
  });
  dir.Write("pair.bmp", test::EncodeBmp24(sbs));

  StartupPlan plan;
  std::unique_ptr<Viewer> viewer = CreateViewer(plan, dir.File("config"));
  viewer->window->view()->setFixedSize(320, 240);
  viewer->window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window.get()));
  viewer->window->activateWindow();
  // Without a window manager activation may not be reported; shortcuts reach the window anyway.
  (void)QTest::qWaitForWindowActive(viewer->window.get());
  viewer->nav->current_file = dir.File("pair.bmp");
  ASSERT_TRUE(viewer->hub->Dispatch(CommandId::kOpenStereoFile));
  WaitUntil([&] { return !viewer->nav->loading(); });  // prepared off the window's thread
  EXPECT_EQ(viewer->picture.left_name, dir.File("pair.bmp"));

  QTest::keyClick(viewer->window.get(), Qt::Key_F7, Qt::ControlModifier);  // colour anaglyph
  EXPECT_EQ(viewer->view.stereo_type, 13);
  QTest::keyClick(viewer->window.get(), Qt::Key_F6);  // gray anaglyph red/cyan
  ASSERT_EQ(viewer->view.stereo_type, 9);

  const QImage shown =
      viewer->window->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), 320);
  ASSERT_EQ(shown.height(), 240);

  const QSize screen = QGuiApplication::primaryScreen()->size();
  const std::string out = dir.File("render.png");
  ASSERT_EQ(
      test::RunQuiet(std::string(TAVORA_EXE) + " --render '" + out +
                     "' --method 9 --window 320x240 --screen " + std::to_string(screen.width()) +
                     "x" + std::to_string(screen.height()) + " '" + dir.File("pair.bmp") + "'"),
      0);
  const QImage rendered = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(rendered.size(), shown.size());
  int different = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      different += (shown.pixel(x, y) & 0xFFFFFF) != (rendered.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(different, 0);
  viewer->window->close();
}

TEST(Viewer, FullScreenCoversTheChosenMonitorAndComesBack) {
  test::TempDir dir;
  StartupPlan plan;
  std::unique_ptr<Viewer> viewer = CreateViewer(plan, dir.File("config"));
  viewer->window->resize(400, 300);
  viewer->window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window.get()));
  const QRect framed = viewer->window->geometry();

  viewer->view.stereo_type = 22;  // the 3D output's method keeps the window as it is
  viewer->hub->Dispatch(CommandId::kFullScreenBySelection);
  EXPECT_EQ(viewer->view.full_screen, 0);
  viewer->view.stereo_type = 0;

  viewer->hub->Dispatch(
      CommandId::kFullScreenBySelection);  // nothing chosen yet: the primary monitor
  ASSERT_EQ(viewer->view.full_screen, 1);
  EXPECT_EQ(viewer->monitor_selection[0], 1);
  EXPECT_FALSE(viewer->window->menuBar()->isVisible());
  EXPECT_EQ(viewer->view.control_panel_shown, 0);  // the window's own monitor is covered
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  WaitUntil([&] { return viewer->window->geometry() == primary; });
  EXPECT_EQ(viewer->window->geometry(), primary);

  viewer->hub->Dispatch(CommandId::kFullScreenBySelection);
  EXPECT_EQ(viewer->view.full_screen, 0);
  EXPECT_TRUE(viewer->window->menuBar()->isVisible());
  WaitUntil([&] { return viewer->window->geometry().size() == framed.size(); });
  EXPECT_EQ(viewer->window->geometry().size(), framed.size());

  viewer->Closing();  // the selection is kept for the next start
  EXPECT_EQ(ReadMonitorSelection(viewer->store)[0], 1);
  viewer->window->close();
}

TEST(Viewer, TheContextMenuKeyOffersTheStereoMethodsInFullScreen) {
  test::TempDir dir;
  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, dir.File("config"));
  viewer->window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window.get()));
  viewer->hub->Dispatch(CommandId::kFullScreenOwnMonitor);
  ASSERT_FALSE(viewer->window->menuBar()->isVisible());
  viewer->window->activateWindow();
  // Without a window manager activation may not be reported; the key reaches the window anyway.
  (void)QTest::qWaitForWindowActive(viewer->window.get());
  QTest::keyClick(viewer->window->view(), Qt::Key_Menu);
  QMenu* methods = viewer->window->stereo_menu();
  WaitUntil([&] { return methods->isVisible(); });
  EXPECT_TRUE(methods->isVisible());
  methods->close();
  viewer->window->close();
}

TEST(Viewer, EveryCommandOfAnotherPartHasItsHandler) {
  // A feature the program lacks answers through its stand-in (no movie player, no stereo
  // display, no 360 viewer), never by a command that silently does nothing.
  test::TempDir dir;
  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, dir.File("config"));
  for (int id = 1000; id <= 5009; ++id) {
    const auto command = static_cast<CommandId>(id);
    if (CommandHub::DelegateOf(command).empty()) continue;
    EXPECT_TRUE(viewer->hub->IsConnected(command)) << id << " " << CommandHub::DelegateOf(command);
  }
}

TEST(Viewer, TheShellKnowsWhileABoxWaitsForTheUser) {
  test::TempDir dir;
  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, dir.File("config"));
  EXPECT_FALSE(viewer->shell.ModalShown());
  bool shown_meanwhile = false;
  QTimer::singleShot(0, [&] {
    shown_meanwhile = viewer->shell.ModalShown();
    QApplication::activeModalWidget()->close();
  });
  viewer->shell.MessageBox("text", "caption", MessageIcon::kWarning);
  EXPECT_TRUE(shown_meanwhile);
  EXPECT_FALSE(viewer->shell.ModalShown());
}

// The most scans a file may have, each a pass over 23 megapixels' coefficients: seconds of
// decoding from a file of a few hundred kilobytes.
std::vector<uint8_t> SlowJpeg() {
  test::JpegOptions options;
  options.quality = 90;
  options.progressive = true;
  options.luma_h = options.luma_v = 1;
  options.scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int c = 0; c < 3; ++c) {
    for (int k = 1; k < 64; ++k) {
      // Coefficients refined bit by bit until the script has all but one scan it may have.
      const int first_bit = k <= 40 ? 2 : 1;
      options.scans.push_back({1, {c, 0, 0, 0}, k, k, 0, first_bit});
      for (int bit = first_bit; bit > 0; --bit)
        options.scans.push_back({1, {c, 0, 0, 0}, k, k, bit, bit - 1});
    }
  }
  return test::EncodeJpeg(4800, 4800, options, [](int x, int y) {
    return uint32_t((x / 19) & 0xFF) << 16 | uint32_t((y / 19) & 0xFF) << 8 | 0x40;
  });
}

// A picture that takes seconds to decode does not hold up the window: it answers keys while the
// picture loads, and a step meanwhile shows the next picture instead.
TEST(Viewer, AnswersKeysWhileASlowPictureLoads) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  test::TempDir dir;
  dir.Write("slow.jpg", SlowJpeg());
  dir.Write("quick.bmp", test::EncodeBmp24(test::MakeImage(
                             64, 32, [](int x, int) { return x < 32 ? 0xFF0000u : 0x0000FFu; })));
  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, dir.File("config"));
  viewer->window->resize(320, 240);
  viewer->window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window.get()));
  viewer->window->activateWindow();
  (void)QTest::qWaitForWindowActive(viewer->window.get());

  QElapsedTimer clock;
  clock.start();
  viewer->nav->current_file = dir.File("slow.jpg");
  viewer->hub->Dispatch(CommandId::kOpenStereoFile);
  EXPECT_LT(clock.elapsed(), 100) << "the open returns before the picture is decoded";
  ASSERT_TRUE(viewer->nav->loading());

  // A key through the event loop, as the user's would come.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int method;
  } keys[] = {{Qt::Key_F6, Qt::NoModifier, 9}, {Qt::Key_F7, Qt::ControlModifier, 13}};
  for (const auto& [key, modifiers, method] : keys) {
    clock.restart();
    QTimer::singleShot(0, viewer->window.get(), [&, key = key, modifiers = modifiers] {
      QTest::keyClick(viewer->window.get(), key, modifiers);
    });
    WaitUntil([&] { return viewer->view.stereo_type == method; });
    EXPECT_EQ(viewer->view.stereo_type, method);
    EXPECT_LT(clock.elapsed(), 100) << "key " << key << " answered while the picture loads";
    EXPECT_TRUE(viewer->nav->loading());
  }

  // Space steps on (wrapping to quick.bmp); the slow picture is given up and never shown.
  QTest::keyClick(viewer->window.get(), Qt::Key_Space);
  WaitUntil([&] { return !viewer->nav->loading(); });
  EXPECT_EQ(viewer->picture.left_name, dir.File("quick.bmp"));
  QTest::qWait(200);
  EXPECT_EQ(viewer->picture.left_name, dir.File("quick.bmp"));
  EXPECT_EQ(viewer->nav->left_file, dir.File("quick.bmp"));

  // Left to finish, the slow picture is shown as it would be at once.
  QTest::keyClick(viewer->window.get(), Qt::Key_Space);
  WaitUntil([&] { return !viewer->nav->loading(); });
  EXPECT_EQ(viewer->picture.left_name, dir.File("slow.jpg"));
  EXPECT_TRUE(viewer->images.current.left);
  viewer->window->close();
}

TEST(Viewer, TheTitleAlwaysNamesTheProgramOrThePicture) {
  test::TempDir dir;
  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, dir.File("config"));
  viewer->hub->SetTitle("");
  EXPECT_EQ(viewer->window->windowTitle(), "Tavora");
  viewer->hub->SetTitle("(a.jps) 1/1  ");
  EXPECT_EQ(viewer->window->windowTitle(), "(a.jps) 1/1  ");
}

TEST(Viewer, TheOpenDialogStartsOnTheFilterChosenLast) {
  for (OpenFilter last :
       {OpenFilter::kStereo, OpenFilter::kImages, OpenFilter::kVideos, OpenFilter::kAll}) {
    const auto dialog = MakeOpenDialog(nullptr, OpenDialogKind::kStereoFile, "Open", "/", last);
    EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().value(int(last) - 1))
        << int(last);
  }
}

}  // namespace
}  // namespace tavora
