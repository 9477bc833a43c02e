#include "stereo/movie_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/parallel.h"
#include "platform/text.h"
#include "stereo/anaglyph.h"
#include "stereo/dubois_wide.h"
#include "stereo/stereo_method.h"
#include "stereo/yuy2_rows.h"

namespace tavora {

namespace {

constexpr int kMaxSide = 65535;  // the largest side ImageCreate makes
constexpr Rgb kCommentGrey = MakeRgb(192, 192, 192);

// Where a grabbed frame goes in the frame Image.
struct Layout {
  int width = 0;   // W, even
  int height = 0;  // H
  int offset = 0;  // m
  int left_x = 0, right_x = 0;
  int frame_width() const { return width + 2 * std::abs(offset); }
};

// False when the frame cannot be read inside its buffer or its frame Image would be too wide.
bool MakeLayout(const ViewState& view, const GrabbedFrame& grabbed, Layout& layout) {
  if (!grabbed.bytes || grabbed.height < 1 || grabbed.height > kMaxSide) return false;
  if (grabbed.format != GrabFormat::kRgb24 && grabbed.format != GrabFormat::kYuy2) return false;
  const int width = grabbed.width & ~1;
  if (width < 4 || width > kMaxSide) return false;
  const int64_t pixel_bytes = grabbed.format == GrabFormat::kRgb24 ? 3 : 2;
  const int64_t row_bytes = pixel_bytes * width;
  if (grabbed.stride < row_bytes) return false;
  const uint64_t needed = uint64_t(grabbed.height - 1) * uint64_t(grabbed.stride) + row_bytes;
  if (needed > grabbed.size) return false;
  const int64_t m = int64_t(view.floating_offset) * width / 400 * 2;
  const int64_t margin = m < 0 ? -m : m;
  if (width + 2 * margin > kMaxSide) return false;
  layout.width = width;
  layout.height = grabbed.height;
  layout.offset = int(m);
  const int half = width / 2;
  layout.left_x = m < 0 ? 0 : int(margin);
  layout.right_x = m < 0 ? half + 2 * int(margin) : half + int(margin);
  return true;
}

// The strip height a comment size asks for; 0 when it would be empty or make the frame too tall.
int StripHeight(const ViewState& view, int height) {
  const int64_t s = int64_t(height) * view.comment_size / 100;
  return s >= 1 && s <= kMaxSide - height ? int(s) : 0;
}

// Copies the strip's halves under the views, in memory rows 0 .. S - 1.
void PlaceStrip(Image& frame, const Image& strip, const Layout& layout) {
  const size_t half_bytes = size_t(3) * size_t(layout.width / 2);
  for (int r = 0; r < ImageHeight(strip); ++r) {
    const uint8_t* in = ImageRow24(strip, r);
    uint8_t* out = ImageRow24(frame, r);
    std::memcpy(out + 3 * size_t(layout.left_x), in, half_bytes);
    std::memcpy(out + 3 * size_t(layout.right_x), in + half_bytes, half_bytes);
  }
}

// Makes the frame Image anew when the margins, the strip or the grabbed size call for it. False,
// with the state untouched, when no frame Image can be had.
bool PrepareFrame(MovieFrameState& state, ViewState& view, const PictureState& picture,
                  const Layout& layout) {
  const bool size_changed =
      state.frame && (ImageWidth(state.frame) != layout.width + 2 * std::abs(state.offset) ||
                      ImageHeight(state.frame) != layout.height + state.strip_height);
  const bool want_strip = view.comment_on == 1 && !picture.comment.empty();
  if (!want_strip) state.strip_failed = false;  // turning the comment on again tries anew
  const bool drop_strip =
      state.strip && (size_changed || (view.comment_on == 0 && view.width_mode == kWidthNormal));
  const bool strip_failed = state.strip_failed && !size_changed && want_strip;
  const bool rebuild = !state.frame || size_changed || drop_strip ||
                       layout.offset != state.offset ||
                       (want_strip && !state.strip && !strip_failed);
  if (!rebuild) return true;

  Image strip;
  bool failed = false;
  if (want_strip) {
    const int s = StripHeight(view, layout.height);
    if (s > 0) strip = MakeCommentStrip(layout.width, s, picture.comment, view.comment_font);
    failed = !strip;
  } else if (!drop_strip && state.strip) {
    strip = std::move(state.strip);
  }
  const int s = strip ? ImageHeight(strip) : 0;
  Image frame = ImageCreate(layout.frame_width(), layout.height + s, 24);
  if (!frame) {
    if (!want_strip && strip) state.strip = std::move(strip);  // the kept strip goes back
    return false;
  }
  if (strip) PlaceStrip(frame, strip, layout);
  state.frame = std::move(frame);
  state.strip = std::move(strip);
  state.strip_height = s;
  state.strip_failed = failed;
  state.offset = layout.offset;
  view.geometry_changed = 1;
  return true;
}

// Copies grabbed row i (counted from the bottom of the picture) into its place in a frame row.
void CopyRow(const GrabbedFrame& grabbed, int i, int width, int left_x, int right_x, uint8_t* out) {
  const int half = width / 2;
  if (grabbed.format == GrabFormat::kRgb24) {
    const int row = grabbed.top_down ? grabbed.height - 1 - i : i;
    const uint8_t* in = grabbed.bytes + size_t(row) * size_t(grabbed.stride);
    const size_t half_bytes = size_t(3) * size_t(half);
    std::memcpy(out + 3 * size_t(left_x), in, half_bytes);
    std::memcpy(out + 3 * size_t(right_x), in + half_bytes, half_bytes);
    return;
  }
  // Sample rows run top-down; the frame Image is bottom-up.
  const uint8_t* in = grabbed.bytes + size_t(grabbed.height - 1 - i) * size_t(grabbed.stride);
  const size_t right_start = size_t(2 * half) & ~size_t(3);  // on a pair boundary
  Yuy2RowToBgr(in, half, out + 3 * size_t(left_x), grabbed.matrix);
  Yuy2RowToBgr(in + right_start, half, out + 3 * size_t(right_x), grabbed.matrix);
}

// Row i of the frame Image in memory order: a strip row as it lies there, else the grabbed row
// with black margins, made in scratch.
const uint8_t* PendingRow(const void* context, int i, uint8_t* scratch) {
  const PendingMovieFrame& p = *static_cast<const PendingMovieFrame*>(context);
  if (i < p.strip_height) return ImageRow24(*p.frame, i);
  const int half = p.width / 2;
  const auto black = [&](int from, int to) {
    if (to > from) std::memset(scratch + 3 * size_t(from), 0, 3 * size_t(to - from));
  };
  black(0, p.left_x);
  black(p.left_x + half, p.right_x);
  black(p.right_x + half, ImageWidth(*p.frame));
  CopyRow(p.grabbed, i - p.strip_height, p.width, p.left_x, p.right_x, scratch);
  return scratch;
}

// A stretch of pixels the wide path leaves, through the tables a piece at a time.
void DuboisYuy2Plain(uint32_t* out, const uint8_t* first, const uint8_t* second, int n,
                     YuvMatrix matrix) {
  constexpr int kPiece = 64;  // even, so each piece starts at a pair boundary
  uint8_t a[3 * kPiece], b[3 * kPiece], merged[3 * kPiece];
  const AnaglyphRowFunction dubois = AnaglyphRowFor(CodeOf(StereoMethod::kDubois));
  for (int x = 0; x < n; x += kPiece) {
    const int count = std::min(kPiece, n - x);
    Yuy2RowToBgr(first + 2 * size_t(x), count, a, matrix);
    Yuy2RowToBgr(second + 2 * size_t(x), count, b, matrix);
    dubois(merged, a, b, count);
    PixelsFrom24(merged, out + x, count);
  }
}

// Row i of the frame in memory order merged in Dubois straight from the grabbed YUY2 bytes, when
// the views fill the frame's halves exactly (no margins, no strip row).
bool PendingDuboisPixels(const void* context, int i, bool swapped, uint32_t* out, int n) {
  const PendingMovieFrame& p = *static_cast<const PendingMovieFrame*>(context);
  const GrabbedFrame& grabbed = p.grabbed;
  const int half = p.width / 2;
  if (grabbed.format != GrabFormat::kYuy2 || i < p.strip_height || p.left_x != 0 ||
      p.right_x != half || n != half)
    return false;
  const uint8_t* in =
      grabbed.bytes + size_t(grabbed.height - 1 - (i - p.strip_height)) * size_t(grabbed.stride);
  // As CopyRow reads them: the right view from the pair boundary at or before its middle.
  const uint8_t* left = in;
  const uint8_t* right = in + (size_t(2 * half) & ~size_t(3));
  const uint8_t* first = swapped ? right : left;
  const uint8_t* second = swapped ? left : right;
  const int done = DuboisYuy2RowWide(out, first, second, n, grabbed.matrix);
  DuboisYuy2Plain(out + done, first + 2 * size_t(done), second + 2 * size_t(done), n - done,
                  grabbed.matrix);
  return true;
}

}  // namespace

Image MakeCommentStrip(int width, int height, std::string_view comment, std::string_view face) {
  Image image = ImageCreate(width, height, 24);
  if (!image) return image;
  Surface surface = Surface::Create(width, height);
  if (!surface.valid()) return Image();
  FontSpec font;
  font.face = std::string(face);
  font.height = height * 80 / 100;
  font.weight = 600;
  font.antialias = true;
  // Each copy is drawn into its own half, so a long comment cannot run into the other eye's view.
  const int half = width / 2;
  Surface left = Surface::Wrap(surface.bits(), half, height, surface.stride());
  Surface right =
      Surface::Wrap(surface.bits() + 4 * size_t(half), width - half, height, surface.stride());
  DrawText(left, font, kCommentGrey, width / 4, height / 10, TextAlign::kCenterTop, comment);
  DrawText(right, font, kCommentGrey, int(int64_t(width) * 3 / 4) - half, height / 10,
           TextAlign::kCenterTop, comment);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = ImageRow24(image, height - 1 - y);
    const uint32_t* in = surface.Row(y);
    for (int x = 0; x < width; ++x) {
      out[3 * x] = uint8_t(in[x]);
      out[3 * x + 1] = uint8_t(in[x] >> 8);
      out[3 * x + 2] = uint8_t(in[x] >> 16);
    }
  }
  return image;
}

bool PrepareMovieFrame(MovieFrameState& state, ViewState& view, const PictureState& picture,
                       const GrabbedFrame& grabbed, PendingMovieFrame& pending) {
  Layout layout;
  if (!MakeLayout(view, grabbed, layout)) return false;
  if (!PrepareFrame(state, view, picture, layout)) return false;
  pending.frame = &state.frame;
  pending.grabbed = grabbed;
  pending.strip_height = state.strip_height;
  pending.width = layout.width;
  pending.left_x = layout.left_x;
  pending.right_x = layout.right_x;
  return true;
}

void FillMovieFrame(MovieFrameState& state, const PendingMovieFrame& pending) {
  const GrabbedFrame& grabbed = pending.grabbed;
  const long cost = grabbed.format == GrabFormat::kRgb24 ? pending.width : 4L * pending.width;
  ParallelRows(grabbed.height, cost, [&](int begin, int end) {
    for (int i = begin; i < end; ++i)
      CopyRow(grabbed, i, pending.width, pending.left_x, pending.right_x,
              ImageRow24(state.frame, pending.strip_height + i));
  });
}

bool BuildMovieFrame(MovieFrameState& state, ViewState& view, const PictureState& picture,
                     const GrabbedFrame& grabbed) {
  PendingMovieFrame pending;
  if (!PrepareMovieFrame(state, view, picture, grabbed, pending)) return false;
  FillMovieFrame(state, pending);
  return true;
}

int PresentMovieFrame(MovieFrameState& state, Presentation& presentation, Surface& target,
                      ViewState& view, const PictureState& picture,
                      const PendingMovieFrame& pending) {
  // A method that reads the frame row by row converts each row as it composes it, while it is
  // still in the cache, instead of writing the whole frame Image first.
  if (ReadsFrameRows(view)) {
    const FrameRowSource rows{&PendingRow, &pending, &PendingDuboisPixels};
    return PresentFrameRows(presentation, target, view, picture, &state.frame, rows);
  }
  FillMovieFrame(state, pending);
  return PresentFrame(presentation, target, view, picture, &state.frame);
}

void CloseMovieFrames(MovieFrameState& state, CompositionCache& cache) {
  state = MovieFrameState();
  cache.image.Reset();
  cache.width_mode = -1;
  cache.sharp_marker_strip.Reset();
}

}  // namespace tavora
