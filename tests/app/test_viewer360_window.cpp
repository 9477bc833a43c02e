// The 360 viewer's page in our web view on a real X server: the exported page draws the picture
// on the sphere, its buttons change what is drawn, its keys step and close, and a movie plays.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <string>

#include "jpeg_encode.h"
#include "platform/settings.h"
#include "test_support.h"
#include "viewer360/qt/hosted_viewer360.h"
#include "viewer360/qt/viewer360_dialog.h"
#include "wait_until.h"

namespace tavora {
namespace {

using test::WaitUntil;

struct Mean {
  double red = 0, green = 0, blue = 0;
};

// The mean colour of a part of the image (fractions of its width and height).
Mean MeanOf(const QImage& image, double x0, double x1, double y0, double y1) {
  Mean m;
  int n = 0;
  for (int y = int(y0 * image.height()); y < int(y1 * image.height()); y += 4)
    for (int x = int(x0 * image.width()); x < int(x1 * image.width()); x += 4) {
      const QRgb p = image.pixel(x, y);
      m.red += qRed(p), m.green += qGreen(p), m.blue += qBlue(p);
      ++n;
    }
  if (n > 0) m.red /= n, m.green /= n, m.blue /= n;
  return m;
}
bool Reddish(const Mean& m) {
  return m.red > 60 && m.red > 2 * m.blue;
}
bool Bluish(const Mean& m) {
  return m.blue > 60 && m.blue > 2 * m.red;
}

class Viewer360WebView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    Viewer360Window window;
    window.post_command = [this](CommandId id) { posted.push_back(id); };
    window.full_screen = [] { return true; };
    viewer = std::make_unique<HostedViewer360>(std::move(window), store, shell);
  }
  void TearDown() override {
    viewer.reset();
    // The web engine finishes closing the page on the event loop; left to the process's end, its
    // shutdown can wait for it forever.
    QTest::qWait(200);
    unsetenv("XDG_RUNTIME_DIR");
  }

  // The page's own account of itself.
  QJsonObject Status() {
    QJsonObject status;
    bool answered = false;
    viewer->dialog()->view()->page()->runJavaScript(
        "typeof img1 === 'undefined' ? '{}' : JSON.stringify(img1.status())",
        [&](const QVariant& v) {
          status = QJsonDocument::fromJson(v.toString().toUtf8()).object();
          answered = true;
        });
    WaitUntil([&] { return answered; }, 5000);
    return status;
  }
  void Click(const char* id) {
    viewer->dialog()->view()->page()->runJavaScript(
        QString("document.getElementById('%1').click()").arg(id));
  }
  // Waits for a few more frames to be drawn, then grabs the view.
  QImage FramesOn() {
    const int frames = Status()["frames"].toInt();
    EXPECT_TRUE(WaitUntil([&] { return Status()["frames"].toInt() > frames + 2; }, 10000));
    return viewer->dialog()->view()->grab().toImage();
  }

  test::TempDir dir;
  MemorySettingsStore store;
  test::RecordingShell shell;
  std::vector<CommandId> posted;
  std::unique_ptr<HostedViewer360> viewer;
};

TEST_F(Viewer360WebView, DrawsThePictureAndItsButtonsChangeWhatIsDrawn) {
  // Upper half the left view, red; lower half the right view, blue; both with a little texture.
  const std::vector<uint8_t> jpeg = test::EncodeJpeg(1024, 1024, {}, [](int x, int y) {
    const uint32_t grain = uint32_t((x * 7 + y * 13) % 40);
    return y < 512 ? ((180 + grain) << 16) | (30 << 8) | 30u
                   : (30u << 16) | (30 << 8) | (180 + grain);
  });
  dir.Write("pano.jpg", jpeg);
  viewer->Show(dir.File("pano.jpg"), 8, 0);  // Single: the left view alone
  ASSERT_NE(viewer->dialog(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Status()["loaded"].toBool(); }, 30000))
      << QJsonDocument(Status()).toJson().toStdString();
  EXPECT_EQ(Status()["type"].toInt(), 0);
  EXPECT_EQ(Status()["kind"].toString(), "p");
  const QImage left = FramesOn();
  EXPECT_TRUE(Reddish(MeanOf(left, 0.3, 0.7, 0.3, 0.7)));

  Click("button3");  // L/R: the right view
  EXPECT_TRUE(WaitUntil([&] { return Status()["swap"].toInt() == 1; }));
  EXPECT_TRUE(Bluish(MeanOf(FramesOn(), 0.3, 0.7, 0.3, 0.7)));

  Click("button0");  // Stereo: side by side, the (swapped) right view on the left
  EXPECT_TRUE(WaitUntil([&] { return Status()["type"].toInt() == 1; }));
  const QImage sbs = FramesOn();
  EXPECT_TRUE(Bluish(MeanOf(sbs, 0.1, 0.4, 0.3, 0.7)));
  EXPECT_TRUE(Reddish(MeanOf(sbs, 0.6, 0.9, 0.3, 0.7)));

  Click("button0");  // Dubois: red and cyan mixed from both, unlike either view
  EXPECT_TRUE(WaitUntil([&] { return Status()["type"].toInt() == 2; }));
  const Mean dubois = MeanOf(FramesOn(), 0.3, 0.7, 0.3, 0.7);
  EXPECT_FALSE(Reddish(dubois) && dubois.blue < 10);
  EXPECT_NE(int(dubois.red), int(MeanOf(left, 0.3, 0.7, 0.3, 0.7).red));

  // Space steps on: the viewer closes and the window shows the next file.
  QTest::keyClick(viewer->dialog()->view()->focusProxy(), Qt::Key_Space);
  EXPECT_TRUE(WaitUntil([&] { return !viewer->dialog()->isVisible(); }));
  EXPECT_EQ(posted, std::vector<CommandId>{CommandId::kNext});
  EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(Viewer360WebView, AMoviePlays) {
  const std::string movie = dir.File("pano.webm");
  const std::string command =
      "ffmpeg -loglevel error -f lavfi -i testsrc=size=512x512:rate=25 -t 6 -c:v libvpx -b:v 1M '" +
      movie + "'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "ffmpeg cannot make a WebM movie";
  viewer->Show(movie, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return Status()["loaded"].toBool(); }, 30000))
      << QJsonDocument(Status()).toJson().toStdString();
  EXPECT_EQ(Status()["kind"].toString(), "m");
  if (!Status()["playing"].toBool()) Click("button4");
  ASSERT_TRUE(WaitUntil([&] { return Status()["playing"].toBool(); }));
  const double start = Status()["videoTime"].toDouble();
  const QImage before = FramesOn();
  EXPECT_TRUE(WaitUntil([&] { return Status()["videoTime"].toDouble() > start + 1.0; }, 15000));
  EXPECT_NE(before, FramesOn());
  // Esc closes the viewer; full screen was not its doing, so it stays.
  QTest::keyClick(viewer->dialog()->view()->focusProxy(), Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !viewer->dialog()->isVisible(); }));
  EXPECT_TRUE(posted.empty());
}

}  // namespace
}  // namespace tavora
