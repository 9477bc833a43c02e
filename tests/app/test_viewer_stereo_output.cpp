// The shutter-glasses output in the real program, through the side-by-side back end on a real X
// server (Mesa offers no quad-buffered stereo there, which the quad-buffer back end must say).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/viewer.h"
#include "movie_fixtures/movie_fixtures.h"
#include "output3d/stereo_surface.h"
#include "test_support.h"
#include "wait_until.h"

namespace tavora {
namespace {

using test::WaitUntil;

int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

bool Reddish(QRgb pixel) {
  return qRed(pixel) > 2 * qBlue(pixel);
}
bool Bluish(QRgb pixel) {
  return qBlue(pixel) > 2 * qRed(pixel);
}
QRgb Middle(const QImage& image) {
  return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// Pixels of `eye` (X bytes aside) that differ from one half of the stereo surface.
int DiffersFromHalf(const QImage& eye, const Surface& surface, int half) {
  const int w = surface.width() / 2, h = surface.height() - 1;
  if (eye.width() != w || eye.height() != h) return -1;
  int different = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      different += (eye.pixel(x, y) & 0xFFFFFF) != surface.At(half * w + x, y);
  return different;
}

class StereoOutputWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    setenv(kStereoOutputVariable, "side-by-side", 1);
  }
  void TearDown() override {
    if (viewer) viewer->window->close();
    unsetenv(kStereoOutputVariable);
  }
  // A window on a folder of three side-by-side pictures, the first one shown.
  void OpenPictures() {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
      const Image sbs = test::MakeImage(320, 120, [](int x, int y) -> uint32_t {
        return x < 160 ? 0xC00000u | uint32_t((x * 7 + y) & 0x3F) << 8
                       : 0x0000C0u | uint32_t((x + y * 5) & 0x3F) << 8;
      });
      dir.Write(name, test::EncodeBmp24(sbs));
    }
    Start();
    viewer->nav->current_file = dir.File("a.bmp");
    ASSERT_TRUE(viewer->hub->Dispatch(CommandId::kOpenStereoFile));
    ASSERT_TRUE(WaitUntil([&] { return !viewer->nav->loading(); }));  // prepared off the window
  }
  void Start() {
    viewer = CreateViewer(StartupPlan{}, dir.File("config"));
    viewer->window->resize(400, 300);
    viewer->window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window.get()));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(viewer->stereo_driver->window(), key, modifiers);
  }

  test::TempDir dir;
  std::unique_ptr<Viewer> viewer;
};

TEST_F(StereoOutputWindow, ShowsEachEyeInItsHalfAndItsKeysWorkTheMainWindow) {
  OpenPictures();
  viewer->hub->Dispatch(CommandId::kStereo3DVision);
  ASSERT_TRUE(viewer->stereo_output->is_open());
  GlStereoDriver& driver = *viewer->stereo_driver;
  const Surface& surface = viewer->stereo_output->stereo_surface();
  ASSERT_TRUE(WaitUntil([&] { return surface.valid() && Reddish(Middle(driver.ReadEye(0))); }));

  // The surface and what each eye's buffer received, byte for byte.
  const DisplayMode mode = viewer->stereo_output->display_mode();
  EXPECT_EQ(surface.width(), 2 * mode.width);
  EXPECT_EQ(surface.height(), mode.height + 1);
  EXPECT_EQ(ReadStereoHeader(surface), (StereoImageHeader{0x4433564E, uint32_t(2 * mode.width),
                                                          uint32_t(mode.height), 32, 2}));
  EXPECT_EQ(DiffersFromHalf(driver.ReadEye(0), surface, 0), 0);
  EXPECT_EQ(DiffersFromHalf(driver.ReadEye(1), surface, 1), 0);
  EXPECT_TRUE(Reddish(Middle(driver.ReadEye(0))));
  EXPECT_TRUE(Bluish(Middle(driver.ReadEye(1))));

  // The output's own keys: swap, then zoom to 100 percent.
  Key(Qt::Key_X);
  EXPECT_TRUE(WaitUntil([&] { return Bluish(Middle(driver.ReadEye(0))); }));
  EXPECT_TRUE(Reddish(Middle(driver.ReadEye(1))));
  Key(Qt::Key_J);
  EXPECT_EQ(viewer->view.zoom, 100);

  // The main window's keys arrive as its commands.
  Key(Qt::Key_Space);
  EXPECT_TRUE(WaitUntil([&] { return viewer->nav->index() == 1; }));
  Key(Qt::Key_Backspace);
  EXPECT_TRUE(WaitUntil([&] { return viewer->nav->index() == 0; }));
  Key(Qt::Key_3, Qt::KeypadModifier);
  Key(Qt::Key_Return);  // picture 3 by number
  EXPECT_TRUE(WaitUntil([&] { return viewer->nav->index() == 2; }));
  Key(Qt::Key_Right);
  EXPECT_TRUE(WaitUntil([&] { return viewer->view.floating_offset == 1; }));
  Key(Qt::Key_Home);
  EXPECT_TRUE(WaitUntil([&] { return viewer->view.floating_offset == 0; }));
  const int comment = viewer->view.comment_on;
  Key(Qt::Key_T);
  EXPECT_TRUE(WaitUntil([&] { return viewer->view.comment_on != comment; }));
  Key(Qt::Key_A);
  EXPECT_TRUE(WaitUntil([&] { return viewer->view.slide_show_on == 1; }));
  Key(Qt::Key_A);
  EXPECT_TRUE(WaitUntil([&] { return viewer->view.slide_show_on == 0; }));
  EXPECT_TRUE(viewer->stereo_output->is_open());

  // Esc: the window goes and takes every OpenGL object with it.
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !viewer->stereo_output->is_open(); }));
  EXPECT_EQ(driver.live_gl_objects(), 0);
  EXPECT_FALSE(driver.has_device());
  EXPECT_EQ(viewer->view.stereo_vision_active, 0);
  EXPECT_TRUE(WaitUntil([&] { return driver.window() == nullptr; }));
  // The method stays; the main window shows one eye until the output is asked for again.
  EXPECT_EQ(viewer->view.stereo_type, 22);
}

TEST_F(StereoOutputWindow, TheFullScreenSwitchClosesTheOutputAndLeavesTheWindowAsItIs) {
  OpenPictures();
  viewer->hub->Dispatch(CommandId::kStereo3DVision);
  ASSERT_TRUE(viewer->stereo_output->is_open());
  viewer->hub->Dispatch(CommandId::kFullScreenOwnMonitor);
  EXPECT_TRUE(WaitUntil([&] { return !viewer->stereo_output->is_open(); }));
  EXPECT_EQ(viewer->view.full_screen, 0);
  // The OpenGL library keeps its own workers for the display once it has been used; a run of the
  // output leaves no thread of its own behind.
  QTest::qWait(100);
  const int threads = ThreadCount();
  // Opening a picture in the method starts the output again; another method closes it.
  viewer->nav->current_file = dir.File("b.bmp");
  viewer->hub->Dispatch(CommandId::kOpenStereoFile);
  EXPECT_TRUE(WaitUntil([&] { return viewer->stereo_output->is_open(); }));
  viewer->hub->Dispatch(StereoMethodCommand(15));
  EXPECT_TRUE(WaitUntil([&] { return !viewer->stereo_output->is_open(); }));
  EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= threads; }))
      << ThreadCount() << " threads, " << threads << " after the first run";
}

TEST_F(StereoOutputWindow, WithoutAStereoFormatTheQuadBufferBackEndSaysSoAndTheWindowShowsOneEye) {
  setenv(kStereoOutputVariable, "quad-buffer", 1);
  OpenPictures();
  std::string text, caption;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text().toStdString();
      caption = box->windowTitle().toStdString();
      box->close();
    }
  });
  closer.start(20);
  viewer->hub->Dispatch(CommandId::kStereo3DVision);
  closer.stop();
  EXPECT_EQ(text, "Stereo is not available\nMake sure the stereo driver is installed correctly");
  EXPECT_EQ(caption, "Stereo not available");
  EXPECT_FALSE(viewer->stereo_output->is_open());
  EXPECT_EQ(viewer->view.stereo_vision_active, 0);
  EXPECT_EQ(viewer->stereo_driver->live_gl_objects(), 0);
  // One eye fills the window: the left view, red, in the middle.
  QImage shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = viewer->window->view()->grab().toImage();
    return Reddish(Middle(shown));
  }));
}

TEST_F(StereoOutputWindow, AMoviePlaysIntoTheOutputAndItsKeysAndClicksWorkIt) {
  if (!fixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed to make the movie";
  const std::string movie = dir.File("walk.mp4");
  fixtures::MovieRecipe recipe;
  recipe.frames = 100;
  ASSERT_TRUE(fixtures::MakeSideBySideMp4(movie, recipe));
  Start();
  viewer->prefs.movie_repeat = 1;
  viewer->nav->current_file = movie;
  ASSERT_TRUE(viewer->hub->Dispatch(CommandId::kOpenStereoFile));
  ASSERT_EQ(viewer->view.movie_shown, 1);
  viewer->hub->Dispatch(CommandId::kStereo3DVision);
  ASSERT_TRUE(viewer->stereo_output->is_open());
  GlStereoDriver& driver = *viewer->stereo_driver;
  ASSERT_TRUE(WaitUntil(
      [&] { return Reddish(Middle(driver.ReadEye(0))) && Bluish(Middle(driver.ReadEye(1))); }));

  Key(Qt::Key_F2);
  EXPECT_TRUE(WaitUntil([&] { return viewer->movie->session().state() == PlayState::kPaused; }));
  // Frames already under way land first: the paused frame is the one that stays.
  QImage left, right;
  ASSERT_TRUE(WaitUntil([&] {
    left = driver.ReadEye(0);
    right = driver.ReadEye(1);
    QTest::qWait(200);
    return driver.ReadEye(0) == left && driver.ReadEye(1) == right;
  }));
  // Swapped, the paused frame is composed again with the eyes exchanged.
  Key(Qt::Key_X);
  EXPECT_TRUE(WaitUntil([&] { return driver.ReadEye(0) == right && driver.ReadEye(1) == left; }));
  // A left click resumes; F3 starts again from the first frame.
  QTest::mouseClick(driver.window(), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return viewer->movie->session().state() == PlayState::kRunning; }));
  Key(Qt::Key_F3);
  EXPECT_TRUE(WaitUntil([&] { return viewer->movie->session().state() == PlayState::kPaused; }));

  // The movie goes on in the main window once the output closes.
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !viewer->stereo_output->is_open(); }));
  EXPECT_TRUE(viewer->movie->is_open());
  EXPECT_EQ(driver.live_gl_objects(), 0);
}

}  // namespace
}  // namespace tavora
