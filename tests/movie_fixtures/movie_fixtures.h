// Movies made at run time with ffmpeg for the movie player's tests, and readers for their frames.
//
// Every frame carries its index as a counter along the top of each eye's view: a row of 12 square
// cells (black 0, white 1, most significant first), each width / 12 pixels wide. Below the counter
// the view is a solid eye colour: mostly red for the left eye, mostly blue for the right one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"

namespace tavora::fixtures {

inline constexpr int kCounterCells = 12;
inline constexpr int kLargestCounter = (1 << kCounterCells) - 1;
// Cells smaller than this do not survive H.264 compression reliably.
inline constexpr int kSmallestCell = 16;

enum class Eye { kLeft, kRight };

// Eye views need even sizes (4:2:0 video), at least kCounterCells * kSmallestCell wide and taller
// than one counter cell; 1 to kLargestCounter + 1 frames.
struct MovieRecipe {
  int eye_width = 320;
  int eye_height = 240;
  int frames = 50;
  int fps_num = 25, fps_den = 1;
  bool sound = false;        // a sine tone for the whole length
  double sound_delay_s = 0;  // the tone starts this much after the picture
};

// Each maker writes its file(s) and returns true; false with ffmpeg's complaint (or the reason the
// recipe was refused) appended to *log.

// H.264 MP4, both eyes side by side in one frame (2 * eye_width wide); sound as AAC.
bool MakeSideBySideMp4(const std::string& path, const MovieRecipe& recipe,
                       std::string* log = nullptr);
// A stereo camera's AVI: two MJPEG video streams, the first the left eye, the second the right;
// sound as 16-bit PCM.
bool MakeTwoStreamAvi(const std::string& path, const MovieRecipe& recipe,
                      std::string* log = nullptr);
// Two H.264 MP4 files, one eye each; with sound both carry the tone.
bool MakeLeftRightPair(const std::string& left, const std::string& right, const MovieRecipe& recipe,
                       std::string* log = nullptr);
// A two-stream AVI as MakeTwoStreamAvi whose header padding holds a camera maker note with the
// parallax fractions x_num / x_den (tag 0xB211) and y_num / y_den (tag 0xB212). Layout, all
// little-endian: a first "FUJIFILM" 0C 00 00 00 header with no entries, then at m the note itself:
// "FUJIFILM" 0C 00 00 00, a 16-bit entry count, 12-byte entries (tag, type 10, count 1, value
// offset counted from m), each value a pair of signed 32-bit numerator and denominator. The note
// lies within the file's first kMakerNoteWindow bytes.
inline constexpr int64_t kMakerNoteWindow = 32000;
bool MakeAviWithMakerNote(const std::string& path, const MovieRecipe& recipe, int x_num, int x_den,
                          int y_num, int y_den, std::string* log = nullptr);
// Side by side as MakeSideBySideMp4, but in Matroska without a default duration: the demuxer, and
// so the decoder, are told no frame rate (framerate 0/1). Frames are still the recipe's rate apart;
// sound as 16-bit PCM.
bool MakeMovieWithoutFrameRate(const std::string& path, const MovieRecipe& recipe,
                               std::string* log = nullptr);

// Any movie ffmpeg writes from the recipe's frames: input 0 is the side-by-side picture, input 1
// the tone when the recipe has sound; `output` is everything after the inputs (maps, filters,
// codecs, container options), the path is added last.
bool MakeMovie(const std::string& path, const MovieRecipe& recipe,
               const std::vector<std::string>& output, std::string* log = nullptr);
// A copy of an MP4 or MOV whose picture is to be shown turned `degrees` clockwise (as phones tag
// it), the streams copied as they are.
bool CopyWithDisplayRotation(const std::string& from, const std::string& to, int degrees,
                             std::string* log = nullptr);

// What ffprobe says of a movie's video stream: its stored size, the rotation it is shown with
// (degrees, as ffprobe counts them), the movie's start, and each frame's start in presentation
// order (seconds, from the file's own clock).
struct VideoProbe {
  int width = 0, height = 0;
  int rotation = 0;
  double movie_start = 0;
  std::vector<double> frame_starts;
  // The size of frames as ffmpeg decodes them (turned as shown).
  int shown_width() const { return rotation % 180 != 0 ? height : width; }
  int shown_height() const { return rotation % 180 != 0 ? width : height; }
};
bool ProbeVideo(const std::string& path, int stream, VideoProbe* probe, std::string* log = nullptr);

// Paints one eye's view of frame `counter` into BGR pixels, rows top-down `stride` bytes apart.
void PaintView(uint8_t* view, ptrdiff_t stride, int width, int height, int counter, Eye eye);

// Reads the counter from a decoded view: BGR pixels, rows top-down `stride` bytes apart, the view's
// top-left at `view`. Each cell is judged by the mean grey of its middle half: dark below 64, light
// from 192. -1 when a cell is neither (not a counter there) or the view is too small to hold one
// (cells under 4 pixels).
int ReadFrameCounter(const uint8_t* view, ptrdiff_t stride, int width, int height);

// Mean colour of the view below the counter; -1 in every channel when there is nothing below it.
struct MeanColour {
  int b, g, r;
};
MeanColour MeanBelowCounter(const uint8_t* view, ptrdiff_t stride, int width, int height);

// What one view shows: its counter (-1 when it holds none) and its colour below the counter.
struct EyeView {
  int counter = -1;
  MeanColour colour{-1, -1, -1};
};
// The same from BGR pixels, rows top-down `stride` bytes apart.
EyeView ReadView(const uint8_t* top, ptrdiff_t stride, int width, int height);
// One eye (0 left, 1 right) of a movie's frame Image: 24-bit, bottom-up, both views side by side.
EyeView ReadFrameImageEye(const Image& frame, int eye);

// Decodes video stream `stream` of a movie to BGR frames, rows top-down and packed, one entry per
// frame as the file holds them (none added or dropped for timing). The frames are not scaled: false
// unless the decoded bytes are whole frames of width x height.
bool DecodeFrames(const std::string& path, int stream, int width, int height,
                  std::vector<std::vector<uint8_t>>* frames, std::string* log = nullptr);

// A fresh private folder for a test's files under $TMPDIR (or /tmp), removed with its content by
// the destructor. path() is empty when it could not be made.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path() const { return path_; }
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// Whether ffmpeg can be run; tests that make movies skip without it.
bool HaveFfmpeg();

}  // namespace tavora::fixtures
