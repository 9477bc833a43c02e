/*
 * Runs one stereo output: it picks a back end, owns the output window, an OpenGL context with an
 * offscreen surface beside it, and a GlStereoPresenter holding the GL objects. CreateDevice needs
 * both a window from CreateOutputWindow and a context from CreateGraphics; it places the window,
 * makes the context current on it and has the presenter build its objects. SurfaceMade, Present
 * and SurfaceReleased act only while device_ is set. Teardown runs the other way: ReleaseDevice
 * deletes the presenter's objects, ReleaseContext drops the context and DropWindow the window.
 * MakeCurrent falls back to the offscreen surface so objects can still be deleted once the window
 * is gone.
 */
#include "output3d/gl/gl_stereo_driver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavora {

namespace {

constexpr char kSideBySideName[] = "side-by-side";
constexpr int kColourBits = 8;

// RGBA8, no depth, one swap per refresh; stereo buffers for the quad-buffer back end.
QSurfaceFormat OutputFormat(StereoBackEnd back_end) {
  // Starts from the application's default format so its profile and version carry over; only the
  // buffer layout is set here.
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setRedBufferSize(kColourBits);
  format.setGreenBufferSize(kColourBits);
  format.setBlueBufferSize(kColourBits);
  format.setAlphaBufferSize(kColourBits);
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setSwapInterval(1);
  format.setStereo(back_end == StereoBackEnd::kQuadBuffer);
  return format;
}

bool HaveGuiApplication() {
  // Null for a plain QCoreApplication; every step that needs windows, screens or contexts checks
  // this first and fails without touching Qt GUI classes.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

}  // namespace

StereoBackEnd StereoBackEndFromEnvironment() {
  const char* value = std::getenv(kStereoOutputVariable);
  // Compared exactly: "Side-by-side" or any other value falls back to quad-buffer.
  if (value && std::strcmp(value, kSideBySideName) == 0) return StereoBackEnd::kSideBySide;
  return StereoBackEnd::kQuadBuffer;
}

GlStereoDriver::GlStereoDriver(StereoBackEnd back_end, std::function<QScreen*()> screen)
    : back_end_(back_end), screen_(std::move(screen)) {}

// Device objects go first, while the context can still be made current to delete them; then the
// context, then the window.
GlStereoDriver::~GlStereoDriver() {
  ReleaseDevice();
  ReleaseGraphics();
  DropWindow();
}

void GlStereoDriver::DropWindow() {
  if (!window_) return;
  // Inside its own close event the window cannot be deleted on the spot.
  if (window_->in_close())
    window_->deleteLater();
  else
    delete window_.data();
  // window_ is a QPointer; clearing it drops the driver's hold even while deletion is deferred.
  window_.clear();
}

QScreen* GlStereoDriver::Screen() const {
  // When the function is missing or returns null, the primary screen is used.
  QScreen* screen = screen_ ? screen_() : nullptr;
  if (!screen && HaveGuiApplication()) screen = QGuiApplication::primaryScreen();
  return screen;
}

std::optional<DisplayMode> GlStereoDriver::CurrentDisplayMode() {
  QScreen* screen = Screen();
  if (!screen) return std::nullopt;
  // Qt geometry is in device-independent pixels; times the ratio it is physical: 1280 x 720 at 1.5
  // gives 1920 x 1080, and a 59.94 Hz refresh rounds to 60.
  const double ratio = screen->devicePixelRatio();
  const QRect geometry = screen->geometry();
  return DisplayMode{int(std::lround(geometry.width() * ratio)),
                     int(std::lround(geometry.height() * ratio)),
                     int(std::lround(screen->refreshRate()))};
}

bool GlStereoDriver::CreateOutputWindow(StereoWindowEvents& events) {
  if (!HaveGuiApplication()) return false;
  // Any earlier window goes first, so the driver holds one window at most.
  DropWindow();
  window_ = new GlOutputWindow(events);
  return true;
}

bool GlStereoDriver::Initialize() {
  if (!HaveGuiApplication()) return false;
  // A throwaway context in the default format only tests that OpenGL works at all; it is destroyed
  // on return.
  QOpenGLContext context;
  context.setFormat(QSurfaceFormat::defaultFormat());
  return context.create();
}

StereoSupport GlStereoDriver::QueryStereo() {
  if (back_end_ == StereoBackEnd::kSideBySide) return StereoSupport::kEnabled;
  if (!HaveGuiApplication()) return StereoSupport::kUnavailable;
  // Drivers may accept the request and quietly make a mono context; only the made format counts.
  QOpenGLContext context;
  context.setFormat(OutputFormat(back_end_));
  return context.create() && context.format().stereo() ? StereoSupport::kEnabled
                                                       : StereoSupport::kUnavailable;
}

bool GlStereoDriver::EnableStereo() {
  // Stereo formats are the display driver's configuration; nothing switches them on at run time.
  return false;
}

bool GlStereoDriver::CreateGraphics() {
  // Earlier objects are released against the old context before it is replaced, so none is left on
  // a context about to go.
  ReleaseDevice();
  ReleaseContext();
  if (!HaveGuiApplication()) return false;
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(OutputFormat(back_end_));
  if (!context->create()) {
    qWarning("3D output: no OpenGL context could be made");
    return false;
  }
  // A quad-buffer context that came out mono is refused; the local unique_ptr destroys it.
  if (back_end_ == StereoBackEnd::kQuadBuffer && !context->format().stereo()) return false;
  auto offscreen = std::make_unique<QOffscreenSurface>(Screen());
  offscreen->setFormat(context->format());
  // Same screen and format as the context, so the context can later be made current on it for
  // deletions.
  offscreen->create();
  context_ = std::move(context);
  offscreen_ = std::move(offscreen);
  return true;
}

bool GlStereoDriver::PlaceWindow(const DisplayMode& mode) {
  QScreen* screen = Screen();
  if (!screen) return false;
  window_->setScreen(screen);
  if (back_end_ == StereoBackEnd::kQuadBuffer) {
    // Quad-buffer stereo covers the whole screen.
    window_->setGeometry(screen->geometry());
  } else {
    // Both eyes of the mode's shape next to each other: the mode's width by half its height.
    const QRect area = screen->availableGeometry();
    const double ratio = screen->devicePixelRatio();
    // A 1920 x 1080 mode at ratio 2 gives a 960 x 270 window, clamped to the available area and
    // then centred in it.
    const QSize size(std::min(int(std::lround(mode.width / ratio)), area.width()),
                     std::min(int(std::lround(mode.height / (2 * ratio))), area.height()));
    window_->resize(size);
    window_->setPosition(area.x() + (area.width() - size.width()) / 2,
                         area.y() + (area.height() - size.height()) / 2);
  }
  // The window takes the context's made format so makeCurrent on it can succeed; a null handle
  // means no native window was made.
  window_->setFormat(context_->format());
  window_->create();
  return window_->handle() != nullptr;
}

bool GlStereoDriver::CreateDevice(const DisplayMode& mode) {
  ReleaseDevice();
  // A window already reported as closing is not drawn on again.
  if (!context_ || !window_ || window_->closing_reported() || mode.width <= 0 || mode.height <= 0)
    return false;
  if (!PlaceWindow(mode) || !context_->makeCurrent(window_)) {
    qWarning("3D output: the OpenGL context cannot draw on the output window");
    return false;
  }
  // The mode's size is the presenter's eye size.
  if (!presenter_.Create(*context_, back_end_, mode.width, mode.height)) return false;
  device_ = true;
  return true;
}

void GlStereoDriver::ShowOutputWindow() {
  if (!window_) return;
  if (back_end_ == StereoBackEnd::kQuadBuffer)
    window_->showFullScreen();
  else
    window_->show();
  window_->raise();
  window_->requestActivate();
}

bool GlStereoDriver::MakeCurrent() const {
  if (!context_) return false;
  // The window is preferred while it has a native window; the offscreen surface serves after that.
  if (window_ && window_->handle()) return context_->makeCurrent(window_);
  return offscreen_ && offscreen_->isValid() && context_->makeCurrent(offscreen_.get());
}

void GlStereoDriver::SurfaceMade(const Surface& stereo_surface) {
  if (!device_ || !MakeCurrent()) return;
  presenter_.MakeTexture(stereo_surface);
}

void GlStereoDriver::SurfaceReleased() {
  if (!device_ || !MakeCurrent()) return;
  presenter_.DeleteTexture();
}

void GlStereoDriver::Present(const Surface& picture) {
  // Needs a texture, so SurfaceMade must have run since the device was made.
  if (!device_ || !presenter_.has_texture() || !window_ || !window_->handle() ||
      !context_->makeCurrent(window_))
    return;
  if (!presenter_.Upload(picture)) return;
  const double ratio = window_->devicePixelRatio();
  // The viewport is in physical pixels, like the window's buffers.
  presenter_.Draw(int(std::lround(window_->width() * ratio)),
                  int(std::lround(window_->height() * ratio)));
  // A window not on screen yet has no buffers to swap; the next exposure brings a frame.
  if (window_->isExposed()) context_->swapBuffers(window_);
}

void GlStereoDriver::RequestFrame() {
  if (window_) window_->requestUpdate();
}

void GlStereoDriver::CloseOutputWindow() {
  if (!window_) return;
  // A window that never reached the screen has no native window to close; it still closes.
  if (!window_->handle()) {
    // sendEvent dispatches synchronously to GlOutputWindow::event, so Closing is reported just as
    // for a real close.
    QCloseEvent close;
    QCoreApplication::sendEvent(window_, &close);
  } else {
    window_->close();
  }
}

int GlStereoDriver::ReleaseDevice() {
  device_ = false;
  // Deleting needs the context current; when that fails the objects stay counted, and the count
  // left is what the caller gets.
  if (presenter_.live() > 0 && MakeCurrent()) presenter_.DeleteAll();
  return presenter_.live();
}

int GlStereoDriver::ReleaseContext() {
  // Objects still alive here go with the context, but they outlived their device.
  const int outlived = presenter_.live() > 0 ? 1 : 0;
  device_ = false;
  // Forget drops the presenter's names without GL calls; the objects go with the context destroyed
  // below.
  presenter_.Forget();
  // The context is released before destruction only when it is the current one.
  if (context_ && QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
  context_.reset();
  offscreen_.reset();
  return outlived;
}

int GlStereoDriver::ReleaseGraphics() {
  const int outlived = ReleaseContext();
  // The run is over: its window goes too (once its close event is done).
  DropWindow();
  return outlived;
}

QImage GlStereoDriver::ReadEye(int eye) const {
  // Only the side-by-side back end has eye textures to read back.
  if (!device_ || back_end_ != StereoBackEnd::kSideBySide || !MakeCurrent()) return QImage();
  return presenter_.ReadEye(eye);
}

}  // namespace tavora
