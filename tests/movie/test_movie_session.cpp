// The play-state machine over a back end that records what it was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/movie_session.h"

namespace tavora {
namespace {

// Records each run, pause, cue, step and back request in `calls`, in order, so tests can check
// which calls a session made and in what order. Run and Pause answer with `works` so a test can
// make them refuse, while CueStart and the two steps always succeed. Seeks are kept in `seeks` and
// answered with `seek_works`. The getters return the optional fields, so reset() on one of them
// stands for a back end that cannot tell that value.
class FakeBackend final : public PlaybackBackend {
 public:
  bool Run() override { return Note("run", works); }
  bool Pause() override { return Note("pause", works); }
  bool CueStart() override { return Note("cue", true); }
  bool StepForward() override { return Note("step", true); }
  bool StepBack() override { return Note("back", true); }
  std::optional<double> Position() override { return position; }
  bool Seek(double seconds) override {
    seeks.push_back(seconds);
    return seek_works;
  }
  std::optional<double> Duration() override { return duration; }
  std::optional<double> Rate() override { return rate; }
  bool SetRate(double r) override {
    rate = r;
    return true;
  }
  std::optional<int> Volume() override { return volume; }
  bool SetVolume(int v) override {
    volume = v;
    return true;
  }

  // Logs the call's name and returns the given result, so every recorded call can also be made to
  // pass or fail.
  bool Note(const char* call, bool result) {
    calls.push_back(call);
    return result;
  }
  bool works = true, seek_works = true;
  // A 10 second length is what Start turns into the duration_ms of 10000 that the tests expect.
  std::optional<double> position = 0.0, duration = 10.0, rate = 1.0;
  std::optional<int> volume = kFullVolume;
  std::vector<std::string> calls;
  std::vector<double> seeks;
};

TEST(MovieSession, StartTakesTheLengthAndClampsTheFrameInterval) {
  struct Case {
    uint32_t frame_time;
    int interval;
  };
  // The expected intervals match frame_time / 10000 clamped to 10..100 ms: 400000 gives 40,
  // 2000000 (200) is cut to 100, and 90000 (9) and 0 are raised to 10.
  for (const Case c : {Case{0, 10}, Case{400000, 40}, Case{2000000, 100}, Case{90000, 10}}) {
    FakeBackend backend;
    MovieSession session;
    ASSERT_TRUE(session.Start(backend, c.frame_time));
    EXPECT_EQ(session.frame_interval_ms, c.interval) << c.frame_time;
    EXPECT_EQ(session.duration_ms, 10000);
    EXPECT_EQ(session.state(), PlayState::kRunning);
  }
  FakeBackend unknown;
  unknown.duration.reset();
  MovieSession session;
  // Start's result is not checked here; only the fallback length matters.
  session.Start(unknown, 0);
  EXPECT_EQ(session.duration_ms, 1000) << "a movie that cannot tell its length";
}

TEST(MovieSession, PauseResumeAndRestartFollowTheState) {
  FakeBackend backend;
  MovieSession session;
  session.Start(backend, 400000);
  session.TogglePause();
  EXPECT_EQ(session.state(), PlayState::kPaused);
  session.TogglePause();
  EXPECT_EQ(session.state(), PlayState::kRunning);

  // Without repeat or slide show, the end of the stream leaves the movie stopped.
  session.EndOfStream(/*repeat=*/false, /*slide_show=*/false);
  EXPECT_EQ(session.state(), PlayState::kStopped) << "cued on the first frame";
  // Clearing the log first means only the calls made by the next step are compared.
  backend.calls.clear();
  session.TogglePause();  // Pause on a stopped movie runs it
  EXPECT_EQ(session.state(), PlayState::kRunning);
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"run"}));

  // From running, RestartOrPause pauses. From paused, it cues the start and runs again, as the
  // next assertion shows.
  session.RestartOrPause();
  EXPECT_EQ(session.state(), PlayState::kPaused);
  backend.calls.clear();
  session.RestartOrPause();  // from the start
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"cue", "run"}));
  EXPECT_EQ(session.state(), PlayState::kRunning);

  // With `works` false, Run and Pause return false, and the session must keep its old state.
  backend.works = false;  // a refused change leaves the state
  session.TogglePause();
  EXPECT_EQ(session.state(), PlayState::kRunning);
}

TEST(MovieSession, FrameStepsOnlyWhileNotRunningAndSeeksPauseFirst) {
  FakeBackend backend;
  MovieSession session;
  session.Start(backend, 400000);
  // Start's own calls are dropped so the step checks see only later calls.
  backend.calls.clear();
  session.StepForward();
  session.StepBack();
  EXPECT_TRUE(backend.calls.empty()) << "a running movie is not stepped";

  session.position_ms = 2500;
  // position_ms 2500 reaches the back end as Seek(2.5) in seconds, after a pause.
  session.SeekTo();  // a running movie pauses first
  EXPECT_EQ(session.state(), PlayState::kPaused);
  EXPECT_EQ(backend.seeks, (std::vector<double>{2.5}));
  session.StepForward();
  session.StepBack();
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"pause", "step", "back"}));
  EXPECT_EQ(session.state(), PlayState::kPaused);

  backend.seek_works = false;
  backend.seeks.clear();
  // The failed seek to 2.5 is followed by a second seek to 0.0.
  session.SeekTo();
  EXPECT_EQ(backend.seeks, (std::vector<double>{2.5, 0.0})) << "a failed seek goes to the start";
}

TEST(MovieSession, RatesAndMute) {
  FakeBackend backend;
  MovieSession session;
  session.Start(backend, 400000);
  // ChangeRate is relative: the starting rate of 1.0 plus 0.25 gives 1.25. SetRate is absolute.
  EXPECT_TRUE(session.ChangeRate(0.25));
  EXPECT_DOUBLE_EQ(*backend.rate, 1.25);
  EXPECT_TRUE(session.SetRate(9.0));
  EXPECT_DOUBLE_EQ(*backend.rate, 9.0);
  session.SetRate(0.25);
  // From 0.25, a change of -0.25 would reach 0, so it is refused and the back end keeps 0.25.
  EXPECT_FALSE(session.ChangeRate(-0.25)) << "a rate of zero would stop the clock";
  EXPECT_DOUBLE_EQ(*backend.rate, 0.25);

  // Mute flips the volume between kSilentVolume and kFullVolume. With no volume reported, the
  // toggle still returns true.
  EXPECT_TRUE(session.ToggleMute());
  EXPECT_EQ(backend.volume, kSilentVolume);
  EXPECT_TRUE(session.ToggleMute());
  EXPECT_EQ(backend.volume, kFullVolume);
  backend.volume.reset();  // no sound stream: silently nothing
  EXPECT_TRUE(session.ToggleMute());
}

TEST(MovieSession, EndOfStreamRepeatsOrMovesTheSlideShowOn) {
  struct Case {
    bool repeat, slide_show;
    PlayState after;
    bool moves_on;
  };
  // Repeat without a slide show restarts the movie. Any slide show stops it and reports true so
  // the show moves on, whatever repeat says.
  const Case cases[] = {
      {false, false, PlayState::kStopped, false},
      {true, false, PlayState::kRunning, false},
      {false, true, PlayState::kStopped, true},
      {true, true, PlayState::kStopped, true},
  };
  for (const Case& c : cases) {
    FakeBackend backend;
    MovieSession session;
    session.Start(backend, 400000);
    EXPECT_EQ(session.EndOfStream(c.repeat, c.slide_show), c.moves_on);
    EXPECT_EQ(session.state(), c.after) << c.repeat << c.slide_show;
  }
  MovieSession closed;
  // A session never started has no back end, so EndOfStream returns false.
  EXPECT_FALSE(closed.EndOfStream(false, true)) << "nothing open, nothing ends";
}

}  // namespace
}  // namespace tavora
