// A frame-sequential stereo output (shutter glasses): it takes over a monitor, and every picture
// pair shown while it is open goes to it instead of the main window.
#pragma once

#include "image/image.h"
#include "platform/shell.h"

namespace tavora {

class StereoOutput {
 public:
  virtual ~StereoOutput() = default;
  // Takes over the output's monitor. False, having told the user why, when the display offers no
  // stereo output; the main window then keeps showing one eye.
  virtual bool Open() = 0;
  // Shows a pair; only while open.
  virtual void Present(const Image& left, const Image& right) = 0;
  // Gives the monitor back; harmless when not open.
  virtual void Close() = 0;
  virtual bool is_open() const = 0;
};

// The output of a display without frame-sequential stereo: opening it fails with a message.
class NullStereoOutput final : public StereoOutput {
 public:
  explicit NullStereoOutput(Shell& shell) : shell_(shell) {}
  bool Open() override;
  void Present(const Image& left, const Image& right) override { (void)left, (void)right; }
  void Close() override {}
  bool is_open() const override { return false; }

 private:
  Shell& shell_;
};

}  // namespace tavora
