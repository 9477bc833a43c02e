// The movie player end to end: movies made here with ffmpeg, played through the real pipelines
// into the composition, headless. Every frame carries its number in a counter of cells and each
// eye its own colour, so the tests read which frame of which eye reached the screen.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "movie/control_panel_logic.h"
#include "movie/gst/gst_movie_player.h"
#include "movie_fixtures/movie_fixtures.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fx = fixtures;

using fx::EyeView;

bool Reddish(const fx::MeanColour& c) {
  return c.r > c.b + 60;
}
bool Bluish(const fx::MeanColour& c) {
  return c.b > c.r + 60;
}

// Each test gets a fresh GstMoviePlayer wired to a recording shell, the view, picture and exchange
// state, and a window queue. Calls the player posts to the window sit in that queue until the test
// pumps it, as WaitFor does.
class MoviePlayerTest : public testing::Test {
 protected:
  // GStreamer is initialised once for the suite, before any test builds a pipeline.
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override {
    // Every movie is made on the spot with ffmpeg, so without it there is nothing to play.
    if (!fx::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed to make the movies";
    view.client = ClientRect{0, 0, 640, 240};
    Reopen();
  }

  // A fresh player with the current settings.
  void Reopen() {
    // The old player is destroyed before the new one is built, because both would hold the same
    // shell, view, picture and exchange.
    player.reset();
    MoviePlayerEnvironment env;
    // Posted calls are queued on the test's window queue and run on the test thread only when it
    // is pumped.
    env.post_to_window = [this](std::function<void()> call) { window.Post(std::move(call)); };
    // The lambdas read the fixture fields at call time, so setting repeat or rgb_only before Open
    // takes effect without calling Reopen; the end-of-stream test relies on this.
    env.repeat = [this] { return repeat; };
    env.rgb_only = [this] { return rgb_only; };
    // Sound goes to fakesink so movies with audio play headless.
    env.pipeline.audio_sink = "fakesink";
    player = std::make_unique<GstMoviePlayer>(shell, view, picture, exchange, std::move(env));
  }

  // Pumps the window's calls until the condition holds (10 s at most).
  bool WaitFor(const std::function<bool()>& condition) {
    // Pumping comes before each check, so anything the player posted has run when the condition is
    // read. On timeout it returns false, and callers turn that into an assertion failure.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      window.Pump();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The eye shown once the pipeline has settled.
  EyeView Shown(int eye) {
    // After a step or seek this waits, up to 5000, for the pipeline to settle, so the image read
    // is the new position and not the old one.
    player->pipeline()->WaitSettled(5000);
    return fx::ReadFrameImageEye(player->CurrentFrameImage(), eye);
  }

  // This uses EXPECT, not ASSERT, because the helper returns a value; on failure ffmpeg's log is
  // printed and the path is still returned, so the Open that follows fails.
  std::string Make(const char* name, const fx::MovieRecipe& recipe) {
    const std::string path = folder.File(name);
    std::string log;
    EXPECT_TRUE(fx::MakeSideBySideMp4(path, recipe, &log)) << log;
    return path;
  }

  // This plays until the left eye's counter reaches the given frame, then pauses and checks that
  // the session really is paused.
  void PauseAt(int counter_at_least) {
    ASSERT_TRUE(WaitFor([&] {
      return fx::ReadFrameImageEye(player->CurrentFrameImage(), 0).counter >= counter_at_least;
    }));
    player->Control(CommandId::kMoviePause);
    ASSERT_EQ(player->session().state(), PlayState::kPaused);
  }

  fx::TempFolder folder;
  test::RecordingShell shell;
  ViewState view;
  PictureState picture;
  MovieFrameExchange exchange;
  test::WindowQueue window;
  // Both flags are read through the environment lambdas set up in Reopen.
  bool repeat = false, rgb_only = false;
  std::unique_ptr<GstMoviePlayer> player;
};

TEST_F(MoviePlayerTest, ASideBySideMovieWithSoundReachesTheScreenEachEyeInItsHalf) {
  fx::MovieRecipe recipe;
  recipe.sound = true;
  ASSERT_TRUE(player->Open(Make("sbs.mp4", recipe), ""));
  EXPECT_EQ(view.movie_shown, 1);
  EXPECT_EQ(picture.source, SourceKind::kMovie);
  EXPECT_EQ(player->session().state(), PlayState::kRunning);
  // The frame time is in 100 ns units: 400000 × 100 ns = 40 ms, which agrees with
  // frame_interval_ms and a 25 fps movie.
  EXPECT_EQ(player->session().frame_time, 400000u);
  EXPECT_EQ(player->session().frame_interval_ms, 40);
  EXPECT_NEAR(player->session().duration_ms, 2000, 60);
  // Waiting for three published frames ensures the exchange holds a frame before it is painted
  // into the window surface.
  ASSERT_TRUE(WaitFor([&] { return exchange.published() >= 3; }));
  Surface window_surface = Surface::Create(640, 240);
  EXPECT_TRUE(exchange.PaintInto(window_surface));
  const Image frame = player->CurrentFrameImage();
  const EyeView left = fx::ReadFrameImageEye(frame, 0), right = fx::ReadFrameImageEye(frame, 1);
  EXPECT_GE(left.counter, 0);
  // Both halves must carry the same frame number: the eyes are shown in step.
  EXPECT_EQ(left.counter, right.counter);
  EXPECT_TRUE(Reddish(left.colour));
  EXPECT_TRUE(Bluish(right.colour));
  EXPECT_TRUE(player->pipeline()->has_sound());
}

TEST_F(MoviePlayerTest, FrameStepsLandOnTheNeighbouringFramesAndSeeksOnTheirFrame) {
  ASSERT_TRUE(player->Open(Make("steps.mp4", {}), ""));
  // Pausing at counter 3 or later leaves room for the two backward steps below, which must not
  // fall before frame 0.
  PauseAt(3);
  const int n = Shown(0).counter;
  ASSERT_GE(n, 3);
  player->Control(CommandId::kMovieNextFrame);
  EXPECT_EQ(Shown(0).counter, n + 1);
  player->Control(CommandId::kMoviePreviousFrame);
  EXPECT_EQ(Shown(0).counter, n);
  player->Control(CommandId::kMoviePreviousFrame);
  EXPECT_EQ(Shown(0).counter, n - 1);
  EXPECT_EQ(player->session().state(), PlayState::kPaused);

  // Counters start at 0, so 1000 ms / 40 ms per frame lands on counter 25.
  player->session().position_ms = 1000;  // frame 26 of a 25 fps movie, counted from 1
  // A seek made while paused must stay paused and show the target frame.
  player->session().SeekTo();
  EXPECT_EQ(Shown(0).counter, 25);
  EXPECT_EQ(player->session().state(), PlayState::kPaused);
}

TEST_F(MoviePlayerTest, RateReachesThePipelineAndMutingTwiceGivesFullVolumeBack) {
  fx::MovieRecipe recipe;
  recipe.sound = true;
  ASSERT_TRUE(player->Open(Make("rate.mp4", recipe), ""));
  player->Control(Nth(CommandId::kMovieRateFirst, 1));  // Ctrl+2: rate 2.0
  player->pipeline()->WaitSettled(5000);
  // The segment query reads the rate the pipeline actually applied, not the player's own record of
  // it.
  GstQuery* query = gst_query_new_segment(GST_FORMAT_TIME);
  ASSERT_TRUE(gst_element_query(player->pipeline()->pipeline(), query));
  double rate = 0;
  gst_query_parse_segment(query, &rate, nullptr, nullptr, nullptr);
  gst_query_unref(query);
  EXPECT_DOUBLE_EQ(rate, 2.0);
  // One step down from 2.0 gives 1.75, so rate steps here are 0.25.
  player->Control(CommandId::kMovieRateDown);
  EXPECT_DOUBLE_EQ(*player->pipeline()->Rate(), 1.75);

  player->Control(CommandId::kMovieMute);
  EXPECT_EQ(player->pipeline()->Volume(), kSilentVolume);
  // The second mute restores kFullVolume.
  player->Control(CommandId::kMovieMute);
  EXPECT_EQ(player->pipeline()->Volume(), kFullVolume);
}

TEST_F(MoviePlayerTest, EndOfStreamStopsRepeatsOrMovesTheSlideShowOn) {
  struct Case {
    bool repeat, slide_show;
    PlayState after;
    bool moves_on;
  };
  // Without repeat, the movie stops cued on frame 0. Repeat alone keeps it running. During a slide
  // show it stops and posts kMovieEndedInSlideShow even with repeat on.
  const Case cases[] = {
      {false, false, PlayState::kStopped, false},
      {true, false, PlayState::kRunning, false},
      {true, true, PlayState::kStopped, true},
  };
  fx::MovieRecipe recipe;
  // Eight frames keep each case short.
  recipe.frames = 8;
  const std::string movie = Make("short.mp4", recipe);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << ", slide show " << c.slide_show);
    repeat = c.repeat;
    view.slide_show_on = c.slide_show ? 1 : 0;
    // Cleared so the final check sees only this case's commands.
    shell.posted.clear();
    ASSERT_TRUE(player->Open(movie, ""));
    // The repeat-only case never leaves kRunning. Its wait ends once frame 0 is shown again after
    // more than 9 published frames, more than the movie's 8, so at least one loop has happened.
    ASSERT_TRUE(WaitFor([&] {
      return player->session().state() != PlayState::kRunning ||
             (c.repeat && !c.slide_show && Shown(0).counter == 0 && exchange.published() > 9);
    }));
    EXPECT_EQ(player->session().state(), c.after);
    if (c.after == PlayState::kStopped) {
      EXPECT_EQ(Shown(0).counter, 0) << "cued on the first frame";
    }
    EXPECT_EQ(!shell.posted.empty() && shell.posted.back() == CommandId::kMovieEndedInSlideShow,
              c.moves_on);
    // The same player is reused, so each case closes what it opened.
    player->Close();
  }
}

TEST_F(MoviePlayerTest, ClosingLeavesTheLastFrameBehind) {
  ASSERT_TRUE(player->Open(Make("close.mp4", {}), ""));
  PauseAt(2);
  const int n = Shown(0).counter;
  // Close hands back the last frame shown.
  const Image last = player->Close();
  EXPECT_FALSE(player->is_open());
  EXPECT_EQ(fx::ReadFrameImageEye(last, 0).counter, n);
  EXPECT_EQ(fx::ReadFrameImageEye(last, 1).counter, n);
  // After Close the exchange has nothing left to paint.
  EXPECT_FALSE(exchange.PaintInto(*std::make_unique<Surface>(Surface::Create(8, 8))));
}

TEST_F(MoviePlayerTest, TwoStreamAvisAndLeftRightPairsAreJoinedSideBySide) {
  const std::string avi = folder.File("two.avi");
  const std::string left = folder.File("left.mp4"), right = folder.File("right.mp4");
  fx::MovieRecipe recipe;
  recipe.sound = true;
  ASSERT_TRUE(fx::MakeTwoStreamAvi(avi, recipe));
  ASSERT_TRUE(fx::MakeLeftRightPair(left, right, recipe));
  // The AVI is opened alone with an empty second path, and its two streams become the eyes; the
  // pair is opened as left and right files.
  for (const auto& [l, r] : {std::pair{avi, std::string()}, std::pair{left, right}}) {
    SCOPED_TRACE(l);
    // On failure the last window title is printed to help diagnose it.
    ASSERT_TRUE(player->Open(l, r)) << (shell.titles.empty() ? "" : shell.titles.back());
    PauseAt(2);
    const Image frame = player->CurrentFrameImage();
    EXPECT_EQ(ImageWidth(frame), 2 * recipe.eye_width);
    const EyeView le = fx::ReadFrameImageEye(frame, 0), re = fx::ReadFrameImageEye(frame, 1);
    EXPECT_GE(le.counter, 2);
    EXPECT_EQ(le.counter, re.counter) << "the eyes are paired by time";
    EXPECT_TRUE(Reddish(le.colour)) << "the first stream, or the left file, is the left eye";
    EXPECT_TRUE(Bluish(re.colour));
    player->Close();
  }
}

TEST_F(MoviePlayerTest, TheCamerasMakerNoteShiftsTheViews) {
  const std::string avi = folder.File("note.avi");
  ASSERT_TRUE(fx::MakeAviWithMakerNote(avi, {}, 800, 640, 0, 480));
  picture.parallax_x = 5;  // a previous picture's offsets do not carry over
  picture.parallax_y = 5;
  ASSERT_TRUE(player->Open(avi, ""));
  // The values read from the file replace the 5 and 5 set above.
  EXPECT_EQ(picture.parallax_x, -8);
  EXPECT_EQ(picture.parallax_y, 0);
  ASSERT_TRUE(WaitFor([&] { return exchange.published() >= 2; }));
}

TEST_F(MoviePlayerTest, AMovieWithoutFrameRatePlaysAtTheShortestInterval) {
  const std::string mkv = folder.File("vfr.mkv");
  ASSERT_TRUE(fx::MakeMovieWithoutFrameRate(mkv, {}));
  ASSERT_TRUE(player->Open(mkv, ""));
  // With no frame rate the frame time is 0 and the interval falls to kMinFrameIntervalMs, yet
  // frames are still published.
  EXPECT_EQ(player->session().frame_time, 0u);
  EXPECT_EQ(player->session().frame_interval_ms, kMinFrameIntervalMs);
  ASSERT_TRUE(WaitFor([&] { return exchange.published() >= 3; }));
}

// A file cut off or damaged partway ends as if it had finished: no crash, no hang.
TEST_F(MoviePlayerTest, ABrokenMovieEndsLikeAFinishedOne) {
  const std::string avi = folder.File("cut.avi");
  ASSERT_TRUE(fx::MakeTwoStreamAvi(avi, {}));
  FILE* f = std::fopen(avi.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  // Garbage over a stretch of the middle, then the end cut off.
  std::fseek(f, size / 2, SEEK_SET);
  // Writes 3000 bytes of a fixed, varying pattern starting at the middle of the file.
  for (int i = 0; i < 3000; ++i) std::fputc((i * 131) & 0xff, f);
  std::fclose(f);
  // Then cuts the file to three quarters of its size.
  ASSERT_EQ(truncate(avi.c_str(), size * 3 / 4), 0);
  ASSERT_TRUE(player->Open(avi, ""));
  // Open still succeeds; only playback must reach kStopped.
  EXPECT_TRUE(WaitFor([&] { return player->session().state() == PlayState::kStopped; }));
}

TEST_F(MoviePlayerTest, EyesOfDifferentSizesCannotBeJoined) {
  const std::string left = folder.File("l.mp4"), right = folder.File("r.mp4");
  fx::MovieRecipe wide, narrow;
  narrow.eye_width = 256;
  // Each call makes a pair, but only one file of each pair is used: a left eye at the default
  // width and a right eye 256 wide.
  ASSERT_TRUE(fx::MakeLeftRightPair(left, folder.File("unused.mp4"), wide));
  ASSERT_TRUE(fx::MakeLeftRightPair(folder.File("unused2.mp4"), right, narrow));
  EXPECT_FALSE(player->Open(left, right));
  EXPECT_FALSE(player->is_open());
  // The refusal is shown as exactly one message box.
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].text, "Cannot find an acceptable media type.");
  EXPECT_EQ(shell.boxes[0].caption, "Error!");
}

TEST_F(MoviePlayerTest, AFileNoDecoderTakesGetsTheAdviceAndNothingPlays) {
  const std::string bogus = folder.File("noise.mp4");
  FILE* f = std::fopen(bogus.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // 5000 bytes of a fixed pattern with an .mp4 name.
  for (int i = 0; i < 5000; ++i) std::fputc((i * 7919) & 0xff, f);
  std::fclose(f);
  // Declining the advice question must still leave no movie open or shown.
  shell.answer_yes = false;
  EXPECT_FALSE(player->Open(bogus, ""));
  EXPECT_FALSE(player->is_open());
  EXPECT_EQ(view.movie_shown, 0);
  ASSERT_EQ(shell.questions.size(), 1u);
  EXPECT_EQ(shell.questions[0].caption, "Cannot play video !");
}

}  // namespace
}  // namespace tavora
