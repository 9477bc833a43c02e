/*
 * Makes and reads back stereo movie fixtures by running ffmpeg and ffprobe as child processes.
 * Each Make function checks the recipe, starts from FfmpegInputs and adds output options, and
 * RunEncoder paints every side-by-side frame with PaintView and feeds it to ffmpeg's standard
 * input. Each eye view carries a top band of black or white cells giving the frame number in
 * binary, with a flat eye colour below. After decoding, ReadFrameCounter and MeanBelowCounter can
 * recover which frame and which eye a picture came from. Some fixtures are then patched in place
 * by the container_patch helpers, and ProbeVideo and DecodeFrames read the results for the tests.
 */
#include "movie_fixtures.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "container_patch.h"
#include "run_program.h"

namespace tavora::fixtures {
namespace {

constexpr int kBytesPerPixel = 3;
constexpr uint8_t kCellOn = 255;
constexpr uint8_t kCellOff = 0;
// A cell's middle half must still be a block of pixels after a view is scaled down.
constexpr int kSmallestReadableCell = 4;
// A cell averaging below 64 reads as 0 and one from 192 up reads as 1. Anything between is
// unreadable.
constexpr int kDarkBelow = 64;
constexpr int kLightFrom = 192;
// BGR, distinct in hue and both far from the counter's black and white.
constexpr uint8_t kLeftColour[3] = {40, 40, 200};
// Both colours average (40 + 40 + 200) / 3 = 93, inside the unreadable band, so the colour area is
// never taken for counter cells.
constexpr uint8_t kRightColour[3] = {200, 40, 40};
constexpr int kToneHz = 440;
constexpr int kToneRate = 48000;

int CellSize(int width) {
  // Cells are square, so this is also the height of the counter band.
  return width / kCounterCells;
}

void Append(std::string* log, const std::string& text) {
  if (log) log->append(text);
}

std::string Fraction(int num, int den) {
  return std::to_string(num) + "/" + std::to_string(den);
}

bool RecipeIsUsable(const MovieRecipe& recipe, std::string* log) {
  // Even sizes suit the yuv420p and yuvj420p outputs, which halve chroma both ways. A height above
  // one cell leaves colour rows below the counter. At most kLargestCounter + 1 frames keeps every
  // frame number from 0 up within the counter.
  const bool usable = recipe.eye_width >= kCounterCells * kSmallestCell &&
                      recipe.eye_width % 2 == 0 && recipe.eye_height > CellSize(recipe.eye_width) &&
                      recipe.eye_height % 2 == 0 && recipe.frames >= 1 &&
                      recipe.frames <= kLargestCounter + 1 && recipe.fps_num > 0 &&
                      recipe.fps_den > 0;
  if (!usable) {
    Append(log, "movie recipe refused: eye views must have even sizes, be at least " +
                    std::to_string(kCounterCells * kSmallestCell) +
                    " wide and taller than a counter cell; 1 to " +
                    std::to_string(kLargestCounter + 1) + " frames; a positive frame rate\n");
  }
  return usable;
}

// ffmpeg reading side-by-side frames from its standard input, plus the tone as a second input.
std::vector<std::string> FfmpegInputs(const MovieRecipe& recipe) {
  // Input 0 is the raw side-by-side stream, twice the eye width, read from "-". The frame rate is
  // passed as a fraction so rates such as 30000/1001 stay exact.
  std::vector<std::string> args = {
      "ffmpeg",
      "-nostdin",
      "-hide_banner",
      "-loglevel",
      "error",
      "-y",
      "-f",
      "rawvideo",
      "-pix_fmt",
      "bgr24",
      "-s",
      std::to_string(2 * recipe.eye_width) + "x" + std::to_string(recipe.eye_height),
      "-framerate",
      Fraction(recipe.fps_num, recipe.fps_den),
      "-i",
      "-"};
  if (recipe.sound) {
    char seconds[32];
    // The tone lasts as long as the video: for example, 30 frames at 30000/1001 give 1.001000
    // seconds.
    std::snprintf(seconds, sizeof seconds, "%.6f",
                  static_cast<double>(recipe.frames) * recipe.fps_den / recipe.fps_num);
    if (recipe.sound_delay_s > 0) {
      char delay[32];
      std::snprintf(delay, sizeof delay, "%.6f", recipe.sound_delay_s);
      // Placed before the tone's -i, the offset delays only the tone, which becomes input 1.
      args.insert(args.end(), {"-itsoffset", delay});
    }
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=" + std::to_string(kToneHz) + ":sample_rate=" +
                                 std::to_string(kToneRate) + ":duration=" + seconds});
  }
  return args;
}

// Splits the side-by-side input into the outputs [left] and [right].
std::vector<std::string> SplitEyes(const MovieRecipe& recipe) {
  const std::string size =
      std::to_string(recipe.eye_width) + ":" + std::to_string(recipe.eye_height);
  // Crop takes width:height:x:y, so the left eye is cut at x 0 and the right eye at x = eye_width.
  return {"-filter_complex", "[0:v]split[a][b];[a]crop=" + size + ":0:0[left];[b]crop=" + size +
                                 ":" + std::to_string(recipe.eye_width) + ":0[right]"};
}

std::vector<std::string> H264(const MovieRecipe& recipe) {
  // A key frame about every second, so seeking tests land near their target.
  const int gop =
      std::max(1, static_cast<int>(std::lround(double(recipe.fps_num) / recipe.fps_den)));
  return {"-c:v", "libx264", "-preset",           "ultrafast", "-crf",
          "18",   "-g",      std::to_string(gop), "-pix_fmt",  "yuv420p"};
}

std::vector<std::string> Aac() {
  // Maps the tone input's audio, so it is meant to be used only when FfmpegInputs added that
  // input.
  return {"-map", "1:a", "-c:a", "aac", "-b:a", "96k"};
}

void Add(std::vector<std::string>* args, const std::vector<std::string>& more) {
  args->insert(args->end(), more.begin(), more.end());
}

// Runs ffmpeg with every frame the recipe asks for painted side by side on its standard input.
bool RunEncoder(const std::vector<std::string>& args, const MovieRecipe& recipe, std::string* log) {
  // One buffer is reused for every frame. The right view is painted eye_width pixels into each
  // row, sharing the full-width stride.
  const int width = 2 * recipe.eye_width;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * kBytesPerPixel;
  std::vector<uint8_t> frame(static_cast<size_t>(stride) * recipe.eye_height);
  const InputFeed feed = [&](const auto& write_all) {
    for (int n = 0; n < recipe.frames; ++n) {
      PaintView(frame.data(), stride, recipe.eye_width, recipe.eye_height, n, Eye::kLeft);
      PaintView(frame.data() + recipe.eye_width * kBytesPerPixel, stride, recipe.eye_width,
                recipe.eye_height, n, Eye::kRight);
      // A failed write to ffmpeg stops the feed, which reports false.
      if (!write_all(frame.data(), frame.size())) return false;
    }
    return true;
  };
  std::string errors;
  const bool ran = RunProgram(args, feed, nullptr, &errors);
  // On failure the log gets the whole command line and ffmpeg's error output.
  if (!ran) {
    std::string command;
    for (const std::string& arg : args) command += arg + " ";
    Append(log, "failed: " + command + "\n" + errors);
  }
  return ran;
}

void PutLittleEndian(std::vector<uint8_t>* bytes, uint32_t value, int count) {
  // Writes the low `count` bytes of `value`, lowest first.
  for (int i = 0; i < count; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A maker note as a camera writes it: name, offset of its directory (12), entry count, entries,
// a zero link to a next directory, then the values the entries point at.
std::vector<uint8_t> MakerNoteDirectory(const std::vector<uint16_t>& tags,
                                        const std::vector<std::pair<int, int>>& values) {
  constexpr char kName[] = "FUJIFILM";
  constexpr uint32_t kDirectoryOffset = 12;
  constexpr uint16_t kSignedRational = 10;
  constexpr uint32_t kEntryBytes = 12;
  std::vector<uint8_t> note(kName, kName + 8);
  PutLittleEndian(&note, kDirectoryOffset, 4);
  PutLittleEndian(&note, static_cast<uint32_t>(tags.size()), 2);
  // The values start after the 12-byte header, the 2-byte count, 12 bytes per entry and the 4-byte
  // link. With two tags the first value lies at 42 and the second at 50, counted from the note's
  // start.
  uint32_t value_offset =
      kDirectoryOffset + 2 + kEntryBytes * static_cast<uint32_t>(tags.size()) + 4;
  for (uint16_t tag : tags) {
    PutLittleEndian(&note, tag, 2);
    PutLittleEndian(&note, kSignedRational, 2);
    PutLittleEndian(&note, 1, 4);
    PutLittleEndian(&note, value_offset, 4);
    value_offset += 8;
  }
  // A zero link means no further directory follows. An empty note is 8 + 4 + 2 + 4 = 18 bytes.
  PutLittleEndian(&note, 0, 4);
  for (const auto& [num, den] : values) {
    PutLittleEndian(&note, static_cast<uint32_t>(num), 4);
    PutLittleEndian(&note, static_cast<uint32_t>(den), 4);
  }
  return note;
}

}  // namespace

void PaintView(uint8_t* view, ptrdiff_t stride, int width, int height, int counter, Eye eye) {
  // A view narrower than kCounterCells gives a cell of 0, so no counter rows are painted and the
  // whole view gets the eye colour.
  const int cell = CellSize(width);
  const uint8_t* colour = eye == Eye::kLeft ? kLeftColour : kRightColour;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = view + y * stride;
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = row + x * kBytesPerPixel;
      if (y < cell) {
        // The leftmost cell holds the counter's highest bit. Columns past kCounterCells whole
        // cells are painted off. The max avoids dividing by a zero cell.
        const int bit = x / std::max(cell, 1);
        const bool on = bit < kCounterCells && ((counter >> (kCounterCells - 1 - bit)) & 1) != 0;
        std::fill(pixel, pixel + kBytesPerPixel, on ? kCellOn : kCellOff);
      } else {
        std::copy(colour, colour + kBytesPerPixel, pixel);
      }
    }
  }
}

int ReadFrameCounter(const uint8_t* view, ptrdiff_t stride, int width, int height) {
  const int cell = CellSize(width);
  // Only each cell's middle half is sampled: a 16-pixel cell gives a margin of 4 and samples 4 to
  // 11 in both directions, away from edges blurred by encoding.
  const int margin = cell / 4;
  // Cells under kSmallestReadableCell are refused because too little of their middle would be left
  // after scaling.
  if (!view || cell < kSmallestReadableCell || height < cell) return -1;
  int counter = 0;
  for (int bit = 0; bit < kCounterCells; ++bit) {
    int64_t sum = 0, count = 0;
    for (int y = margin; y < cell - margin; ++y) {
      const uint8_t* row = view + y * stride;
      for (int x = bit * cell + margin; x < (bit + 1) * cell - margin; ++x) {
        const uint8_t* pixel = row + x * kBytesPerPixel;
        // The three channels are summed and counted together, so `grey` is the plain mean of all
        // sampled bytes.
        sum += pixel[0] + pixel[1] + pixel[2];
        count += kBytesPerPixel;
      }
    }
    if (count == 0) return -1;
    const int64_t grey = sum / count;
    // A single unclear cell makes the whole counter unreadable rather than guessing a bit.
    if (grey >= kDarkBelow && grey < kLightFrom) return -1;
    counter = (counter << 1) | (grey >= kLightFrom ? 1 : 0);
  }
  return counter;
}

MeanColour MeanBelowCounter(const uint8_t* view, ptrdiff_t stride, int width, int height) {
  const int cell = CellSize(width);
  // Returns -1 for every channel when there are no rows below the counter to average.
  if (!view || cell < 1 || height <= cell) return {-1, -1, -1};
  int64_t sum[3] = {};
  for (int y = cell; y < height; ++y) {
    const uint8_t* row = view + y * stride;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < kBytesPerPixel; ++c) sum[c] += row[x * kBytesPerPixel + c];
    }
  }
  const int64_t count = static_cast<int64_t>(width) * (height - cell);
  // Means are per channel in BGR byte order, truncated.
  return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
          static_cast<int>(sum[2] / count)};
}

EyeView ReadView(const uint8_t* top, ptrdiff_t stride, int width, int height) {
  return {ReadFrameCounter(top, stride, width, height),
          MeanBelowCounter(top, stride, width, height)};
}

EyeView ReadFrameImageEye(const Image& frame, int eye) {
  // Two rows are needed to derive the stride below.
  if (!frame || ImageHeight(frame) < 2) return {};
  const int half = ImageWidth(frame) / 2;
  const int h = ImageHeight(frame);
  // Bottom-up: the top row is the last in memory.
  const uint8_t* top = ImageRow24(frame, h - 1) + size_t(3) * size_t(eye * half);
  // The stride is negative here, so ReadView's next row is the picture row below the top one.
  const ptrdiff_t stride = ImageRow24(frame, 0) - ImageRow24(frame, 1);
  return ReadView(top, stride, half, h);
}

bool MakeSideBySideMp4(const std::string& path, const MovieRecipe& recipe, std::string* log) {
  if (!RecipeIsUsable(recipe, log)) return false;
  std::vector<std::string> args = FfmpegInputs(recipe);
  Add(&args, {"-map", "0:v"});
  Add(&args, H264(recipe));
  if (recipe.sound) Add(&args, Aac());
  // +faststart moves the MP4 index to the front of the file.
  Add(&args, {"-movflags", "+faststart", "-f", "mp4", path});
  return RunEncoder(args, recipe, log);
}

bool MakeTwoStreamAvi(const std::string& path, const MovieRecipe& recipe, std::string* log) {
  if (!RecipeIsUsable(recipe, log)) return false;
  std::vector<std::string> args = FfmpegInputs(recipe);
  Add(&args, SplitEyes(recipe));
  Add(&args,
      {"-map", "[left]", "-map", "[right]", "-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"});
  if (recipe.sound) {
    // Disabling the negative-timestamp shift keeps a delayed tone's start time as set.
    Add(&args, {"-map", "1:a", "-c:a", "pcm_s16le", "-avoid_negative_ts", "disabled"});
  }
  Add(&args, {"-f", "avi", path});
  return RunEncoder(args, recipe, log);
}

bool MakeLeftRightPair(const std::string& left, const std::string& right, const MovieRecipe& recipe,
                       std::string* log) {
  if (!RecipeIsUsable(recipe, log)) return false;
  std::vector<std::string> args = FfmpegInputs(recipe);
  Add(&args, SplitEyes(recipe));
  // A single ffmpeg run writes both files: the options added before each path apply only to that
  // output.
  for (const auto& [label, path] : {std::pair{"[left]", left}, std::pair{"[right]", right}}) {
    Add(&args, {"-map", label});
    Add(&args, H264(recipe));
    if (recipe.sound) Add(&args, Aac());
    Add(&args, {"-movflags", "+faststart", "-f", "mp4", path});
  }
  return RunEncoder(args, recipe, log);
}

bool MakeAviWithMakerNote(const std::string& path, const MovieRecipe& recipe, int x_num, int x_den,
                          int y_num, int y_den, std::string* log) {
  constexpr uint16_t kHorizontalParallax = 0xB211;
  constexpr uint16_t kVerticalParallax = 0xB212;
  // The movie is muxed first, and then the notes are written into its header padding.
  if (!MakeTwoStreamAvi(path, recipe, log)) return false;
  // An empty note first, as cameras write one ahead of the note that counts.
  std::vector<uint8_t> notes = MakerNoteDirectory({}, {});
  const std::vector<uint8_t> note = MakerNoteDirectory({kHorizontalParallax, kVerticalParallax},
                                                       {{x_num, x_den}, {y_num, y_den}});
  notes.insert(notes.end(), note.begin(), note.end());
  std::string error;
  // Both notes together must end within kMakerNoteWindow bytes of the file's start, or the fixture
  // fails.
  if (WriteIntoAviJunk(path, notes, kMakerNoteWindow, &error) < 0) {
    Append(log, error + "\n");
    return false;
  }
  return true;
}

bool MakeMovieWithoutFrameRate(const std::string& path, const MovieRecipe& recipe,
                               std::string* log) {
  if (!RecipeIsUsable(recipe, log)) return false;
  std::vector<std::string> args = FfmpegInputs(recipe);
  Add(&args, {"-map", "0:v"});
  Add(&args, H264(recipe));
  // PCM has no encoder delay that would shift the first frame off zero.
  if (recipe.sound) Add(&args, {"-map", "1:a", "-c:a", "pcm_s16le"});
  Add(&args, {"-f", "matroska", path});
  if (!RunEncoder(args, recipe, log)) return false;
  std::string error;
  // The Matroska file is muxed with a frame rate and then has its DefaultDuration elements voided,
  // so it states none.
  if (RemoveMatroskaDefaultDurations(path, &error) < 0) {
    Append(log, error + "\n");
    return false;
  }
  return true;
}

bool MakeMovie(const std::string& path, const MovieRecipe& recipe,
               const std::vector<std::string>& output, std::string* log) {
  if (!RecipeIsUsable(recipe, log)) return false;
  std::vector<std::string> args = FfmpegInputs(recipe);
  // `output` must carry the output options, format included, because only the path is appended
  // after them.
  Add(&args, output);
  args.push_back(path);
  return RunEncoder(args, recipe, log);
}

bool CopyWithDisplayRotation(const std::string& from, const std::string& to, int degrees,
                             std::string* log) {
  std::string errors;
  const bool ran = RunProgram(
      {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", from, "-map", "0",
       "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees), to},
      {}, nullptr, &errors);
  Append(log, errors);
  return ran;
}

bool ProbeVideo(const std::string& path, int stream, VideoProbe* probe, std::string* log) {
  *probe = VideoProbe();
  const std::string select = "v:" + std::to_string(stream);
  std::string text, errors;
  if (!RunProgram({"ffprobe", "-v", "error", "-select_streams", select, "-show_entries",
                   "stream=width,height:stream_side_data=rotation:format=start_time", "-of",
                   "default=noprint_wrappers=1", path},
                  {}, &text, &errors)) {
    Append(log, errors);
    return false;
  }
  size_t at = 0;
  while (at < text.size()) {
    // When there is no trailing newline, npos is clipped to the text's end so the last line still
    // counts.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "width") probe->width = std::atoi(value.c_str());
    if (key == "height") probe->height = std::atoi(value.c_str());
    // The sign is dropped, so a rotation of -90 is stored as 90.
    if (key == "rotation") probe->rotation = std::abs(std::atoi(value.c_str()));
    if (key == "start_time" && value != "N/A") probe->movie_start = std::atof(value.c_str());
  }
  text.clear();
  if (!RunProgram({"ffprobe", "-v", "error", "-select_streams", select, "-show_entries",
                   "frame=best_effort_timestamp_time", "-of", "csv=p=0", path},
                  {}, &text, &errors)) {
    Append(log, errors);
    return false;
  }
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    // Empty lines and lines starting with 'N' or ',' are skipped, so frames without a timestamp
    // add nothing.
    if (!line.empty() && line[0] != 'N' && line[0] != ',')
      probe->frame_starts.push_back(std::atof(line.c_str()));
  }
  // Succeeds only with a positive size and at least one frame start.
  return probe->width > 0 && probe->height > 0 && !probe->frame_starts.empty();
}

bool DecodeFrames(const std::string& path, int stream, int width, int height,
                  std::vector<std::vector<uint8_t>>* frames, std::string* log) {
  frames->clear();
  if (width <= 0 || height <= 0) return false;
  const std::vector<std::string> args = {
      "ffmpeg",    "-nostdin",    "-hide_banner",
      "-loglevel", "error",       "-i",
      path,        "-map",        "0:v:" + std::to_string(stream),
      "-fps_mode", "passthrough", "-f",
      "rawvideo",  "-pix_fmt",    "bgr24",
      "-"};
  std::string bytes, errors;
  const bool ran = RunProgram(args, {}, &bytes, &errors);
  Append(log, errors);
  const size_t frame_bytes = static_cast<size_t>(width) * height * kBytesPerPixel;
  // The output must split into whole frames of width × height × 3 bytes, for example 96 bytes at 8
  // × 4. Any remainder fails.
  if (!ran || bytes.size() % frame_bytes != 0) return false;
  for (size_t at = 0; at < bytes.size(); at += frame_bytes) {
    frames->emplace_back(bytes.begin() + at, bytes.begin() + at + frame_bytes);
  }
  return true;
}

TempFolder::TempFolder() {
  const char* base = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavora-movie-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place. On failure path_ stays empty, and the
  // destructor then removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing inside the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

bool HaveFfmpeg() {
  // The static runs ffmpeg only once per process and reuses the answer afterwards.
  static const bool have = RunProgram({"ffmpeg", "-hide_banner", "-version"});
  return have;
}

}  // namespace tavora::fixtures
