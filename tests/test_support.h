// Small helpers the tests share: building pictures pixel by pixel and looking at them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "control/command_id.h"
#include "image/image.h"
#include "platform/shell.h"
#include "platform/surface.h"

namespace tavora {

// Commands read as their numbers in test messages.
inline std::ostream& operator<<(std::ostream& out, CommandId id) {
  return out << ToInt(id);
}

}  // namespace tavora

namespace tavora::test {

// Bytes covering the whole range, the same for the same seed.
inline std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t s = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    s = s * 1664525u + 1013904223u;
    b = uint8_t(s >> 24);
  }
  return bytes;
}

// A 24-bit Image whose pixel at (x, y), y counted from the top, is colour(x, y) as 0xRRGGBB.
Image MakeImage(int width, int height, const std::function<uint32_t(int, int)>& colour);
// The pixel at (x, y) of a 24-bit Image, y counted from the top, as 0xRRGGBB.
uint32_t PixelAt(const Image& image, int x, int y);

// The bytes of a Windows bitmap file holding a 24-bit Image as it is.
std::vector<uint8_t> EncodeBmp24(const Image& image);

// A unique empty folder under the temporary directory, removed with its files at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

// Remembers every message it is asked to show and every window service asked of it; questions
// are answered with `answer_yes` and recorded as boxes too.
class RecordingShell : public Shell {
 public:
  struct Box {
    std::string text, caption;
    MessageIcon icon;
  };
  struct Timer {
    int id, period_ms;
  };
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
  }
  std::vector<Box> boxes;

  bool AskYesNo(std::string_view text, std::string_view caption, MessageIcon icon) override {
    questions.push_back({std::string(text), std::string(caption), icon});
    return answer_yes;
  }
  void SetWindowTitle(std::string_view title) override { titles.emplace_back(title); }
  void StartTimer(int id, int period_ms) override { timers_started.push_back({id, period_ms}); }
  void KillTimer(int id) override { timers_killed.push_back(id); }
  void PostCommand(CommandId id) override { posted.push_back(id); }
  bool ModalShown() const override { return modal; }
  void RequestRepaint() override { ++repaints; }
  void SetCursorHidden(bool hidden) override { cursor_hidden.push_back(hidden); }

  bool answer_yes = true;
  std::vector<Box> questions;
  std::vector<std::string> titles;
  std::vector<Timer> timers_started;
  std::vector<int> timers_killed;
  std::vector<CommandId> posted;
  bool modal = false;  // a modal box is up
  int repaints = 0;
  std::vector<bool> cursor_hidden;
};

// Runs a shell command with its output discarded; its exit status, -1 when it did not exit.
int RunQuiet(const std::string& command);

// Calls a player or worker posts to the window's thread, run when the test pumps them.
class WindowQueue {
 public:
  void Post(std::function<void()> call) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(std::move(call));
  }
  void Pump() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> hold(lock_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace tavora::test
