// The Qt/OpenGL stereo driver on a real X server (Xvfb with Mesa): what the back ends answer,
// both eyes drawn exactly, clean release after the window has closed, and the window's events.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <cstring>
#include <vector>

#include "output3d/gl/gl_stereo_driver.h"
#include "output3d/stereo_surface.h"
#include "test_support.h"

namespace tavora {
namespace {

// Records each callback the GL window gives the run, without reacting, so tests can count frames,
// keys, wheel steps, buttons and closings.
class RecordingEvents : public StereoWindowEvents {
 public:
  void Frame() override { ++frames; }
  void Key(const OutputKeyEvent& event) override { keys.push_back(event); }
  void Wheel(int delta) override { wheels.push_back(delta); }
  void ButtonDown(OutputButton button) override { buttons.push_back(button); }
  void Closing() override { ++closings; }

  int frames = 0;
  std::vector<OutputKeyEvent> keys;
  std::vector<int> wheels;
  std::vector<OutputButton> buttons;
  int closings = 0;
};

// Qt names its X11 platform plugin xcb; on any other platform the tests needing real GL are
// skipped.
bool OnX() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Tests that do not use this macro drive the window with synthetic events and run on any Qt
// platform.
#define REQUIRE_X() \
  if (!OnX()) GTEST_SKIP() << "needs an X display (run under Xvfb)"

// Polls the event loop in 50 ms slices for up to 5 seconds and returns whether the window ended up
// exposed, not whether time ran out.
bool WaitForExposed(QWindow& window) {
  QElapsedTimer timer;
  timer.start();
  while (!window.isExposed() && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return window.isExposed();
}

// Fills the left half with noise and the right half with a gradient, X bytes kept at 0xFF.
void FillEyes(Surface& picture) {
  // Each eye is half the picture width; the noise holds 3 bytes per eye pixel, seeded with 7.
  const int eye_w = picture.width() / 2;
  const std::vector<uint8_t> noise = test::Noise(size_t(eye_w) * picture.height() * 3, 7);
  for (int y = 0; y < picture.height(); ++y) {
    uint32_t* row = picture.Row(y);
    for (int x = 0; x < eye_w; ++x) {
      const uint8_t* n = &noise[(size_t(y) * eye_w + x) * 3];
      // kPixelX is ORed in because FirstDifferentRow compares all 4 bytes of each pixel, the X
      // byte included.
      row[x] = kPixelX | MakeRgb(n[0], n[1], n[2]);
      row[eye_w + x] = kPixelX | MakeRgb(x, y, x + y);
    }
  }
}

// The first row of `eye` that differs from its half of the picture; -1 when all are equal.
int FirstDifferentRow(const QImage& eye, const Surface& picture, int half) {
  const int eye_w = picture.width() / 2;
  // A size mismatch returns 0, a difference in the first row, so a wrongly sized read never counts
  // as equal.
  if (eye.width() != eye_w || eye.height() != picture.height()) return 0;
  // Compares eye_w * 4 bytes per row, starting half * eye_w pixels in, so the QImage read back
  // must share the surface's 4-byte pixel layout.
  for (int y = 0; y < picture.height(); ++y)
    if (std::memcmp(eye.constScanLine(y), picture.Row(y) + half * eye_w, size_t(eye_w) * 4) != 0)
      return y;
  return -1;
}

TEST(GlStereoDriver, QuadBufferWithoutStereoVisualIsUnavailable) {
  REQUIRE_X();
  // No screen provider is given. The quad-buffer back end initializes but reports stereo
  // unavailable on this server, and both enabling and creating graphics then fail.
  GlStereoDriver driver(StereoBackEnd::kQuadBuffer, nullptr);
  EXPECT_TRUE(driver.Initialize());
  EXPECT_EQ(driver.QueryStereo(), StereoSupport::kUnavailable);
  EXPECT_FALSE(driver.EnableStereo());
  EXPECT_FALSE(driver.CreateGraphics());
}

TEST(GlStereoDriver, DisplayModeIsTheScreens) {
  REQUIRE_X();
  // The provider returns Qt's primary screen; the expected 1920x1080 is the test server's screen
  // size.
  GlStereoDriver driver(StereoBackEnd::kSideBySide,
                        [] { return QGuiApplication::primaryScreen(); });
  const std::optional<DisplayMode> mode = driver.CurrentDisplayMode();
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->width, 1920);
  EXPECT_EQ(mode->height, 1080);
}

// The run's order: both eyes come out byte for byte, and after the window has closed the device
// and the context still release everything.
TEST(GlStereoDriver, SideBySideDrawsEachEyeExactlyAndReleasesAfterClosing) {
  REQUIRE_X();
  constexpr int kW = 1920, kH = 1080;
  RecordingEvents events;
  GlStereoDriver driver(StereoBackEnd::kSideBySide, nullptr);
  // The window is made first and stays hidden until ShowOutputWindow, following the output's
  // start-up order.
  ASSERT_TRUE(driver.CreateOutputWindow(events));
  EXPECT_EQ(driver.window()->title(), QStringLiteral("Lumet 3D Vision"));
  EXPECT_FALSE(driver.window()->isVisible());
  ASSERT_TRUE(driver.Initialize());
  ASSERT_EQ(driver.QueryStereo(), StereoSupport::kEnabled);
  ASSERT_TRUE(driver.CreateGraphics());
  ASSERT_TRUE(driver.CreateDevice(DisplayMode{kW, kH, 60}));
  EXPECT_TRUE(driver.has_device());
  // For the side-by-side back end a 1920x1080 mode gives a 1920x540 window, half the mode's
  // height.
  EXPECT_EQ(driver.window()->size(), QSize(kW, kH / 2));
  driver.ShowOutputWindow();
  // Exposure must have brought at least one Frame to the run.
  ASSERT_TRUE(WaitForExposed(*driver.window()));
  EXPECT_GT(events.frames, 0);

  // The surface is made black; the picture drawn afterwards must reach the screen by Present.
  Surface stereo = MakeStereoSurface(kW, kH);
  ASSERT_TRUE(stereo.valid());
  driver.SurfaceMade(stereo);
  Surface picture = StereoPictureRows(stereo);
  FillEyes(picture);
  driver.Present(picture);
  // ReadEye(0) and ReadEye(1) read each eye back; -1 means every row matched its half of the
  // picture byte for byte.
  EXPECT_EQ(FirstDifferentRow(driver.ReadEye(0), picture, 0), -1);
  EXPECT_EQ(FirstDifferentRow(driver.ReadEye(1), picture, 1), -1);

  // Closing destroys the platform window, so the releases below run with no native window left.
  driver.CloseOutputWindow();
  EXPECT_EQ(events.closings, 1);
  EXPECT_EQ(driver.window()->handle(), nullptr);
  EXPECT_EQ(driver.ReleaseDevice(), 0);
  EXPECT_EQ(driver.ReleaseGraphics(), 0);
  EXPECT_EQ(driver.live_gl_objects(), 0);
  EXPECT_FALSE(driver.has_device());
  EXPECT_EQ(driver.ReleaseDevice(), 0);  // twice is harmless
}

// Without ReleaseDevice first, the context takes the device's objects with it, and says so.
TEST(GlStereoDriver, ReleasingGraphicsUnderALiveDeviceReportsIt) {
  REQUIRE_X();
  RecordingEvents events;
  GlStereoDriver driver(StereoBackEnd::kSideBySide, nullptr);
  ASSERT_TRUE(driver.CreateOutputWindow(events));
  ASSERT_TRUE(driver.CreateGraphics());
  ASSERT_TRUE(driver.CreateDevice(DisplayMode{64, 48, 60}));
  // The device's GL objects are still alive here; ReleaseGraphics returns 1 and leaves none
  // behind.
  EXPECT_GT(driver.live_gl_objects(), 0);
  EXPECT_EQ(driver.ReleaseGraphics(), 1);
  EXPECT_EQ(driver.live_gl_objects(), 0);
}

// One table row: the Qt key and modifiers sent, and the OutputKey, shift and ctrl the window must
// report.
struct KeyCase {
  int qt_key;
  Qt::KeyboardModifiers modifiers;
  OutputKey key;
  bool shift;
  bool ctrl;
};

class OutputWindowKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(OutputWindowKeys, PressAndReleaseReachTheRun) {
  const KeyCase& c = GetParam();
  RecordingEvents events;
  GlStereoDriver driver(StereoBackEnd::kSideBySide, nullptr);
  ASSERT_TRUE(driver.CreateOutputWindow(events));
  // Press and release are sent straight to the window without showing it, so this test needs no X
  // display.
  QKeyEvent press(QEvent::KeyPress, c.qt_key, c.modifiers);
  QKeyEvent release(QEvent::KeyRelease, c.qt_key, c.modifiers);
  QCoreApplication::sendEvent(driver.window(), &press);
  QCoreApplication::sendEvent(driver.window(), &release);
  ASSERT_EQ(events.keys.size(), 2u);
  // Both events carry the same key and modifier flags and differ only in down.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(events.keys[i].key, c.key);
    EXPECT_EQ(events.keys[i].down, i == 0);
    EXPECT_EQ(events.keys[i].shift, c.shift);
    EXPECT_EQ(events.keys[i].ctrl, c.ctrl);
  }
}

// Keypad Enter and Return both map to Enter, keypad 5 maps like digit 5, and Shift and Control are
// reported whatever the key.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputWindowKeys,
    testing::Values(
        KeyCase{Qt::Key_Escape, Qt::NoModifier, OutputKey::kEscape, false, false},
        KeyCase{Qt::Key_Enter, Qt::KeypadModifier, OutputKey::kEnter, false, false},
        KeyCase{Qt::Key_Return, Qt::NoModifier, OutputKey::kEnter, false, false},
        KeyCase{Qt::Key_5, Qt::KeypadModifier, OutputKey(int(OutputKey::kDigit0) + 5), false,
                false},
        KeyCase{Qt::Key_0, Qt::NoModifier, OutputKey::kDigit0, false, false},
        KeyCase{Qt::Key_M, Qt::ShiftModifier, OutputKey::kM, true, false},
        KeyCase{Qt::Key_Backspace, Qt::ControlModifier, OutputKey::kBackspace, false, true},
        KeyCase{Qt::Key_F3, Qt::ShiftModifier | Qt::ControlModifier, OutputKey::kF3, true, true}));

TEST(OutputWindow, HeldKeyRepeatsPressesAndReleasesOnce) {
  RecordingEvents events;
  GlStereoDriver driver(StereoBackEnd::kSideBySide, nullptr);
  ASSERT_TRUE(driver.CreateOutputWindow(events));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  // The last constructor argument marks auto-repeat. The repeated release is dropped, the repeated
  // press passes as another press, and Z, having no mapping, gives nothing.
  QKeyEvent repeat_release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(), true);
  QKeyEvent repeat_press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QKeyEvent unused(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier);
  for (QKeyEvent* event : {&press, &repeat_release, &repeat_press, &release, &unused})
    QCoreApplication::sendEvent(driver.window(), event);
  // So only the press, the repeated press and the real release arrive.
  ASSERT_EQ(events.keys.size(), 3u);
  EXPECT_TRUE(events.keys[0].down);
  EXPECT_TRUE(events.keys[1].down);
  EXPECT_FALSE(events.keys[2].down);
  EXPECT_EQ(events.keys[2].key, OutputKey::kSpace);
}

TEST(OutputWindow, WheelAndButtonsReachTheRun) {
  RecordingEvents events;
  GlStereoDriver driver(StereoBackEnd::kSideBySide, nullptr);
  ASSERT_TRUE(driver.CreateOutputWindow(events));
  // Sends a wheel event with the given angle delta and an empty pixel delta.
  const auto wheel = [&](QPoint angle) {
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(driver.window(), &event);
  };
  // A vertical step passes its y delta as is, -120, while the sideways one below is dropped.
  wheel(QPoint(0, -120));
  wheel(QPoint(120, 0));  // sideways: nothing
  // The middle button has no mapping and is dropped; right and left arrive in the order sent.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(driver.window(), &event);
  }
  EXPECT_EQ(events.wheels, std::vector<int>{-120});
  EXPECT_EQ(events.buttons, (std::vector<OutputButton>{OutputButton::kRight, OutputButton::kLeft}));
}

// Closed by the program before it was ever shown, then again by the window manager: the run
// hears of it once.
TEST(OutputWindow, ClosingIsReportedOnce) {
  RecordingEvents events;
  GlStereoDriver driver(StereoBackEnd::kSideBySide, nullptr);
  ASSERT_TRUE(driver.CreateOutputWindow(events));
  driver.CloseOutputWindow();
  EXPECT_EQ(events.closings, 1);
  // A close event from the window system after the program's own close, and a second program
  // close, must not report Closing again.
  QCloseEvent again;
  QCoreApplication::sendEvent(driver.window(), &again);
  driver.CloseOutputWindow();
  EXPECT_EQ(events.closings, 1);
}

}  // namespace
}  // namespace tavora
