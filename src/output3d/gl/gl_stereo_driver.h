// The stereo driver on Qt and OpenGL. Two back ends: quad-buffered stereo (the left and right
// back buffers, for displays whose driver offers a stereo format) and side by side (both eyes
// next to each other in an ordinary window, to see the output work without stereo hardware).
#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

#include "output3d/gl/gl_output_window.h"
#include "output3d/gl/gl_stereo_presenter.h"
#include "output3d/stereo_driver.h"

class QOffscreenSurface;
class QOpenGLContext;
class QScreen;

namespace tavora {

// Chooses the back end: "quad-buffer" (also when unset or unknown) or "side-by-side".
inline constexpr char kStereoOutputVariable[] = "TAVORA_STEREO_OUTPUT";
StereoBackEnd StereoBackEndFromEnvironment();

class GlStereoDriver : public StereoDriver {
 public:
  // `screen` gives the monitor the main window is on; null (or no function) means the primary one.
  GlStereoDriver(StereoBackEnd back_end, std::function<QScreen*()> screen);
  ~GlStereoDriver() override;
  GlStereoDriver(const GlStereoDriver&) = delete;
  GlStereoDriver& operator=(const GlStereoDriver&) = delete;

  std::optional<DisplayMode> CurrentDisplayMode() override;
  bool CreateOutputWindow(StereoWindowEvents& events) override;
  bool Initialize() override;
  StereoSupport QueryStereo() override;
  bool EnableStereo() override;
  bool CreateGraphics() override;
  bool CreateDevice(const DisplayMode& mode) override;
  void ShowOutputWindow() override;
  void SurfaceMade(const Surface& stereo_surface) override;
  void SurfaceReleased() override;
  void Present(const Surface& picture) override;
  void RequestFrame() override;
  void CloseOutputWindow() override;
  int ReleaseDevice() override;
  int ReleaseGraphics() override;

  // Side by side: what the last Present drew for eye 0 (left) or 1 (right), top-down; a null
  // image for the other back end or without a device.
  QImage ReadEye(int eye) const;
  int live_gl_objects() const { return presenter_.live(); }
  QWindow* window() const { return window_; }
  bool has_device() const { return device_; }

 private:
  QScreen* Screen() const;
  // Current on the output window, or on the offscreen surface once the window is gone.
  bool MakeCurrent() const;
  bool PlaceWindow(const DisplayMode& mode);
  void DropWindow();
  // The context and what hangs on it; 1 when device objects outlived the device.
  int ReleaseContext();

  StereoBackEnd back_end_;
  std::function<QScreen*()> screen_;
  QPointer<GlOutputWindow> window_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> offscreen_;
  // Reading back needs the context current, which a const caller may ask for.
  mutable GlStereoPresenter presenter_;
  bool device_ = false;
};

}  // namespace tavora
