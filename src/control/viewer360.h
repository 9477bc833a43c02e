// The 360-degree viewer as the logic sees it: a picture or movie shown in one of the viewer's
// modes, from a slide show entry, the current file, or a file the user picks with its options.
#pragma once

#include <string>

#include "platform/shell.h"

namespace tavora {

class Viewer360 {
 public:
  virtual ~Viewer360() = default;
  // Shows the file in the viewer mode (0-9) with the views swapped or not.
  virtual void Show(const std::string& file, int mode, int swap) = 0;
  // Asks for a file and the viewer options, then shows it.
  virtual void AskAndShow() = 0;
};

// The viewer of a program without one: every request gets a message.
class NullViewer360 final : public Viewer360 {
 public:
  explicit NullViewer360(Shell& shell) : shell_(shell) {}
  void Show(const std::string& file, int mode, int swap) override;
  void AskAndShow() override;

 private:
  Shell& shell_;
};

}  // namespace tavora
