// A frame-sequential stereo output (shutter glasses): a window of its own over a monitor, showing
// the picture of the main window (still pair or movie) to each eye in turn.
#pragma once

#include "platform/shell.h"

namespace tavora {

class StereoOutput {
 public:
  virtual ~StereoOutput() = default;
  // Shows what the main window shows, starting the output first when it does not run. False,
  // having told the user why, when it cannot start; the main window then shows one eye.
  virtual bool Show() = 0;
  // What the output shows changed (the picture or the view): it is drawn again for the next frame.
  virtual void Redraw() = 0;
  // Closes the output; harmless when it does not run.
  virtual void Close() = 0;
  virtual bool is_open() const = 0;
};

// The output of a build without one: starting it fails with the stereo driver's message.
class NullStereoOutput final : public StereoOutput {
 public:
  explicit NullStereoOutput(Shell& shell) : shell_(shell) {}
  bool Show() override;
  void Redraw() override {}
  void Close() override {}
  bool is_open() const override { return false; }

 private:
  Shell& shell_;
};

// The message of a display whose stereo driver does not answer.
inline constexpr const char* kStereoDriverMissing = "Unable to initialize the stereo driver";

}  // namespace tavora
