// The platform side of the shutter-glasses output as the run sees it: the output window, the
// stereo driver and the OpenGL device that shows the stereo surface. The Qt/OpenGL back ends do
// these; tests use a recording one.
#pragma once

#include <optional>

#include "output3d/output_keys.h"
#include "platform/surface.h"

namespace tavora {

// The monitor the output takes over, as its current display mode gives it (device pixels).
struct DisplayMode {
  int width = 0;
  int height = 0;
  int refresh_hz = 0;
};

// What the stereo driver says of frame-sequential stereo on this display.
enum class StereoSupport {
  kUnavailable,  // no stereo format can be made
  kDisabled,     // it could be, once switched on
  kEnabled,
};

// What the output window tells the run, always on the window's thread.
class StereoWindowEvents {
 public:
  virtual ~StereoWindowEvents() = default;
  // The display can take the next frame (asked for with RequestFrame, or the window was exposed).
  virtual void Frame() = 0;
  virtual void Key(const OutputKeyEvent& event) = 0;
  // The wheel turned: positive forward (away from the user), negative back.
  virtual void Wheel(int delta) = 0;
  virtual void ButtonDown(OutputButton button) = 0;
  // The window is closing (Esc, the window manager, the program ending). The window is gone
  // once this returns.
  virtual void Closing() = 0;
};

class StereoDriver {
 public:
  virtual ~StereoDriver() = default;
  // The size and refresh rate of the monitor the main window is on; nothing when unknown.
  virtual std::optional<DisplayMode> CurrentDisplayMode() = 0;
  // Makes the output window "Lumet 3D Vision", not shown yet; its events go to `events`.
  virtual bool CreateOutputWindow(StereoWindowEvents& events) = 0;
  // The stereo driver answers at all (OpenGL can be had on this display).
  virtual bool Initialize() = 0;
  virtual StereoSupport QueryStereo() = 0;
  // Switches stereo on; false when the driver refuses.
  virtual bool EnableStereo() = 0;
  // The OpenGL context with the stereo format.
  virtual bool CreateGraphics() = 0;
  // The context on the output window, full screen on the mode's monitor, synchronised to the
  // display, with what presenting needs (texture, shaders).
  virtual bool CreateDevice(const DisplayMode& mode) = 0;
  // Shows, raises and activates the window; frames follow.
  virtual void ShowOutputWindow() = 0;
  // The stereo surface was (re)made (2 x width by height + 1, its last row the signature row);
  // presenting takes its signature row from here until the next call.
  virtual void SurfaceMade(const Surface& stereo_surface) = 0;
  // The stereo surface is gone; nothing is presented until it is made again.
  virtual void SurfaceReleased() = 0;
  // Shows the picture: `picture` is the stereo surface's picture rows (2 x width by height; the
  // left back buffer gets its left half, the right back buffer its right half).
  virtual void Present(const Surface& picture) = 0;
  // Asks for Frame() at the display's next refresh.
  virtual void RequestFrame() = 0;
  // Closes the window from the program's side; Closing() follows.
  virtual void CloseOutputWindow() = 0;
  // Releases the device, then the graphics. Each returns how many of its objects outlived it.
  virtual int ReleaseDevice() = 0;
  virtual int ReleaseGraphics() = 0;
};

}  // namespace tavora
