// The slide show's background music, played into sinks that need no sound device: real pipelines
// on real files, with the Qt event loop turning so the player sees end of stream and errors.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/music.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::TempDir;

constexpr const char* kSilentSink = "fakesink sync=true";

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// A 16-bit mono PCM WAV file of silence at 8 kHz; 1600 samples last 0.2 s.
std::vector<uint8_t> SilentWav(uint32_t samples) {
  const uint32_t data_bytes = samples * 2;
  std::vector<uint8_t> out;
  for (char c : std::string("RIFF")) out.push_back(uint8_t(c));
  PutLe(out, 36 + data_bytes, 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(uint8_t(c));
  PutLe(out, 16, 4);        // size of the format chunk
  PutLe(out, 1, 2);         // PCM
  PutLe(out, 1, 2);         // channels
  PutLe(out, 8000, 4);      // samples per second
  PutLe(out, 8000 * 2, 4);  // bytes per second
  PutLe(out, 2, 2);         // bytes per sample frame
  PutLe(out, 16, 2);        // bits per sample
  for (char c : std::string("data")) out.push_back(uint8_t(c));
  PutLe(out, data_bytes, 4);
  out.resize(out.size() + data_bytes, 0);
  return out;
}

// Turns the event loop until `done` holds or a generous time has passed; true when it held.
bool SpinUntil(const std::function<bool()>& done, int limit_ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void SpinFor(int ms) {
  SpinUntil([] { return false; }, ms);
}

class Music : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr)); }

  void SetUp() override { dir.Write("tune.wav", SilentWav(1600)); }

  TempDir dir;
  std::string tune = dir.File("tune.wav");
};

TEST_F(Music, PlaysAndStartsOverAtTheEnd) {
  BackgroundMusic music(kSilentSink);
  ASSERT_TRUE(music.Open(tune));
  EXPECT_TRUE(music.is_open());
  EXPECT_TRUE(music.playing());
  EXPECT_EQ(music.loops(), 0);

  // The tune lasts 0.2 s; several rounds must go by, each one started over by the player.
  ASSERT_TRUE(SpinUntil([&] { return music.loops() >= 3; }));
  EXPECT_TRUE(music.is_open());
  EXPECT_TRUE(music.playing());
}

TEST_F(Music, PauseHoldsThePlaceAndResumeGoesOn) {
  BackgroundMusic music(kSilentSink);
  ASSERT_TRUE(music.Open(tune));
  ASSERT_TRUE(SpinUntil([&] { return music.loops() >= 1; }));

  music.Pause();
  EXPECT_TRUE(music.is_open());
  EXPECT_FALSE(music.playing());
  SpinFor(100);  // an end of stream already on the bus may still be handled
  const int held = music.loops();
  SpinFor(800);  // four lengths of the tune
  EXPECT_EQ(music.loops(), held);

  music.Resume();
  EXPECT_TRUE(music.playing());
  EXPECT_TRUE(SpinUntil([&] { return music.loops() > held; }));
}

TEST_F(Music, CloseStopsForGood) {
  BackgroundMusic music(kSilentSink);
  ASSERT_TRUE(music.Open(tune));
  music.Close();
  EXPECT_FALSE(music.is_open());
  EXPECT_FALSE(music.playing());

  // Pausing and resuming a closed player must not bring anything back.
  music.Pause();
  music.Resume();
  EXPECT_FALSE(music.is_open());
  EXPECT_FALSE(music.playing());
  music.Close();
  EXPECT_FALSE(music.is_open());
}

TEST_F(Music, OpeningAgainReplacesTheTune) {
  dir.Write("other.wav", SilentWav(800));
  BackgroundMusic music(kSilentSink);
  ASSERT_TRUE(music.Open(tune));
  ASSERT_TRUE(SpinUntil([&] { return music.loops() >= 1; }));

  ASSERT_TRUE(music.Open(dir.File("other.wav")));
  EXPECT_TRUE(music.playing());
  EXPECT_EQ(music.loops(), 0);
  EXPECT_TRUE(SpinUntil([&] { return music.loops() >= 2; }));

  // A failed Open still ends what was playing.
  EXPECT_FALSE(music.Open(dir.File("missing.wav")));
  EXPECT_FALSE(music.is_open());
  EXPECT_FALSE(music.playing());
}

TEST_F(Music, UnplayableMusicIsRefusedSilently) {
  std::vector<uint8_t> text(4000, 'x');
  std::vector<uint8_t> picture =
      test::EncodeBmp24(test::MakeImage(16, 16, [](int, int) { return 0x336699u; }));
  std::vector<uint8_t> cut_header = SilentWav(1600);
  cut_header.resize(20);
  dir.Write("text.wav", text);
  dir.Write("picture.wav", picture);
  dir.Write("cut.wav", cut_header);
  dir.Write("empty.wav", {});

  struct Case {
    const char* what;
    std::string path;
    const char* sink;
  };
  const Case cases[] = {
      {"missing file", dir.File("missing.wav"), kSilentSink},
      {"folder", dir.path(), kSilentSink},
      {"empty file", dir.File("empty.wav"), kSilentSink},
      {"text", dir.File("text.wav"), kSilentSink},
      {"picture", dir.File("picture.wav"), kSilentSink},
      {"header cut short", dir.File("cut.wav"), kSilentSink},
      // With nothing to match the caps, the automatic sink finds no device, as on a silent machine.
      {"no sound device", tune, "autoaudiosink filter-caps=audio/x-none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackgroundMusic music(c.sink);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool opened = music.Open(c.path);
    SpinFor(100);  // let any late message reach the player
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(opened);
    EXPECT_FALSE(music.is_open());
    EXPECT_FALSE(music.playing());
  }
}

TEST_F(Music, AnErrorWhilePlayingClosesQuietly) {
  // The identity element fails after a handful of buffers, as a decoder meeting a bad block would.
  BackgroundMusic music("identity error-after=6 ! fakesink sync=true");
  ASSERT_TRUE(music.Open(tune));
  testing::internal::CaptureStderr();
  const bool closed = SpinUntil([&] { return !music.is_open(); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(music.playing());
}

}  // namespace
}  // namespace tavora
