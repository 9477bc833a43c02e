/*
 * Drives StereoVisionOutput end to end against RecordingDriver and a recording shell, with every
 * host callback captured by the Rig fixture. Show runs the driver's start-up steps. Each Tick
 * stands in for the window system asking for a frame, which the output answers by presenting its
 * stereo picture into the driver's copy. Keys, wheel and buttons go through the StereoWindowEvents
 * pointer the driver kept from CreateOutputWindow, so they only work after a successful Show.
 * Movie frames arrive on the sink handed to attach_movie and reach the window only through calls
 * queued by post_to_window, which RunPosted drains.
 */
#include <gtest/gtest.h>

#include <deque>

#include "output3d/stereo_surface.h"
#include "output3d/stereo_vision_output.h"
#include "recording_driver.h"
#include "stereo/stereo_method.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::RecordingDriver;

// Pure red and pure blue as 0xRRGGBB, so each half of a presented picture tells which view was
// drawn into it.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// Members are destroyed in reverse order, so output goes before the driver, shell and states it
// refers to. The host lambdas capture this, so a Rig has to stay where it was built.
struct Rig {
  ViewState view;
  PictureState picture;
  test::RecordingShell shell;
  RecordingDriver driver;
  // Each view is one colour throughout, so any sampled point of a presented half shows which view
  // reached it, whatever scaling the output applies.
  Image left = test::MakeImage(16, 9, [](int, int) { return kRed; });
  Image right = test::MakeImage(16, 9, [](int, int) { return kBlue; });
  // Returned by shown_pair; false tells the output there is no pair, even though l and r are still
  // set.
  bool have_pair = true;
  std::vector<CommandId> commands;
  std::vector<MovieFrameSink*> sinks;
  int movie_redraws = 0;
  // Calls the output hands to post_to_window; they run only when RunPosted is called, standing in
  // for the window thread's queue.
  std::deque<std::function<void()>> posted;
  std::unique_ptr<StereoVisionOutput> output;

  Rig() {
    view.stereo_type = CodeOf(StereoMethod::k3DVision);
    view.picture_shown = 1;
    StereoVisionHost host;
    host.command = [this](CommandId id) { commands.push_back(id); };
    host.shown_pair = [this](const Image*& l, const Image*& r) {
      l = &left;
      r = &right;
      return have_pair;
    };
    host.attach_movie = [this](MovieFrameSink* sink) { sinks.push_back(sink); };
    host.redraw_movie = [this] { ++movie_redraws; };
    host.post_to_window = [this](std::function<void()> call) { posted.push_back(std::move(call)); };
    // The host is moved into the output, so these lambdas are the test's only view of commands,
    // pair requests and movie calls.
    output = std::make_unique<StereoVisionOutput>(driver, view, picture, shell, std::move(host));
  }
  void RunPosted() {
    // Loops until the queue is empty, so calls posted while an earlier one runs are also run, in
    // order.
    while (!posted.empty()) {
      // The call is taken off the queue before it runs, so a call that posts again does not find
      // itself at the front.
      auto call = std::move(posted.front());
      posted.pop_front();
      call();
    }
  }
  void Key(OutputKey key, bool down = false, bool shift = false) {
    // events is set only by a successful CreateOutputWindow and cleared by CloseOutputWindow, so
    // Key needs an open output; the default down false sends a key release.
    driver.events->Key(OutputKeyEvent{key, down, shift, false});
  }
  // The colour at the middle of each half of the last presented picture.
  Rgb LeftHalf() const { return driver.presented.At(driver.presented.width() / 4, 18); }
  // With the default 64x36 mode the presented picture is 128x36, so the halves are sampled at x 32
  // and 96 on row 18, the middle of each 64-pixel eye.
  Rgb RightHalf() const { return driver.presented.At(driver.presented.width() * 3 / 4, 18); }
};

TEST(StereoVisionStartUp, EachFailureSaysWhyAndLeavesNothingRunning) {
  struct Case {
    const char* fail_at;
    StereoSupport support;
    bool no_mode;
    const char* text;
    const char* caption;
  };
  // Start-up breaks at a different point in each case: no display mode, a failing driver step, or
  // stereo reported unavailable with no step failing.
  const Case cases[] = {
      {"", StereoSupport::kEnabled, true, nullptr, nullptr},  // no display: no output, no word
      {"initialize", StereoSupport::kEnabled, false, "Unable to initialize the stereo driver",
       "Error!"},
      {"", StereoSupport::kUnavailable, false,
       "Stereo is not available\nMake sure the stereo driver is installed correctly",
       "Stereo not available"},
      {"graphics", StereoSupport::kEnabled, false, "Failed to create OpenGL.",
       "Lumet 3D Vision Error"},
      {"device", StereoSupport::kEnabled, false, "Failed to create the OpenGL device.",
       "Lumet 3D Vision Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_at + std::string(c.text ? c.text : "no mode"));
    Rig rig;
    rig.driver.fail_at = c.fail_at;
    rig.driver.support = c.support;
    if (c.no_mode) rig.driver.mode.reset();
    // Show must fail, leave no run marked active in the view, and never reach ShowOutputWindow or
    // attach a movie sink.
    EXPECT_FALSE(rig.output->Show());
    EXPECT_FALSE(rig.output->is_open());
    EXPECT_EQ(rig.view.stereo_vision_active, 0);
    // Only the missing display mode fails silently; every other case shows exactly one box.
    if (c.text) {
      ASSERT_EQ(rig.shell.boxes.size(), 1u);
      EXPECT_EQ(rig.shell.boxes[0].text, c.text);
      EXPECT_EQ(rig.shell.boxes[0].caption, c.caption);
      // The window made for the start-up is closed again and nothing is left made.
      EXPECT_EQ(rig.driver.calls.back(), "release graphics");
    } else {
      EXPECT_TRUE(rig.shell.boxes.empty());
    }
    EXPECT_EQ(std::count(rig.driver.calls.begin(), rig.driver.calls.end(), "show"), 0);
    EXPECT_TRUE(rig.sinks.empty());
  }
}

TEST(StereoVisionStartUp, RunsInOrderAndADisabledDriverIsAskedToEnableFirst) {
  Rig rig;
  rig.driver.support = StereoSupport::kDisabled;
  ASSERT_TRUE(rig.output->Show());
  // The disabled driver puts enable between query and graphics, and show comes last, after the
  // device exists.
  const std::vector<std::string> order = {"mode",   "window",   "initialize", "query",
                                          "enable", "graphics", "device",     "show"};
  EXPECT_EQ(rig.driver.calls, order);
  // The enable prompt is a box even though Show succeeds.
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, "Stereo is available but not enabled\nLet's enable it");
  EXPECT_EQ(rig.shell.boxes[0].caption, "Stereo not enabled");
  EXPECT_EQ(rig.view.stereo_vision_active, 1);
  // One run at a time: showing again draws again.
  const size_t calls = rig.driver.calls.size();
  // Present and RequestFrame are not logged in calls, so an unchanged count shows the second Show
  // repeated no start-up step.
  EXPECT_TRUE(rig.output->Show());
  EXPECT_EQ(rig.driver.calls.size(), calls);
}

TEST(StereoVisionSurface, AFullHdScreenMakesA3840By1081SurfaceWithItsHeader) {
  Rig rig;
  rig.driver.mode = DisplayMode{1920, 1080, 120};
  ASSERT_TRUE(rig.output->Show());
  rig.driver.Tick();
  const Surface& surface = rig.output->stereo_surface();
  // 1920x1080 gives two 1920-wide eyes side by side, 3840 pixels, plus one extra row, making 1081.
  ASSERT_EQ(surface.width(), 3840);
  ASSERT_EQ(surface.height(), 1081);
  // The header's width is the full 3840, while its height is 1080, the picture rows only.
  EXPECT_EQ(ReadStereoHeader(surface), (StereoImageHeader{0x4433564E, 3840, 1080, 32, 2}));
  // The header sits at the start of row 1080, the extra last row. The test treats its first 20
  // bytes as the header and requires every remaining byte of that row, up to 3840 * 4, to be 0xFF.
  const uint8_t* row = reinterpret_cast<const uint8_t*>(surface.Row(1080));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 4), "NV3D");
  for (int i = 20; i < 3840 * 4; ++i) ASSERT_EQ(row[i], 0xFF) << i;
  // Only the picture rows are presented.
  EXPECT_EQ(rig.driver.presented.width(), 3840);
  EXPECT_EQ(rig.driver.presented.height(), 1080);
}

TEST(StereoVisionSurface, TooSmallAScreenMakesNoSurface) {
  for (const auto& [w, h] : {std::pair{0, 1080}, {2, 1080}, {1920, 0}, {-5, 10}}) {
    // Zero and negative dimensions, and a width of 2, all give an invalid surface.
    EXPECT_FALSE(MakeStereoSurface(w, h).valid()) << w << "x" << h;
  }
}

TEST(StereoVisionPresent, TheLeftViewGoesToTheLeftHalfUnlessSwapped) {
  Rig rig;
  ASSERT_TRUE(rig.output->Show());
  rig.driver.Tick();
  // Show plus one Tick gives exactly one Present.
  ASSERT_EQ(rig.driver.presents, 1);
  EXPECT_EQ(rig.LeftHalf(), kRed);
  EXPECT_EQ(rig.RightHalf(), kBlue);
  // X toggles view.swap at once, but the picture changes only with the frame presented by the next
  // Tick.
  rig.Key(OutputKey::kX);
  EXPECT_EQ(rig.view.swap, 1);
  rig.driver.Tick();
  EXPECT_EQ(rig.LeftHalf(), kBlue);
  EXPECT_EQ(rig.RightHalf(), kRed);
}

TEST(StereoVisionPresent, WithoutAPictureTheOutputIsBlack) {
  Rig rig;
  // shown_pair then returns false, and both halves come out 0, black.
  rig.have_pair = false;
  ASSERT_TRUE(rig.output->Show());
  rig.driver.Tick();
  EXPECT_EQ(rig.LeftHalf(), 0u);
  EXPECT_EQ(rig.RightHalf(), 0u);
}

TEST(StereoVisionMovie, FramesComposedOnTheStreamingSideArePresentedOnTheWindowsTurn) {
  Rig rig;
  // With movie_shown set, Show attaches a sink and asks for one redraw.
  rig.view.movie_shown = 1;
  ASSERT_TRUE(rig.output->Show());
  ASSERT_EQ(rig.sinks.size(), 1u);
  ASSERT_NE(rig.sinks[0], nullptr);
  EXPECT_EQ(rig.movie_redraws, 1);  // a paused movie hands its frame over at once
  // A side-by-side frame: red left view, blue right view, 3 bytes a pixel.
  const int w = 32, h = 9;
  std::vector<uint8_t> bytes(size_t(w) * 3 * h);
  // Byte offset 2 of each pixel is set in the left 16 columns and offset 0 in the right ones; the
  // expectations below show offset 2 landing as red and offset 0 as blue.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bytes[size_t(y * w + x) * 3 + (x < w / 2 ? 2 : 0)] = 0xFF;
  GrabbedFrame frame{bytes.data(), bytes.size(), w, h, w * 3, GrabFormat::kRgb24, true};
  const int presents = rig.driver.presents;
  // FrameReady only posts a call; the present count stays put until the posted call has run and a
  // Tick asks for a frame.
  rig.sinks[0]->FrameReady(frame);
  EXPECT_EQ(rig.driver.presents, presents);  // not on the streaming thread
  rig.RunPosted();
  rig.driver.Tick();
  ASSERT_EQ(rig.driver.presents, presents + 1);
  // Exposed again, the window gets the same frame.
  rig.driver.Tick();
  // A second Tick with no new frame presents again from what was kept.
  EXPECT_EQ(rig.driver.presents, presents + 2);
  EXPECT_EQ(rig.LeftHalf(), kRed);
  EXPECT_EQ(rig.RightHalf(), kBlue);
  // Closing detaches the composer before it goes.
  rig.Key(OutputKey::kEscape);
  // Escape closed the output, which called attach_movie a second time, with nullptr.
  ASSERT_EQ(rig.sinks.size(), 2u);
  EXPECT_EQ(rig.sinks[1], nullptr);
}

TEST(StereoVisionKeys, TheMainWindowsKeysAreForwardedAsItsCommands) {
  struct Case {
    OutputKey key;
    bool down, shift;
    CommandId command;
  };
  // Backspace and Space fire on press, with Shift choosing the movie step; every other key fires
  // on release.
  const Case cases[] = {
      {OutputKey::kBackspace, true, false, CommandId::kPrevious},
      {OutputKey::kBackspace, true, true, CommandId::kMoviePreviousFrame},
      {OutputKey::kSpace, true, false, CommandId::kNext},
      {OutputKey::kSpace, true, true, CommandId::kMovieNextFrame},
      {OutputKey::kEnter, false, false, CommandId::kFullScreenBySelection},
      {OutputKey::kHome, false, false, CommandId::kFloatReset},
      {OutputKey::kUp, false, false, CommandId::kFloatReset},
      {OutputKey::kLeft, false, false, CommandId::kFloatFront},
      {OutputKey::kRight, false, false, CommandId::kFloatBack},
      {OutputKey::kDown, false, false, CommandId::kFloatResetDown},
      {OutputKey::kDigit0, false, false, CommandId::kDigitFirst},
      {OutputKey::kDigit9, false, false, CommandId::kDigitLast},
      {OutputKey::kA, false, false, CommandId::kSlideShow},
      {OutputKey::kT, false, false, CommandId::kComment},
      {OutputKey::kF2, false, false, CommandId::kMoviePause},
      {OutputKey::kF3, false, false, CommandId::kMovieRestart},
  };
  Rig rig;
  ASSERT_TRUE(rig.output->Show());
  for (const Case& c : cases) {
    // Traces the command as an integer so a failing row can be found.
    SCOPED_TRACE(ToInt(c.command));
    // Cleared for each case so each key is checked alone.
    rig.commands.clear();
    rig.Key(c.key, c.down, c.shift);
    EXPECT_EQ(rig.commands, std::vector<CommandId>{c.command});
    // The other direction of the same key does nothing.
    rig.Key(c.key, !c.down, c.shift);
    EXPECT_EQ(rig.commands.size(), 1u);
  }
  rig.commands.clear();
  // Left and right button presses map to movie pause and restart without any key.
  rig.driver.events->ButtonDown(OutputButton::kLeft);
  rig.driver.events->ButtonDown(OutputButton::kRight);
  EXPECT_EQ(rig.commands,
            (std::vector<CommandId>{CommandId::kMoviePause, CommandId::kMovieRestart}));
}

TEST(StereoVisionKeys, TheOutputsOwnKeysChangeTheView) {
  Rig rig;
  ASSERT_TRUE(rig.output->Show());
  rig.driver.Tick();
  // J sets zoom 100 and clears fit; all keys here use the default release direction.
  rig.Key(OutputKey::kJ);
  EXPECT_EQ(rig.view.zoom, 100);
  EXPECT_EQ(rig.view.fit, 0);
  // PageUp adds 10, 100 to 110, and one wheel step of -120 takes it back to 100.
  rig.Key(OutputKey::kPageUp);
  EXPECT_EQ(rig.view.zoom, 110);
  rig.driver.events->Wheel(-120);
  EXPECT_EQ(rig.view.zoom, 100);
  rig.Key(OutputKey::kW);
  EXPECT_EQ(rig.view.zoom, 200);
  rig.Key(OutputKey::kF);
  EXPECT_EQ(rig.view.fit, 1);
  rig.Key(OutputKey::kH);
  EXPECT_EQ(rig.view.help_on, 1);
  // F1 turns help off again after H turned it on.
  rig.Key(OutputKey::kF1);
  EXPECT_EQ(rig.view.help_on, 0);
  rig.Key(OutputKey::kM);  // M alone does nothing
  EXPECT_EQ(rig.view.width_mode, kWidthNormal);
  // Shift+M toggles between normal and double width.
  rig.Key(OutputKey::kM, false, true);
  EXPECT_EQ(rig.view.width_mode, kWidthDouble);
  rig.Key(OutputKey::kM, false, true);
  EXPECT_EQ(rig.view.width_mode, kWidthNormal);
  // None of these keys reaches the main window as a command.
  EXPECT_TRUE(rig.commands.empty());
}

TEST(StereoVisionKeys, ZoomingOutStopsAtTenAndInFromZeroStepsByOne) {
  Rig rig;
  ASSERT_TRUE(rig.output->Show());
  rig.Key(OutputKey::kJ);
  // Forty PageDown presses from 100 are enough to reach the floor, which holds at 10.
  for (int i = 0; i < 40; ++i) rig.Key(OutputKey::kPageDown);
  EXPECT_EQ(rig.view.zoom, 10);
  rig.Key(OutputKey::kPageUp);
  // From the floor PageUp adds 1, 10 to 11, where from 100 it added 10.
  EXPECT_EQ(rig.view.zoom, 11);
}

TEST(StereoVisionCleanUp, EscClosesAndReleasesEverythingInOrder) {
  Rig rig;
  ASSERT_TRUE(rig.output->Show());
  // calls is cleared after a Tick so that only the close sequence is recorded.
  rig.driver.Tick();
  rig.driver.calls.clear();
  // Escape leads to close first; then the surface, the device and the graphics are released in
  // that order.
  rig.Key(OutputKey::kEscape);
  EXPECT_FALSE(rig.output->is_open());
  EXPECT_EQ(rig.view.stereo_vision_active, 0);
  EXPECT_FALSE(rig.output->stereo_surface().valid());
  const std::vector<std::string> order = {"close", "surface released", "release device",
                                          "release graphics"};
  EXPECT_EQ(rig.driver.calls, order);
  // objects_left is 0, so the release reports nothing.
  EXPECT_TRUE(rig.shell.boxes.empty());
  // It can run again.
  EXPECT_TRUE(rig.output->Show());
}

TEST(StereoVisionCleanUp, ObjectsOutlivingTheDeviceAreReported) {
  Rig rig;
  // ReleaseDevice reports 2 objects left, which Close turns into one error box.
  rig.driver.objects_left = 2;
  ASSERT_TRUE(rig.output->Show());
  rig.output->Close();
  ASSERT_EQ(rig.shell.boxes.size(), 1u);
  EXPECT_EQ(rig.shell.boxes[0].text, "Failed to release all OpenGL objects.");
  EXPECT_EQ(rig.shell.boxes[0].caption, "Lumet 3D Vision Error");
}

}  // namespace
}  // namespace tavora
