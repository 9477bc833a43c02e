#include "stereo/movie_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/parallel.h"
#include "platform/text.h"

namespace tavora {

namespace {

constexpr int kMaxSide = 65535;  // the largest side ImageCreate makes
constexpr Rgb kCommentGrey = MakeRgb(192, 192, 192);

// BT.601 limited range as integer tables. Each entry packs red, green and blue contributions in
// 10-bit fields (bits 20, 10 and 0); the luma table carries a bias of 384 in every field, which
// keeps each field of a sum inside 0..1023 (the sums run from -277 to 534 before the bias), so
// three lookups and two adds give all three channels at once.
constexpr int kBias = 384;

struct Yuy2Tables {
  int32_t y[256], u[256], v[256];
  uint8_t clamp[1024];
};

// floor(thousandths / 1000 * k + 0.5), exactly.
int Rounded(int thousandths, int k) {
  const int n = thousandths * k + 500;
  return n >= 0 ? n / 1000 : -((-n + 999) / 1000);
}

int32_t Pack(int r, int g, int b) {
  return r * (1 << 20) + g * (1 << 10) + b;
}

Yuy2Tables MakeYuy2Tables() {
  Yuy2Tables t;
  for (int i = 0; i < 256; ++i) {
    const int luma = Rounded(1164, i - 16) + kBias;
    t.y[i] = Pack(luma, luma, luma);
    t.u[i] = Pack(0, Rounded(-391, i - 128), Rounded(2018, i - 128));
    t.v[i] = Pack(Rounded(1596, i - 128), Rounded(-813, i - 128), 0);
  }
  for (int j = 0; j < 1024; ++j) t.clamp[j] = uint8_t(std::clamp(j - kBias, 0, 255));
  return t;
}

const Yuy2Tables& Tables() {
  static const Yuy2Tables tables = MakeYuy2Tables();
  return tables;
}

inline void PutPixel(uint8_t* out, int32_t packed, const Yuy2Tables& t) {
  out[0] = t.clamp[packed & 1023];
  out[1] = t.clamp[(packed >> 10) & 1023];
  out[2] = t.clamp[packed >> 20];
}

// Converts count pixels starting at a pair boundary. The last pair may be half used; its bytes
// are read but only its first pixel is written.
void Yuy2ToBgr(const uint8_t* in, int count, uint8_t* out, const Yuy2Tables& t) {
  int x = 0;
  for (; x + 1 < count; x += 2, in += 4, out += 6) {
    const int32_t chroma = t.u[in[1]] + t.v[in[3]];
    PutPixel(out, t.y[in[0]] + chroma, t);
    PutPixel(out + 3, t.y[in[2]] + chroma, t);
  }
  if (x < count) PutPixel(out, t.y[in[0]] + t.u[in[1]] + t.v[in[3]], t);
}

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

void CopyRgb24Rows(Image& frame, int strip_height, const GrabbedFrame& grabbed,
                   const Layout& layout) {
  const size_t half_bytes = size_t(3) * size_t(layout.width / 2);
  ParallelRows(layout.height, layout.width, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const int row = grabbed.top_down ? layout.height - 1 - i : i;
      const uint8_t* in = grabbed.bytes + size_t(row) * size_t(grabbed.stride);
      uint8_t* out = ImageRow24(frame, strip_height + i);
      std::memcpy(out + 3 * size_t(layout.left_x), in, half_bytes);
      std::memcpy(out + 3 * size_t(layout.right_x), in + half_bytes, half_bytes);
    }
  });
}

void CopyYuy2Rows(Image& frame, int strip_height, const GrabbedFrame& grabbed,
                  const Layout& layout) {
  const Yuy2Tables& t = Tables();
  const int half = layout.width / 2;
  const size_t right_start = size_t(2 * half) & ~size_t(3);  // on a pair boundary
  ParallelRows(layout.height, 4 * long(layout.width), [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      // Sample rows run top-down; the frame Image is bottom-up.
      const uint8_t* in = grabbed.bytes + size_t(layout.height - 1 - i) * size_t(grabbed.stride);
      uint8_t* out = ImageRow24(frame, strip_height + i);
      Yuy2ToBgr(in, half, out + 3 * size_t(layout.left_x), t);
      Yuy2ToBgr(in + right_start, half, out + 3 * size_t(layout.right_x), t);
    }
  });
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

bool BuildMovieFrame(MovieFrameState& state, ViewState& view, const PictureState& picture,
                     const GrabbedFrame& grabbed) {
  Layout layout;
  if (!MakeLayout(view, grabbed, layout)) return false;
  if (!PrepareFrame(state, view, picture, layout)) return false;
  if (grabbed.format == GrabFormat::kRgb24) {
    CopyRgb24Rows(state.frame, state.strip_height, grabbed, layout);
  } else {
    CopyYuy2Rows(state.frame, state.strip_height, grabbed, layout);
  }
  return true;
}

void CloseMovieFrames(MovieFrameState& state, CompositionCache& cache) {
  state = MovieFrameState();
  cache.image.Reset();
  cache.width_mode = -1;
  cache.sharp_marker_strip.Reset();
}

}  // namespace tavora
