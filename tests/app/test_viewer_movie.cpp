// The real window playing a movie: the clicks and keys work it, the paused frame on screen is
// what batch rendering draws for that time, and Ctrl+C puts the frame on the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <string>

#include "app/viewer.h"
#include "movie_fixtures/movie_fixtures.h"
#include "test_support.h"
#include "wait_until.h"

namespace tavora {
namespace {

namespace fx = fixtures;

using test::WaitUntil;

TEST(Viewer, AMoviePlaysPausesOnAClickAndItsPausedFrameIsWhatRenderDraws) {
  if (!fx::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed to make the movie";
  fx::TempFolder folder;
  const std::string movie = folder.File("walk.mp4");
  ASSERT_TRUE(fx::MakeSideBySideMp4(movie, fx::MovieRecipe{}));

  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, folder.File("config"));
  viewer->prefs.movie_repeat = 1;  // the movie must still play when the test looks at it
  viewer->window->view()->setFixedSize(320, 240);
  viewer->window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer->window.get()));
  viewer->window->activateWindow();
  // Without a window manager activation may not be reported; shortcuts reach the window anyway.
  (void)QTest::qWaitForWindowActive(viewer->window.get());
  viewer->nav->current_file = movie;
  ASSERT_TRUE(viewer->hub->Dispatch(CommandId::kOpenStereoFile));
  ASSERT_EQ(viewer->view.movie_shown, 1);
  ASSERT_TRUE(viewer->movie->is_open());
  ASSERT_TRUE(WaitUntil([&] { return viewer->movie_frames.published() >= 3; }));

  QTest::mouseClick(viewer->window->view(), Qt::LeftButton);
  EXPECT_EQ(viewer->movie->session().state(), PlayState::kPaused);
  QTest::mouseClick(viewer->window->view(), Qt::RightButton);  // again from the start
  EXPECT_EQ(viewer->movie->session().state(), PlayState::kRunning);
  QTest::keyClick(viewer->window.get(), Qt::Key_F2);
  EXPECT_EQ(viewer->movie->session().state(), PlayState::kPaused);

  // The panel's seek: 1.2 s into the movie, shown paused.
  viewer->movie->session().position_ms = 1200;
  viewer->movie->session().SeekTo();
  viewer->movie->pipeline()->WaitSettled(5000);
  QImage shown;
  const std::string out = folder.File("render.png");
  ASSERT_EQ(test::RunQuiet(std::string(TAVORA_EXE) + " --render '" + out +
                           "' --at 1.2 --window 320x240 '" + movie + "'"),
            0);
  const QImage rendered = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
  int different = -1;
  WaitUntil([&] {
    shown = viewer->window->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != rendered.size()) return false;
    different = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        different += (shown.pixel(x, y) & 0xFFFFFF) != (rendered.pixel(x, y) & 0xFFFFFF);
    return different == 0;
  });
  EXPECT_EQ(different, 0);

  // Ctrl+C: the frame and the name it is meant to be saved under, together.
  QTest::keyClick(viewer->window.get(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text().toStdString(), "walk_31.jpg");
  EXPECT_TRUE(copied->hasImage());
  EXPECT_EQ(viewer->window->windowTitle().toStdString(), "Copy to Clipboard(walk - 31)");

  viewer->window->close();
}

}  // namespace
}  // namespace tavora
