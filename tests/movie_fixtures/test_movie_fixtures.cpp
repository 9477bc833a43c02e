/*
 * Tests the movie fixtures. A parameterised suite makes each kind of movie with ffmpeg, decodes
 * every view, and checks each frame's counter, eye colour and number of audio streams. Other tests
 * look for the maker note's bytes in the AVI header and have GStreamer demux that file, compare
 * the frame rate GStreamer decodes with what the container states, check painting and reading
 * counters without ffmpeg, and check refused recipes, ffmpeg failing, and the removal of the
 * temporary folder. Tests that need ffmpeg or gst-launch-1.0 skip when it is absent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "movie_fixtures.h"
#include "run_program.h"

namespace tavora::fixtures {
namespace {

constexpr int kBytesPerPixel = 3;

// The narrowest eye the recipe rules allow, 12 cells of 16 pixels = 192 wide, with an even height
// well above one cell.
MovieRecipe SmallRecipe() {
  MovieRecipe recipe;
  recipe.eye_width = kCounterCells * kSmallestCell;
  recipe.eye_height = 96;
  recipe.frames = 30;
  return recipe;
}

bool HaveGstLaunch() {
  // Static, so the probe runs at most once per test process.
  static const bool have = RunProgram({"gst-launch-1.0", "--version"});
  return have;
}

// Where one eye's view is found after decoding a movie.
struct View {
  std::string file;
  int stream;
  bool side_by_side;  // both eyes in one frame; else the stream holds this eye alone
  Eye eye;
};

struct MovieCase {
  const char* name;
  std::function<bool(const TempFolder&, const MovieRecipe&, std::string*)> make;
  std::vector<View> views;
  bool sound;
};

// Lets gtest name a failing case by its name rather than by the struct's bytes.
void PrintTo(const MovieCase& movie, std::ostream* out) {
  *out << movie.name;
}

int AudioStreams(const std::string& path) {
  std::string streams;
  // Whether ffprobe succeeded is not checked; a probe that prints nothing counts as 0 audio
  // streams.
  RunProgram(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path}, {},
      &streams);
  int audio = 0;
  // ffprobe prints one codec type per stream line, so each "audio" found is one audio stream.
  for (size_t at = streams.find("audio"); at != std::string::npos;
       at = streams.find("audio", at + 1)) {
    ++audio;
  }
  return audio;
}

class EveryMovie : public testing::TestWithParam<MovieCase> {};

TEST_P(EveryMovie, CarriesItsFrameCounterAndEyeColourInEachView) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const MovieCase& movie = GetParam();
  MovieRecipe recipe = SmallRecipe();
  recipe.sound = movie.sound;
  TempFolder folder;
  std::string log;
  ASSERT_TRUE(movie.make(folder, recipe, &log)) << log;

  for (const View& view : movie.views) {
    SCOPED_TRACE(view.file + " stream " + std::to_string(view.stream));
    // A side-by-side frame holds both eyes, e.g. 384 pixels wide for two 192-pixel eyes.
    const int width = view.side_by_side ? 2 * recipe.eye_width : recipe.eye_width;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(
        DecodeFrames(folder.File(view.file), view.stream, width, recipe.eye_height, &frames, &log))
        << log;
    ASSERT_EQ(static_cast<int>(frames.size()), recipe.frames);
    // The right eye of a side-by-side frame starts eye_width pixels in, e.g. 192 pixels, which is
    // 576 bytes.
    const int x = view.side_by_side && view.eye == Eye::kRight ? recipe.eye_width : 0;
    for (int n = 0; n < recipe.frames; ++n) {
      const uint8_t* pixels = frames[n].data() + x * kBytesPerPixel;
      // The stride is the whole decoded row, so the readers skip the other eye's half.
      const ptrdiff_t stride = width * kBytesPerPixel;
      // The counter must equal the frame's position in decode order: no frame dropped, added or
      // reordered.
      ASSERT_EQ(ReadFrameCounter(pixels, stride, recipe.eye_width, recipe.eye_height), n);
      const MeanColour colour =
          MeanBelowCounter(pixels, stride, recipe.eye_width, recipe.eye_height);
      if (view.eye == Eye::kLeft) {
        // A margin of 100 between mean channels rules out a view that is only slightly tinted.
        ASSERT_GT(colour.r, colour.b + 100) << "frame " << n;
      } else {
        ASSERT_GT(colour.b, colour.r + 100) << "frame " << n;
      }
    }
    // Each file named by a view is checked, so a two-stream file is checked once per eye.
    EXPECT_EQ(AudioStreams(folder.File(view.file)), movie.sound ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EveryMovie,
    testing::Values(
        MovieCase{"SideBySideMp4",
                  [](const TempFolder& folder, const MovieRecipe& recipe, std::string* log) {
                    return MakeSideBySideMp4(folder.File("movie.mp4"), recipe, log);
                  },
                  {{"movie.mp4", 0, true, Eye::kLeft}, {"movie.mp4", 0, true, Eye::kRight}},
                  true},
        MovieCase{"TwoStreamAvi",
                  [](const TempFolder& folder, const MovieRecipe& recipe, std::string* log) {
                    return MakeTwoStreamAvi(folder.File("movie.avi"), recipe, log);
                  },
                  {{"movie.avi", 0, false, Eye::kLeft}, {"movie.avi", 1, false, Eye::kRight}},
                  true},
        MovieCase{"LeftRightPair",
                  [](const TempFolder& folder, const MovieRecipe& recipe, std::string* log) {
                    return MakeLeftRightPair(folder.File("left.mp4"), folder.File("right.mp4"),
                                             recipe, log);
                  },
                  {{"left.mp4", 0, false, Eye::kLeft}, {"right.mp4", 0, false, Eye::kRight}},
                  false},
        MovieCase{"AviWithMakerNote",
                  [](const TempFolder& folder, const MovieRecipe& recipe, std::string* log) {
                    // The same fractions as the MakerNote test, including a negative numerator
                    // that must survive as signed.
                    return MakeAviWithMakerNote(folder.File("note.avi"), recipe, 1234, 640, -567,
                                                480, log);
                  },
                  {{"note.avi", 0, false, Eye::kLeft}, {"note.avi", 1, false, Eye::kRight}},
                  false},
        MovieCase{"WithoutFrameRate",
                  [](const TempFolder& folder, const MovieRecipe& recipe, std::string* log) {
                    return MakeMovieWithoutFrameRate(folder.File("movie.mkv"), recipe, log);
                  },
                  {{"movie.mkv", 0, true, Eye::kLeft}, {"movie.mkv", 0, true, Eye::kRight}},
                  false}),
    [](const testing::TestParamInfo<MovieCase>& info) { return std::string(info.param.name); });

// Bytes promote to int; the top byte is shifted as unsigned so bit 31 does not overflow, then the
// whole is read as signed, e.g. FF FF FF FF gives -1.
int32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                              (static_cast<uint32_t>(bytes[at + 3]) << 24));
}

bool BytesAre(const std::vector<uint8_t>& bytes, size_t at, std::string_view expected) {
  // The bounds are checked first, so memcmp never reads past the end.
  return at + expected.size() <= bytes.size() &&
         std::memcmp(&bytes[at], expected.data(), expected.size()) == 0;
}

TEST(MakerNote, LiesInTheHeaderWhereAStereoCameraPutsIt) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempFolder folder;
  const std::string path = folder.File("note.avi");
  std::string log;
  ASSERT_TRUE(MakeAviWithMakerNote(path, SmallRecipe(), 1234, 640, -567, 480, &log)) << log;

  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(kMakerNoteWindow);
  in.read(reinterpret_cast<char*>(head.data()), kMakerNoteWindow);
  // A file shorter than the window leaves only the bytes actually read.
  head.resize(static_cast<size_t>(in.gcount()));

  int video_streams = 0, marks = 0;
  size_t note = 0;
  // Stops 16 bytes short so the "vids" check at j + 12 stays inside.
  for (size_t j = 0; j + 16 <= head.size(); ++j) {
    // An AVI stream list "strl" is followed by "strh", its size, and then the stream type, 12
    // bytes after the list tag.
    if (BytesAre(head, j, "strl") && BytesAre(head, j + 12, "vids")) ++video_streams;
    // Matches the tail of "FUJIFILM" and the 0C 00 bytes; the second match is the note itself, and
    // stepping back 4 bytes gives its start m.
    if (BytesAre(head, j, std::string_view("FILM\x0C\x00", 6)) && ++marks == 2) note = j - 4;
  }
  EXPECT_EQ(video_streams, 2);
  ASSERT_EQ(marks, 2);
  size_t entries = 0;
  // Looks within 400 bytes of m for the 0xB211 entry immediately followed, 12 bytes later, by the
  // 0xB212 entry, and stops at the first hit.
  for (size_t k = note; k < note + 400 && k + 24 <= head.size() && !entries; ++k) {
    if (BytesAre(head, k, "\x11\xB2") && BytesAre(head, k + 12, "\x12\xB2")) entries = k;
  }
  ASSERT_NE(entries, 0u);
  // Each entry is tag (2), type (2) and count (4) before its value offset at +8, counted from m.
  const size_t horizontal = note + LittleEndian32(head, entries + 8);
  const size_t vertical = note + LittleEndian32(head, entries + 20);
  // Both 8-byte numerator and denominator pairs must lie inside the bytes read.
  ASSERT_LE(std::max(horizontal, vertical) + 8, head.size());
  EXPECT_EQ(LittleEndian32(head, horizontal), 1234);
  EXPECT_EQ(LittleEndian32(head, horizontal + 4), 640);
  EXPECT_EQ(LittleEndian32(head, vertical), -567);
  EXPECT_EQ(LittleEndian32(head, vertical + 4), 480);

  // Skipping only here lets the byte checks run without GStreamer.
  if (!HaveGstLaunch()) GTEST_SKIP() << "gst-launch-1.0 is not installed";
  // Each of avidemux's two video pads is decoded into its own sink through a queue, so a stall on
  // one branch cannot block the other; success means GStreamer finds both video streams.
  EXPECT_TRUE(RunProgram({"gst-launch-1.0",
                          "-q",
                          "filesrc",
                          "location=" + path,
                          "!",
                          "avidemux",
                          "name=d",
                          "d.video_0",
                          "!",
                          "queue",
                          "!",
                          "decodebin",
                          "!",
                          "fakesink",
                          "d.video_1",
                          "!",
                          "queue",
                          "!",
                          "decodebin",
                          "!",
                          "fakesink"},
                         {}, nullptr, &log))
      << log;
}

struct RateCase {
  const char* name;
  bool (*make)(const std::string&, const MovieRecipe&, std::string*);
  const char* decoded_rate;
};

void PrintTo(const RateCase& rate, std::ostream* out) {
  *out << rate.name;
}

class DecodedFrameRate : public testing::TestWithParam<RateCase> {};

// The frame rate in the caps gst-launch-1.0 -v reports for the sink named "sink", e.g. "25/1".
std::string DecodedRate(const std::string& report) {
  // "sink" names both the fakesink element and its pad, and the caps follow on the same line.
  const size_t line = report.find("sink.GstPad:sink: caps = video/x-raw");
  const std::string_view field = "framerate=(fraction)";
  const size_t at = report.find(field, line);
  // The field must lie on the caps line itself, not on a later one.
  if (line == std::string::npos || at == std::string::npos || at > report.find('\n', line)) {
    return "none";
  }
  const size_t start = at + field.size();
  // Takes the text up to the next comma or line end, e.g. "25/1".
  return report.substr(start, report.find_first_of(",\n", start) - start);
}

TEST_P(DecodedFrameRate, IsWhatTheContainerStates) {
  if (!HaveFfmpeg() || !HaveGstLaunch()) GTEST_SKIP() << "needs ffmpeg and gst-launch-1.0";
  TempFolder folder;
  const std::string path = folder.File("movie");
  std::string log, caps;
  ASSERT_TRUE(GetParam().make(path, SmallRecipe(), &log)) << log;
  // -v makes gst-launch-1.0 print the negotiated caps on its standard output, which is captured.
  ASSERT_TRUE(RunProgram({"gst-launch-1.0", "-v", "filesrc", "location=" + path, "!", "decodebin",
                          "!", "video/x-raw", "!", "fakesink", "name=sink"},
                         {}, &caps, &log))
      << log;
  EXPECT_EQ(DecodedRate(caps), GetParam().decoded_rate) << caps;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodedFrameRate,
                         testing::Values(RateCase{"Stated", &MakeSideBySideMp4, "25/1"},
                                         RateCase{"Missing", &MakeMovieWithoutFrameRate, "0/1"}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(FrameCounter, ReadsBackWhatWasPainted) {
  // The second width is 53, giving cells of 53 / 12 = 4 pixels, the smallest the reader accepts.
  for (int width : {kCounterCells * kSmallestCell, kCounterCells * 4 + 5}) {
    // 0b101010101010 alternates dark and light cells; kLargestCounter makes every cell light.
    for (int counter : {0, 1, 0b101010101010, kLargestCounter}) {
      const int height = 2 * width / kCounterCells;
      // Rows 7 pixels wider than the view, so a reader that ignores the stride fails.
      const ptrdiff_t stride = (width + 7) * kBytesPerPixel;  // rows wider than the view
      std::vector<uint8_t> view(stride * height);
      PaintView(view.data(), stride, width, height, counter, Eye::kRight);
      EXPECT_EQ(ReadFrameCounter(view.data(), stride, width, height), counter) << "width " << width;
    }
  }
}

TEST(FrameCounter, IsUnreadableWhereNoCounterIs) {
  const int width = kCounterCells * kSmallestCell, height = 64;
  const ptrdiff_t stride = width * kBytesPerPixel;
  std::vector<uint8_t> view(stride * height);
  PaintView(view.data(), stride, width, height, 5, Eye::kLeft);
  // The eye colour below the counter, read as if it were the counter.
  const uint8_t* below = view.data() + kSmallestCell * stride;
  // Starting one 16-pixel cell down, the reader sees only the solid eye colour, which must not
  // pass as a counter.
  EXPECT_EQ(ReadFrameCounter(below, stride, width, height - kSmallestCell), -1);
  // A 12-pixel width gives 1-pixel cells, under the 4-pixel minimum.
  EXPECT_EQ(ReadFrameCounter(view.data(), stride, kCounterCells, height), -1);  // cells too small
  // Height 15 is less than one 16-pixel cell.
  EXPECT_EQ(ReadFrameCounter(view.data(), stride, width, kSmallestCell - 1), -1);
  EXPECT_EQ(ReadFrameCounter(nullptr, stride, width, height), -1);
  // A view exactly one cell high leaves nothing below the counter.
  EXPECT_EQ(MeanBelowCounter(view.data(), stride, width, kSmallestCell).r, -1);
}

TEST(MovieRecipes, ThatCannotCarryACounterAreRefusedBeforeEncoding) {
  MovieRecipe narrow = SmallRecipe(), odd = SmallRecipe(), long_movie = SmallRecipe();
  // 190 is narrower than 12 cells of 16 pixels; 95 is odd; 4097 frames need one more counter value
  // than 12 cells hold.
  narrow.eye_width = kCounterCells * kSmallestCell - 2;
  odd.eye_height = 95;
  long_movie.frames = kLargestCounter + 2;
  TempFolder folder;
  for (const MovieRecipe& recipe : {narrow, odd, long_movie}) {
    std::string log;
    EXPECT_FALSE(MakeSideBySideMp4(folder.File("movie.mp4"), recipe, &log));
    EXPECT_NE(log.find("refused"), std::string::npos);
  }
  // Refused recipes must leave no file behind, since they are turned down before ffmpeg runs.
  EXPECT_FALSE(std::filesystem::exists(folder.File("movie.mp4")));
}

TEST(MovieMaker, ReportsFfmpegFailingMidway) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempFolder folder;
  std::string log;
  // ffmpeg stops reading the frames when it cannot open its output; that must not end the test.
  EXPECT_FALSE(MakeSideBySideMp4(folder.File("missing/movie.mp4"), SmallRecipe(), &log));
  EXPECT_NE(log.find("missing/movie.mp4"), std::string::npos) << log;
}

TEST(TempFolder, IsRemovedWithItsContent) {
  std::string path;
  {
    TempFolder folder;
    path = folder.path();
    ASSERT_FALSE(path.empty());
    std::filesystem::create_directory(folder.File("inner"));
    // A non-empty subfolder checks that removal is recursive.
    std::ofstream(folder.File("inner/file")) << "bytes";
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tavora::fixtures
