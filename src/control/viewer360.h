// The 360-degree viewer as the logic sees it: a picture or movie shown in one of the viewer's
// modes, from a slide show entry, the current file, or files the user picks with its options.
#pragma once

#include <string>
#include <vector>

#include "platform/shell.h"

namespace tavora {

class Viewer360 {
 public:
  virtual ~Viewer360() = default;
  // Shows the file in the viewer mode (0-9) with the views swapped or not.
  virtual void Show(const std::string& file, int mode, int swap) = 0;
  // Asks for files with the viewer's options (which are stored as the user changes them, even
  // when the dialog is then cancelled); none when cancelled.
  virtual std::vector<std::string> Ask(const std::string& start_folder) = 0;
  // Closes the viewer when it is shown (a slide show moves on).
  virtual void Close() = 0;
};

// The viewer of a program without one: every request gets a message.
class NullViewer360 final : public Viewer360 {
 public:
  explicit NullViewer360(Shell& shell) : shell_(shell) {}
  void Show(const std::string& file, int mode, int swap) override;
  std::vector<std::string> Ask(const std::string& start_folder) override;
  void Close() override {}

 private:
  Shell& shell_;
};

}  // namespace tavora
