// The shutter-glasses output's frame at 1920x1080: a still pair composed into the stereo
// surface's picture rows by the output's renderer, then presented through the side-by-side back
// end and finished by OpenGL; next to it the plain copy of the bytes composing writes (the floor)
// and each half on its own. The OpenGL cases need an X display: run under
// xvfb-run -a -s "-screen 0 1920x1080x24"; without one only the floor and the composition run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/image.h"
#include "output3d/gl/gl_stereo_driver.h"
#include "output3d/stereo_surface.h"
#include "stereo/presentation.h"
#include "stereo/stereo_method.h"

namespace tavora {
namespace {

constexpr int kEyeW = 1920, kEyeH = 1080;

// One eye's 24-bit picture of busy pixels, different for each seed.
Image EyePicture(uint32_t seed) {
  Image image = ImageCreate(kEyeW, kEyeH, 24);
  uint32_t s = seed * 2654435761u + 1;
  for (int r = 0; r < kEyeH; ++r) {
    uint8_t* row = ImageRow24(image, r);
    for (int i = 0; i < 3 * kEyeW; ++i) {
      s = s * 1664525u + 1013904223u;
      row[i] = uint8_t(s >> 24);
    }
  }
  return image;
}

void SetRateCounters(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kEyeW * kEyeH * 4);
}

// What the output composes with: method 22 while the output runs, fitted to the screen.
struct Composition {
  Image left = EyePicture(1), right = EyePicture(2);
  Surface stereo = MakeStereoSurface(kEyeW, kEyeH);
  Surface picture = StereoPictureRows(stereo);
  ViewState view;
  PictureState about;
  Presentation presentation;
  Composition() {
    view.stereo_type = CodeOf(StereoMethod::k3DVision);
    view.stereo_vision_active = 1;
    presentation.stereo_output = true;
  }
  void Compose() {
    view.geometry_changed = 1;  // as the output composes a still: laid out afresh
    PresentPair(presentation, picture, view, about, &left, &right);
  }
};

void CopyPairFloor(benchmark::State& state) {
  std::vector<uint32_t> source(size_t(2 * kEyeW) * kEyeH, kPixelX);
  Surface stereo = MakeStereoSurface(kEyeW, kEyeH);
  for (auto _ : state) {
    std::memcpy(stereo.bits(), source.data(), source.size() * 4);
    benchmark::ClobberMemory();
  }
  SetRateCounters(state);
}
BENCHMARK(CopyPairFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void ComposeStereoVision(benchmark::State& state) {
  Composition c;
  for (auto _ : state) {
    c.Compose();
    benchmark::ClobberMemory();
  }
  SetRateCounters(state);
}
BENCHMARK(ComposeStereoVision)->Unit(benchmark::kMillisecond)->UseRealTime();

class NoEvents : public StereoWindowEvents {
 public:
  void Frame() override {}
  void Key(const OutputKeyEvent&) override {}
  void Wheel(int) override {}
  void ButtonDown(OutputButton) override {}
  void Closing() override {}
};

// The side-by-side back end's window, shown and ready to present; null without a display.
struct Output {
  NoEvents events;
  GlStereoDriver driver{StereoBackEnd::kSideBySide, nullptr};
  bool ready = false;
  explicit Output(const Surface& stereo) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (!driver.CreateOutputWindow(events) || !driver.Initialize() || !driver.CreateGraphics() ||
        !driver.CreateDevice(DisplayMode{kEyeW, kEyeH, 60}))
      return;
    driver.ShowOutputWindow();
    QElapsedTimer timer;
    timer.start();
    while (!driver.window()->isExposed() && timer.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    driver.SurfaceMade(stereo);
    ready = true;
  }
  ~Output() {
    driver.CloseOutputWindow();
    driver.ReleaseDevice();
    driver.ReleaseGraphics();
  }
  void Finish() { QOpenGLContext::currentContext()->functions()->glFinish(); }
};

void PresentSideBySide(benchmark::State& state) {
  Composition c;
  c.Compose();
  Output output(c.stereo);
  if (!output.ready) {
    state.SkipWithError("needs an X display with OpenGL (run under xvfb-run)");
    return;
  }
  for (auto _ : state) {
    output.driver.Present(c.picture);
    output.Finish();
  }
  SetRateCounters(state);
}
BENCHMARK(PresentSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

void ComposeAndPresentSideBySide(benchmark::State& state) {
  Composition c;
  Output output(c.stereo);
  if (!output.ready) {
    state.SkipWithError("needs an X display with OpenGL (run under xvfb-run)");
    return;
  }
  for (auto _ : state) {
    c.Compose();
    output.driver.Present(c.picture);
    output.Finish();
  }
  SetRateCounters(state);
}
BENCHMARK(ComposeAndPresentSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Without a display there is no window to present to; the rest still runs.
  std::unique_ptr<QGuiApplication> app;
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    app = std::make_unique<QGuiApplication>(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
