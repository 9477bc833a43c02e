/*
 * These tests drive the stereo multiplexer bin from MakeStereoMultiplexer through real pipelines.
 * Build parses a launch description whose two sources end in elements named left_end and
 * right_end, links them to the bin's Input0 and Input1 pads, and links its Output pad to an
 * appsink named out. Run then plays to the end, keeping the first sample's format, size and rate
 * plus each frame's timestamps and probe colours; EndsInError instead waits for an error or end of
 * stream. pipeline_ holds one pipeline at a time, so loops call Reset before the next Build, and
 * TearDown resets too. HandFedMultiplexer swaps videotestsrc for appsrc buffers with known grey
 * rows, and SourceEvents records the flush and segment events each source sees.
 */
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "movie/gst/stereo_multiplexer.h"

namespace tavora {
namespace {

// Every wait is bounded by this, so a stalled pipeline ends the test as a failure instead of
// hanging it.
constexpr GstClockTime kWait = 10 * GST_SECOND;

enum class Colour { kRed, kBlue, kBlack, kOther };

// gtest uses this to print a Colour by name in failure messages; the array follows the enum's
// order.
void PrintTo(Colour colour, std::ostream* os) {
  constexpr const char* kNames[] = {"red", "blue", "black", "other"};
  *os << kNames[static_cast<int>(colour)];
}

// What a pixel of a solid videotestsrc colour looks like in either format.
Colour ColourAt(const GstVideoFrame& frame, int x, int y) {
  // The row start uses the plane stride, since rows may be padded past width × bytes per pixel.
  const uint8_t* row = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) +
                       y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  // BGR stores blue, green, red, so pure red reads 0, 0, 255.
  if (GST_VIDEO_FRAME_FORMAT(&frame) == GST_VIDEO_FORMAT_BGR) {
    const uint8_t* p = row + 3 * x;
    if (p[0] == 0 && p[1] == 0 && p[2] == 255) return Colour::kRed;
    if (p[0] == 255 && p[1] == 0 && p[2] == 0) return Colour::kBlue;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) return Colour::kBlack;
    return Colour::kOther;
  }
  // YUY2 packs two pixels into four bytes; x & ~1 snaps to the pair's start, and each pixel takes
  // 2 bytes.
  const uint8_t* p = row + 2 * (x & ~1);  // Y0 U Y1 V
  // Red has V well above U, blue the reverse; black has low luma and both chroma bytes near the
  // neutral middle.
  if (p[3] > p[1] + 64) return Colour::kRed;
  if (p[1] > p[3] + 64) return Colour::kBlue;
  if (p[0] < 20 && p[1] > 120 && p[1] < 136 && p[3] > 120 && p[3] < 136) return Colour::kBlack;
  return Colour::kOther;
}

struct OutputFrame {
  GstClockTime pts, duration;
  std::vector<Colour> probes;  // the colours at the probe points, in order
};

struct Output {
  std::string format;
  // -1 means no sample arrived.
  int width = 0, height = 0, rate_n = -1, rate_d = -1;
  std::vector<OutputFrame> frames;
  bool error = false;
};

using Probe = std::pair<int, int>;

// For example, TestSource("left", "red", "BGR", 64, 48, "25/1", 3) gives "videotestsrc
// name=left_src pattern=red num-buffers=3 ! capsfilter name=left_end caps=..." with the format,
// size and rate forced. It is left unlinked at the end so Build can link it by name.
std::string TestSource(const char* eye, const char* pattern, const char* format, int width,
                       int height, const char* rate, int buffers) {
  return std::string("videotestsrc name=") + eye + "_src pattern=" + pattern +
         " num-buffers=" + std::to_string(buffers) + " ! capsfilter name=" + eye +
         "_end caps=\"video/x-raw,format=" + format + ",width=" + std::to_string(width) +
         ",height=" + std::to_string(height) + ",framerate=" + rate + "\" ";
}

class StereoMultiplexer : public testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void TearDown() override { Reset(); }

  void Reset() {
    // With no pipeline it returns at once, so the TearDown after a loop's own Reset does nothing.
    if (pipeline_ == nullptr) return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
  }

  // The two sources (ending in elements named left_end and right_end) into the multiplexer bin,
  // its output into an appsink that takes frames as fast as they come. False when an input's
  // caps cannot link at all.
  bool Build(const std::string& sources, const MultiplexerOptions& options = {}) {
    GError* error = nullptr;
    // The appsink is appended unlinked. sync=false makes it take buffers without waiting on the
    // clock.
    pipeline_ = gst_parse_launch((sources + " appsink name=out sync=false").c_str(), &error);
    if (error != nullptr) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return false;
    }
    GstElement* mux = MakeStereoMultiplexer(options);
    if (mux == nullptr) {
      ADD_FAILURE() << "no multiplexer";
      return false;
    }
    // The bin takes the new element, so the pipeline now owns it.
    gst_bin_add(GST_BIN(pipeline_), mux);
    // The links are made by pad name and stop at the first that fails, which happens when caps
    // cannot link at all.
    return gst_element_link_pads(Child("left_end"), "src", mux, "Input0") &&
           gst_element_link_pads(Child("right_end"), "src", mux, "Input1") &&
           gst_element_link_pads(mux, "Output", Child("out"), "sink");
  }

  // Borrowed: the pipeline keeps its children.
  GstElement* Child(const char* name) {
    // gst_bin_get_by_name adds a reference; dropping it at once still leaves the pointer valid
    // while the pipeline holds the child.
    GstElement* child = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    gst_object_unref(child);
    return child;
  }

  // Format, size and rate come only from the first sample; later caps are not recorded.
  static void Record(Output& output, GstSample* sample, const std::vector<Probe>& probes) {
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    if (output.frames.empty()) {
      output.format = gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
      output.width = GST_VIDEO_INFO_WIDTH(&info);
      output.height = GST_VIDEO_INFO_HEIGHT(&info);
      output.rate_n = GST_VIDEO_INFO_FPS_N(&info);
      output.rate_d = GST_VIDEO_INFO_FPS_D(&info);
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    OutputFrame frame{GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), {}};
    GstVideoFrame mapped;
    // If mapping fails, the frame is still recorded but with no probes, so any probe comparison
    // fails.
    if (gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
      for (const Probe& p : probes) frame.probes.push_back(ColourAt(mapped, p.first, p.second));
      gst_video_frame_unmap(&mapped);
    }
    output.frames.push_back(frame);
  }

  // Plays to the end (or the first error), recording every output frame.
  Output Run(const std::vector<Probe>& probes = {}) {
    Output output;
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    GstAppSink* sink = GST_APP_SINK(Child("out"));
    // A null sample means end of stream or kWait with nothing new; either way the loop ends.
    while (GstSample* sample = gst_app_sink_try_pull_sample(sink, kWait)) {
      Record(output, sample, probes);
      gst_sample_unref(sample);
    }
    GstBus* bus = gst_element_get_bus(pipeline_);
    // A non-blocking pop after the loop still finds an error posted earlier, and ignores end of
    // stream.
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    output.error = message != nullptr;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
    return output;
  }

  // This is true only when an error arrives before end of stream within kWait; a timeout gives
  // false.
  bool EndsInError() {
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline_);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, kWait, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    const bool error = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
    return error;
  }

  GstElement* pipeline_ = nullptr;
};

TEST_F(StereoMultiplexer, JoinsEachEyeIntoItsHalf) {
  struct Case {
    const char* format;
    bool rgb_only;
  };
  // BGR and YUY2 come out in their own format; in rgb_only mode BGR still passes as BGR.
  for (const Case& c : {Case{"BGR", false}, Case{"YUY2", false}, Case{"BGR", true}}) {
    SCOPED_TRACE(std::string(c.format) + (c.rgb_only ? " rgb-only" : ""));
    ASSERT_TRUE(Build(TestSource("left", "red", c.format, 640, 480, "25/1", 3) +
                          TestSource("right", "blue", c.format, 640, 480, "25/1", 3),
                      {.rgb_only = c.rgb_only}));
    // The probes sit at opposite corners of each half: two 640-wide eyes make 1280, so the right
    // half starts at x = 640.
    const Output out = Run({{0, 0}, {638, 479}, {640, 0}, {1278, 479}});
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.format, c.format);
    EXPECT_EQ(out.width, 1280);
    EXPECT_EQ(out.height, 480);
    ASSERT_EQ(out.frames.size(), 3u);
    for (const OutputFrame& f : out.frames)
      EXPECT_EQ(f.probes, (std::vector{Colour::kRed, Colour::kRed, Colour::kBlue, Colour::kBlue}));
    Reset();
  }
}

TEST_F(StereoMultiplexer, RefusesInputsItCannotJoin) {
  struct Case {
    const char *name, *left_format, *right_format;
    int left_width, right_width;
    bool rgb_only;
  };
  for (const Case& c : {Case{"YUY2 in RGB-only mode", "YUY2", "YUY2", 64, 64, true},
                        Case{"formats differ", "BGR", "YUY2", 64, 64, false},
                        Case{"sizes differ", "BGR", "BGR", 64, 32, false},
                        Case{"odd YUY2 width", "YUY2", "YUY2", 63, 63, false}}) {
    SCOPED_TRACE(c.name);
    // Refused either when linking or when the caps arrive.
    const bool linked =
        Build(TestSource("left", "red", c.left_format, c.left_width, 48, "25/1", 3) +
                  TestSource("right", "blue", c.right_format, c.right_width, 48, "25/1", 3),
              {.rgb_only = c.rgb_only});
    // It passes if Build could not link, or if linked playing produces an error.
    EXPECT_TRUE(!linked || EndsInError());
    Reset();
  }
}

TEST_F(StereoMultiplexer, ParallaxShiftsBothHalvesAndBlackensTheRest) {
  ASSERT_TRUE(Build(TestSource("left", "red", "BGR", 64, 48, "25/1", 1) +
                        TestSource("right", "blue", "BGR", 64, 48, "25/1", 1),
                    {.parallax_x = -8}));
  // Half the shift (4 columns) in, 56 columns of content in each half.
  const Output out =
      Run({{3, 0}, {4, 0}, {59, 47}, {60, 47}, {67, 0}, {68, 0}, {123, 0}, {124, 0}});
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames[0].probes,
            (std::vector{Colour::kBlack, Colour::kRed, Colour::kRed, Colour::kBlack, Colour::kBlack,
                         Colour::kBlue, Colour::kBlue, Colour::kBlack}));
}

TEST_F(StereoMultiplexer, AnEyeThatEndsEarlyKeepsItsLastFrame) {
  // The left eye has 3 buffers and the right 10.
  ASSERT_TRUE(Build(TestSource("left", "red", "BGR", 64, 48, "25/1", 3) +
                    TestSource("right", "blue", "BGR", 64, 48, "25/1", 10)));
  const Output out = Run({{0, 0}, {64, 0}});
  EXPECT_FALSE(out.error);
  ASSERT_EQ(out.frames.size(), 10u);
  // The output runs to the longer eye: 10 frames, the last at 9/25 s, with the left still red from
  // its last frame.
  EXPECT_EQ(out.frames.back().pts, 9 * GST_SECOND / 25);
  EXPECT_EQ(out.frames.back().probes, (std::vector{Colour::kRed, Colour::kBlue}));
}

TEST_F(StereoMultiplexer, OutputRateFollowsTheInputs) {
  struct Case {
    const char* rate;
    int n, d;
  };
  for (const Case& c : {Case{"25/1", 25, 1}, Case{"30000/1001", 30000, 1001}}) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(Build(TestSource("left", "red", "BGR", 64, 48, c.rate, 8) +
                      TestSource("right", "blue", "BGR", 64, 48, c.rate, 8)));
    const Output out = Run();
    EXPECT_EQ(out.rate_n, c.n);
    EXPECT_EQ(out.rate_d, c.d);
    // One output frame for each input pair: nothing repeated, nothing dropped.
    ASSERT_EQ(out.frames.size(), 8u);
    for (size_t i = 1; i < out.frames.size(); ++i)
      EXPECT_NEAR(static_cast<double>(out.frames[i].pts - out.frames[i - 1].pts), 1e9 * c.d / c.n,
                  1.0);
    Reset();
  }
}

// Frames of a few rows, each row one grey value, pushed by hand with the given frame rate.
class HandFedMultiplexer : public StereoMultiplexer {
 protected:
  static constexpr int kWidth = 8, kHeight = 8;

  void BuildHandFed(const char* rate, const MultiplexerOptions& options) {
    std::string sources;
    for (const char* eye : {"left", "right"})
      sources += std::string("appsrc name=") + eye +
                 "_src format=time caps=\"video/x-raw,format=BGR,width=" + std::to_string(kWidth) +
                 ",height=" + std::to_string(kHeight) + ",framerate=" + rate +
                 "\" ! identity name=" + eye + "_end ";
    ASSERT_TRUE(Build(sources, options));
  }

  // Frames every 100 ms; row y of the left eye is grey y + 1, of the right eye y + 101.
  void Feed(int frames) {
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    for (int eye = 0; eye < 2; ++eye) {
      GstAppSrc* src = GST_APP_SRC(Child(eye == 0 ? "left_src" : "right_src"));
      for (int i = 0; i < frames; ++i) {
        // A BGR row of 8 pixels is 24 bytes, already a multiple of 4, so a frame is 192 bytes.
        const int stride = GST_ROUND_UP_4(3 * kWidth);
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, stride * kHeight, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int y = 0; y < kHeight; ++y)
          std::memset(map.data + y * stride, eye * 100 + y + 1, stride);
        gst_buffer_unmap(buffer, &map);
        // Frames start at 0, 100, 200 … ms, so 4 frames cover 400 ms.
        GST_BUFFER_PTS(buffer) = i * 100 * GST_MSECOND;
        GST_BUFFER_DURATION(buffer) = 100 * GST_MSECOND;
        gst_app_src_push_buffer(src, buffer);
      }
      // Ending each stream lets Run stop at end of stream instead of waiting out kWait.
      gst_app_src_end_of_stream(src);
    }
  }

  // The grey value of each output row at column x of the first frame.
  std::array<int, kHeight> Column(int x) {
    std::array<int, kHeight> greys{};
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(Child("out")), kWait);
    if (sample == nullptr) return greys;
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
      for (int y = 0; y < kHeight; ++y)
        greys[y] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(
            &frame, 0))[y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0) + 3 * x];
      gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    return greys;
  }
};

TEST_F(HandFedMultiplexer, InputsWithoutFrameRateUseTheDefaultStep) {
  struct Case {
    int step_ms, n, d;
  };
  // A 30 ms step gives 1000/30 = 100/3 fps, and 50 ms gives 20/1.
  for (const Case& c : {Case{30, 100, 3}, Case{50, 20, 1}}) {
    SCOPED_TRACE(c.step_ms);
    BuildHandFed("0/1", {.default_step_ms = c.step_ms});
    Feed(4);
    const Output out = Run();
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.rate_n, c.n);
    EXPECT_EQ(out.rate_d, c.d);
    // 400 ms of input on a grid of the step, each step taken once.
    EXPECT_GE(out.frames.size(), static_cast<size_t>(400 / c.step_ms));
    for (size_t i = 1; i < out.frames.size(); ++i)
      EXPECT_EQ(out.frames[i].pts - out.frames[i - 1].pts, c.step_ms * GST_MSECOND);
    Reset();
  }
}

// A vertical shift of -2 drops the left eye's 2 bottom rows and the right eye's 2 top rows; both
// are placed one row up from the bottom.
TEST_F(HandFedMultiplexer, VerticalParallaxCountsRowsFromThePicturesBottom) {
  BuildHandFed("25/1", {.parallax_y = -2});
  Feed(1);
  // The left eye keeps its rows 0–5 (greys 1–6) in output rows 1–6; output rows 0 and 7 are black.
  EXPECT_EQ(Column(0), (std::array<int, kHeight>{0, 1, 2, 3, 4, 5, 6, 0}));
  // The right eye keeps its rows 2–7 (greys 103–108), also in output rows 1–6.
  EXPECT_EQ(Column(kWidth), (std::array<int, kHeight>{0, 103, 104, 105, 106, 107, 108, 0}));
}

// Records, for one source, whether a flush passed and the last segment it sent.
struct SourceEvents {
  bool flushed = false;
  double rate = 0;
  GstClockTime start = GST_CLOCK_TIME_NONE;

  // FLUSH_START sets flushed, and each SEGMENT overwrites rate and start. The probe returns OK, so
  // every event passes on unchanged.
  static GstPadProbeReturn OnEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<SourceEvents*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_START) self->flushed = true;
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      self->rate = segment->rate;
      self->start = segment->start;
    }
    return GST_PAD_PROBE_OK;
  }
};

TEST_F(StereoMultiplexer, FlushingSeekReachesBothInputs) {
  // 250 buffers at 25 fps last 10 s, so the seek to 1 s lands inside the stream.
  ASSERT_TRUE(Build(TestSource("left", "red", "BGR", 64, 48, "25/1", 250) +
                    TestSource("right", "blue", "BGR", 64, 48, "25/1", 250)));
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  // The pipeline must be prerolled before the seek.
  ASSERT_EQ(gst_element_get_state(pipeline_, nullptr, nullptr, kWait), GST_STATE_CHANGE_SUCCESS);
  SourceEvents events[2];
  const char* names[2] = {"left_src", "right_src"};
  for (int i = 0; i < 2; ++i) {
    GstPad* pad = gst_element_get_static_pad(Child(names[i]), "src");
    // The probe is placed on each source's src pad for downstream and flush events, filling
    // events[i].
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      SourceEvents::OnEvent, &events[i], nullptr);
    gst_object_unref(pad);
  }
  // A seek at rate 2.0 to 1 s, sent to the pipeline, must pass back through the multiplexer to
  // both sources.
  ASSERT_TRUE(
      gst_element_seek(pipeline_, 2.0, GST_FORMAT_TIME,
                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                       GST_SEEK_TYPE_SET, GST_SECOND, GST_SEEK_TYPE_NONE, -1));
  // The flushing seek makes the pipeline preroll again; this waits for that.
  ASSERT_EQ(gst_element_get_state(pipeline_, nullptr, nullptr, kWait), GST_STATE_CHANGE_SUCCESS);
  for (const SourceEvents& e : events) {
    EXPECT_TRUE(e.flushed);
    EXPECT_EQ(e.start, GST_SECOND);
    EXPECT_EQ(e.rate, 2.0);
  }
  GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(Child("out")), kWait);
  ASSERT_NE(sample, nullptr);
  // The accurate seek must preroll exactly on the 1 s frame.
  EXPECT_EQ(GST_BUFFER_PTS(gst_sample_get_buffer(sample)), GST_SECOND);
  gst_sample_unref(sample);
}

}  // namespace
}  // namespace tavora
