// Movies as people have them, one per container and codec and one per awkward property, made here
// with ffmpeg. Every frame carries its number, so each check reads which frame reached the screen
// and holds it against ffmpeg's own decode: `--render --at` a time in the middle of a frame, a step
// forward and two back from there, and the last stretch played to the end. A cut and damaged copy
// of each ends like the end of the movie.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "movie/control_panel_logic.h"
#include "movie/gst/gst_movie_player.h"
#include "movie_fixtures/movie_fixtures.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fx = fixtures;

enum class Shape { kOneFile, kTwoStreamAvi, kLeftRightPair };

struct Format {
  const char* name;
  const char* file;
  std::vector<std::string> output;  // ffmpeg's output options for a one-file movie
  fx::MovieRecipe recipe = {};
  int rotation = 0;  // degrees clockwise, written into the file after encoding
  Shape shape = Shape::kOneFile;
  // A bare stream has no time stamps: its frame n is shown from n / rate. (ffmpeg's reader
  // stamps the first frame of such a stream 0 and the second 2 / rate.)
  bool stamped = true;
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const std::vector<std::string> kWithTone = {"-map", "0:v", "-map", "1:a"};
const std::vector<std::string> kH264 = {"-c:v", "libx264", "-preset",  "ultrafast",
                                        "-g",   "25",      "-pix_fmt", "yuv420p"};
const std::vector<std::string> kAac = {"-c:a", "aac"};

fx::MovieRecipe WithSound(fx::MovieRecipe r = {}) {
  r.sound = true;
  return r;
}

const Format kFormats[] = {
    {"AviMjpegPcm", "mjpeg.avi",
     Join({kWithTone, {"-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le", "-f", "avi"}}),
     WithSound()},
    {"AviMpeg4Mp3", "mpeg4.avi",
     Join({kWithTone, {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "libmp3lame", "-f", "avi"}}),
     WithSound()},
    {"MovH264Aac", "h264.mov", Join({kWithTone, kH264, kAac, {"-f", "mov"}}), WithSound()},
    {"QtH264Aac", "h264.qt", Join({kWithTone, kH264, kAac, {"-f", "mov"}}), WithSound()},
    {"MpgMpeg1Mp2", "mpeg1.mpg",
     Join({kWithTone,
           {"-c:v", "mpeg1video", "-g", "12", "-bf", "2", "-q:v", "3", "-c:a", "mp2", "-f",
            "mpeg"}}),
     WithSound()},
    {"MpegMpeg2WithBFramesMp2", "mpeg2.mpeg",
     Join(
         {kWithTone,
          {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "3", "-c:a", "mp2", "-f", "vob"}}),
     WithSound()},
    {"M1vBareStream",
     "bare.m1v",
     {"-c:v", "mpeg1video", "-g", "12", "-bf", "2", "-q:v", "3", "-f", "mpeg1video"},
     {},
     0,
     Shape::kOneFile,
     false},
    {"WmvWmv2Wma", "wmv2.wmv",
     Join({kWithTone, {"-c:v", "wmv2", "-q:v", "3", "-c:a", "wmav2", "-f", "asf"}}), WithSound()},
    {"Mp4H264Aac", "h264.mp4", Join({kWithTone, kH264, kAac}), WithSound()},
    {"Mp4Hevc8Bit", "hevc8.mp4",
     Join({kWithTone,
           {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", "-tag:v",
            "hvc1"},
           kAac}),
     WithSound()},
    {"Mp4Hevc10Bit", "hevc10.mp4",
     Join({kWithTone,
           {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
            "-tag:v", "hvc1"},
           kAac}),
     WithSound()},
    {"MtsH264Ac3", "CLIP.MTS", Join({kWithTone, kH264, {"-c:a", "ac3", "-f", "mpegts"}}),
     WithSound()},
    // 4:4:4, which H.264 allows at odd sizes.
    {"OddWidthAndHeight",
     "odd.mp4",
     {"-vf", "pad=iw+1:ih+1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"}},
    {"Ntsc2997", "ntsc.mp4", kH264, {.frames = 75, .fps_num = 30000, .fps_den = 1001}},
    // 25 frames a second for a second, then 10.
    {"VariableFrameRate", "vfr.mp4",
     Join({{"-vf", "setpts='if(lt(N,25),N*0.04,1.0+(N-25)*0.1)/TB'", "-fps_mode", "passthrough"},
           kH264})},
    {"LongGopWithBFrames",
     "gop.mp4",
     {"-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-bf", "3", "-sc_threshold", "0",
      "-x264-params", "b-pyramid=normal", "-pix_fmt", "yuv420p"},
     {.frames = 150}},
    {"Rotated180", "turned.mp4", Join({{"-vf", "hflip,vflip"}, kH264}), {}, 180},
    {"Rotated90", "portrait.mp4", Join({{"-vf", "transpose=1"}, kH264}), {}, 90},
    {"PixelAspect2To1", "anamorphic.mp4", Join({{"-vf", "scale=320:240,setsar=2"}, kH264})},
    // The sound is the first stream and starts half a second before the picture.
    {"SoundFirst", "soundfirst.mp4",
     Join({{"-map", "1:a", "-map", "0:v", "-vf", "setpts=PTS+0.5/TB"}, kH264, kAac}), WithSound()},
    {"SoundAfterThePicture", "soundlate.mp4", Join({kWithTone, kH264, kAac}),
     WithSound({.sound_delay_s = 0.5})},
    {"NoSound", "silent.mp4", kH264},
    {"Bt709Limited", "bt709.mp4",
     Join({{"-vf", "scale=out_color_matrix=bt709:out_range=tv"},
           kH264,
           {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}})},
    {"Bt709Full",
     "bt709full.mp4",
     {"-vf", "scale=out_color_matrix=bt709:out_range=pc", "-c:v", "libx264", "-preset", "ultrafast",
      "-g", "25", "-pix_fmt", "yuvj420p", "-colorspace", "bt709", "-color_primaries", "bt709",
      "-color_trc", "bt709", "-color_range", "pc"}},
    {"TwoStreamAvi", "camera.avi", {}, WithSound(), 0, Shape::kTwoStreamAvi},
    {"LeftRightPair", "left.mp4", {}, WithSound(), 0, Shape::kLeftRightPair},
};

using fx::EyeView;

// The frames ffmpeg decodes for each eye, with their start times.
struct Reference {
  fx::VideoProbe probe;
  std::vector<std::vector<uint8_t>> frames[2];
  int width = 0, height = 0;  // of a decoded frame
  bool split = true;          // both eyes in each frame; else one stream per eye

  EyeView At(int eye, size_t index) const {
    const auto& list = frames[split ? 0 : eye];
    if (index >= list.size()) return {};
    const int w = split ? width / 2 : width;
    const uint8_t* top = list[index].data() + (split ? size_t(3) * size_t(eye * w) : 0);
    return fx::ReadView(top, ptrdiff_t(width) * 3, w, height);
  }
};

class MovieFormats : public testing::TestWithParam<Format> {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override {
    if (!fx::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed to make the movies";
    ASSERT_TRUE(Make()) << log;
    ASSERT_TRUE(Decode()) << log;
  }

  bool Make() {
    const Format& f = GetParam();
    left = folder.File(f.file);
    switch (f.shape) {
      case Shape::kTwoStreamAvi:
        return fx::MakeTwoStreamAvi(left, f.recipe, &log);
      case Shape::kLeftRightPair:
        right = folder.File("right.mp4");
        return fx::MakeLeftRightPair(left, right, f.recipe, &log);
      case Shape::kOneFile:
        break;
    }
    if (f.rotation == 0) return fx::MakeMovie(left, f.recipe, f.output, &log);
    const std::string plain = folder.File("plain.mp4");
    return fx::MakeMovie(plain, f.recipe, f.output, &log) &&
           fx::CopyWithDisplayRotation(plain, left, f.rotation, &log);
  }

  bool Decode() {
    const Format& f = GetParam();
    if (!fx::ProbeVideo(left, 0, &ref.probe, &log)) return false;
    ref.width = ref.probe.shown_width();
    ref.height = ref.probe.shown_height();
    ref.split = f.shape == Shape::kOneFile;
    if (!fx::DecodeFrames(left, 0, ref.width, ref.height, &ref.frames[0], &log)) return false;
    if (f.shape == Shape::kTwoStreamAvi)
      return fx::DecodeFrames(left, 1, ref.width, ref.height, &ref.frames[1], &log);
    if (f.shape == Shape::kLeftRightPair)
      return fx::DecodeFrames(right, 0, ref.width, ref.height, &ref.frames[1], &log);
    return true;
  }

  // The frame whose middle is asked for, just past the movie's middle (between key frames in the
  // long GOP), and that middle in milliseconds from the movie's start.
  size_t asked() const { return ref.frames[0].size() / 2 + 3; }
  int AskedMs() const { return (StartMs(asked()) + StartMs(asked() + 1)) / 2; }
  // Where frame i starts, in milliseconds from the movie's start.
  int StartMs(size_t i) const {
    if (!GetParam().stamped) return int(std::lround(i * Frame() * 1000.0));
    return int(std::lround((ref.probe.frame_starts[i] - ref.probe.movie_start) * 1000.0));
  }
  double Frame() const {
    const fx::MovieRecipe& r = GetParam().recipe;
    return double(r.fps_den) / r.fps_num;
  }
  // The frame ffmpeg's decode shows at `ms`: the last one starting at or before it.
  size_t ShownAt(int ms) const {
    if (!GetParam().stamped) return size_t(std::floor(ms / 1000.0 / Frame()));
    size_t shown = 0;
    const auto& t = ref.probe.frame_starts;
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] - ref.probe.movie_start <= ms / 1000.0 + 1e-9) shown = i;
    return shown;
  }

  fx::TempFolder folder;
  std::string left, right, log;
  Reference ref;
};

void ExpectColoursClose(const fx::MeanColour& got, const fx::MeanColour& want) {
  constexpr int kLevels = 8;
  EXPECT_NEAR(got.b, want.b, kLevels);
  EXPECT_NEAR(got.g, want.g, kLevels);
  EXPECT_NEAR(got.r, want.r, kLevels);
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

std::string RenderCommand(const std::string& out, int ms, int width, int height,
                          const std::string& left, const std::string& right) {
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", ms / 1000.0);
  return "timeout 120 " + std::string(TAVORA_EXE) + " --render " + Quoted(out) + " --at " + at +
         " --window " + std::to_string(width) + "x" + std::to_string(height) + " " + Quoted(left) +
         (right.empty() ? "" : " " + Quoted(right));
}

TEST_P(MovieFormats, RenderAtATimeShowsTheFrameFfmpegShowsThere) {
  const int ms = AskedMs();
  const size_t want = ShownAt(ms);
  // The window the movie's shown frame fits exactly: side by side, each eye in its half.
  const int width = GetParam().shape == Shape::kOneFile ? ref.width : 2 * ref.width;
  const int height = ref.height;
  const int display_width = GetParam().name == std::string("PixelAspect2To1") ? 2 * width : width;
  const std::string out = folder.File("frame.png");
  ASSERT_EQ(test::RunQuiet(RenderCommand(out, ms, display_width, height, left, right)), 0)
      << RenderCommand(out, ms, display_width, height, left, right);
  const QImage image = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_BGR888);
  ASSERT_EQ(image.width(), display_width);
  for (int eye = 0; eye < 2; ++eye) {
    SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
    const int half = display_width / 2;
    const EyeView got = fx::ReadView(image.constBits() + size_t(3) * size_t(eye * half),
                                     image.bytesPerLine(), half, image.height());
    const EyeView expected = ref.At(eye, want);
    ASSERT_GE(expected.counter, 0) << "ffmpeg's frame " << want << " carries no number";
    EXPECT_EQ(got.counter, expected.counter) << "at " << ms << " ms";
    ExpectColoursClose(got.colour, expected.colour);
  }
}

// The numbers of the left eye of every frame the player hands on.
class CounterRecorder : public MovieFrameSink {
 public:
  void FrameReady(const GrabbedFrame& frame) override {
    const int half = frame.width / 2;
    std::vector<uint8_t> grey(size_t(half) * size_t(frame.height) * 3);
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = frame.bytes + size_t(y) * size_t(frame.stride);
      for (int x = 0; x < half; ++x) {
        const uint8_t level =
            frame.format == GrabFormat::kYuy2 ? row[2 * x] : row[3 * x + 1];  // luma, or green
        std::fill_n(grey.begin() + (size_t(y) * half + x) * 3, 3, level);
      }
    }
    // BGR rows arrive top-down here (the sink hands them before they are turned upright).
    const int counter = fx::ReadFrameCounter(grey.data(), ptrdiff_t(half) * 3, half, frame.height);
    std::lock_guard<std::mutex> hold(lock_);
    if (counter >= 0) seen.push_back(counter);
  }
  std::vector<int> Seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen;
  }

 private:
  std::mutex lock_;
  std::vector<int> seen;
};

class MoviePlay : public MovieFormats {
 protected:
  void SetUp() override {
    MovieFormats::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    view.client = ClientRect{0, 0, 640, 240};
    MoviePlayerEnvironment env;
    env.post_to_window = [this](std::function<void()> call) { window.Post(std::move(call)); };
    env.pipeline.audio_sink = "fakesink";
    player = std::make_unique<GstMoviePlayer>(shell, view, picture, exchange, std::move(env));
  }

  bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      window.Pump();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The left eye's number in the frame shown once the pipeline has settled.
  int Shown() {
    player->pipeline()->WaitSettled(10000);
    return fx::ReadFrameImageEye(player->CurrentFrameImage(), 0).counter;
  }

  void SeekTo(int ms) {
    player->session().position_ms = ms;
    player->session().SeekTo();
  }

  test::RecordingShell shell;
  ViewState view;
  PictureState picture;
  MovieFrameExchange exchange;
  test::WindowQueue window;
  std::unique_ptr<GstMoviePlayer> player;
};

TEST_P(MoviePlay, StepsLandOnTheNeighbouringFramesAndThePlayReachesTheEnd) {
  ASSERT_TRUE(player->Open(left, right)) << (shell.titles.empty() ? "" : shell.titles.back());
  player->Control(CommandId::kMoviePause);
  const int ms = AskedMs();
  const size_t k = ShownAt(ms);
  SeekTo(ms);
  EXPECT_EQ(Shown(), ref.At(0, k).counter) << "sought to " << ms << " ms";
  // The panel counts from the same start: the frame shown starts where ffmpeg starts it.
  ASSERT_TRUE(player->session().PollPosition());
  if (GetParam().shape == Shape::kOneFile) {
    EXPECT_NEAR(player->session().position_ms, StartMs(k), 1);
    // Frame k of a steady rate is the panel's frame k + 1 (29.97 fps included).
    if (std::abs(StartMs(k) - k * Frame() * 1000.0) < 1.0) {
      EXPECT_EQ(FrameNumber(player->session().position_ms, player->session().frame_time), k + 1);
    }
  }
  player->Control(CommandId::kMovieNextFrame);
  EXPECT_EQ(Shown(), ref.At(0, k + 1).counter) << "a step forward";
  player->Control(CommandId::kMoviePreviousFrame);
  EXPECT_EQ(Shown(), ref.At(0, k).counter) << "a step back";
  player->Control(CommandId::kMoviePreviousFrame);
  EXPECT_EQ(Shown(), ref.At(0, k - 1).counter) << "another step back";

  // The last stretch plays through to the movie's last frame, and the end is told.
  CounterRecorder recorder;
  player->SetFrameSink(&recorder);
  const size_t last = ref.frames[0].size() - 1;
  SeekTo(std::max(0, StartMs(last) - 400));
  player->Control(CommandId::kMoviePause);  // plays on
  EXPECT_TRUE(WaitFor([&] { return player->session().state() == PlayState::kStopped; }));
  player->SetFrameSink(nullptr);
  const std::vector<int> seen = recorder.Seen();
  EXPECT_NE(std::find(seen.begin(), seen.end(), ref.At(0, last).counter), seen.end())
      << "the last frame, " << ref.At(0, last).counter << ", was shown";
  player->Close();
}

// A copy cut short, with a stretch of noise in the middle, plays and ends as if it had finished,
// and the frame before the damage still renders.
TEST_P(MoviePlay, ACutAndDamagedCopyEndsLikeTheEnd) {
  const std::string damaged = folder.File(std::string("damaged-") + GetParam().file);
  {
    std::string bytes;
    FILE* in = std::fopen(left.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
    for (size_t i = 0; i < 3000 && bytes.size() / 2 + i < bytes.size(); ++i)
      bytes[bytes.size() / 2 + i] = char((i * 131) & 0xff);
    bytes.resize(bytes.size() * 3 / 4);
    FILE* out = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  if (player->Open(damaged, right)) {
    EXPECT_TRUE(WaitFor([&] { return player->session().state() == PlayState::kStopped; }, 60))
        << "the damaged movie ended";
    player->Close();
  } else {
    EXPECT_FALSE(shell.titles.empty() && shell.boxes.empty() && shell.questions.empty())
        << "the user was told why it does not play";
  }
  const int status =
      test::RunQuiet(RenderCommand(folder.File("early.png"), 200, 320, 120, damaged, right));
  EXPECT_TRUE(status == 0 || status == 1) << "rendering ended with " << status;
}

std::string NameOf(const testing::TestParamInfo<Format>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieFormats, testing::ValuesIn(kFormats), NameOf);
INSTANTIATE_TEST_SUITE_P(Containers, MoviePlay, testing::ValuesIn(kFormats), NameOf);

}  // namespace
}  // namespace tavora
