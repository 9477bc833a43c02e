// A stereo driver for tests: records what the output asks of it, fails at a chosen step, keeps a
// copy of each presented picture, and closes its window by telling the output as a real one does.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "output3d/stereo_driver.h"

namespace tavora::test {

class RecordingDriver final : public StereoDriver {
 public:
  std::optional<DisplayMode> mode = DisplayMode{64, 36, 120};
  std::string fail_at;  // the call that fails: "window", "initialize", "graphics", "device"
  StereoSupport support = StereoSupport::kEnabled;
  int objects_left = 0;  // what ReleaseDevice reports as outliving it
  std::vector<std::string> calls;
  Surface presented;  // a copy of the last picture presented
  int presents = 0;
  int frames_asked = 0;
  StereoWindowEvents* events = nullptr;

  std::optional<DisplayMode> CurrentDisplayMode() override {
    calls.push_back("mode");
    return mode;
  }
  bool CreateOutputWindow(StereoWindowEvents& window_events) override {
    calls.push_back("window");
    if (fail_at == "window") return false;
    events = &window_events;
    return true;
  }
  bool Initialize() override { return Step("initialize"); }
  StereoSupport QueryStereo() override {
    calls.push_back("query");
    return support;
  }
  bool EnableStereo() override { return Step("enable"); }
  bool CreateGraphics() override { return Step("graphics"); }
  bool CreateDevice(const DisplayMode&) override { return Step("device"); }
  void ShowOutputWindow() override { calls.push_back("show"); }
  void SurfaceMade(const Surface& surface) override {
    calls.push_back("surface " + std::to_string(surface.width()) + "x" +
                    std::to_string(surface.height()));
  }
  void SurfaceReleased() override { calls.push_back("surface released"); }
  void Present(const Surface& picture) override {
    ++presents;
    presented = Surface::Create(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
      std::memcpy(presented.Row(y), picture.Row(y), size_t(picture.width()) * 4);
  }
  void RequestFrame() override { ++frames_asked; }
  void CloseOutputWindow() override {
    calls.push_back("close");
    if (StereoWindowEvents* e = events) {
      events = nullptr;
      e->Closing();
    }
  }
  int ReleaseDevice() override {
    calls.push_back("release device");
    return objects_left;
  }
  int ReleaseGraphics() override {
    calls.push_back("release graphics");
    return 0;
  }

  // The window system's side: a frame is due.
  void Tick() {
    if (events) events->Frame();
  }

 private:
  bool Step(const std::string& name) {
    calls.push_back(name);
    return fail_at != name;
  }
};

}  // namespace tavora::test
