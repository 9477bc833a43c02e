// Movie frames composed in every stereo method, fingerprinted. The fingerprints were taken from
// the straightforward per-pixel code; faster code must reproduce every byte of the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/parallel.h"
#include "stereo/movie_frame.h"
#include "stereo/presentation.h"
#include "stereo/stereo_method.h"
#include "test_support.h"

namespace tavora {
namespace {

constexpr int kFrameWidth = 640;  // both views: 320 pixels each
constexpr int kFrameHeight = 120;
constexpr int kMethodCount = 28;

struct Options {
  int window_w, window_h;
  int high_quality, swap, floating_offset, width_mode;
};

// 1:1 at the window's size, scaled up, scaled down, smoothed, swapped, with margins, wide.
constexpr Options kOptionSets[] = {
    {320, 120, 0, 0, 0, kWidthNormal}, {333, 141, 0, 0, 0, kWidthNormal},
    {201, 77, 0, 1, 0, kWidthNormal},  {333, 141, 1, 0, 0, kWidthNormal},
    {320, 120, 1, 1, 0, kWidthNormal}, {331, 120, 0, 0, 3, kWidthNormal},
    {400, 90, 0, 0, 0, kWidthDouble},  {400, 150, 1, 0, 0, kWidthHalf},
};

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

uint64_t HashSurface(uint64_t h, const Surface& s) {
  for (int y = 0; y < s.height(); ++y)
    h = Fnv(h, reinterpret_cast<const uint8_t*>(s.Row(y)), size_t(s.width()) * 4);
  return h;
}

// Three successive frames of one movie (the composition keeps its cache between them), in both
// grabbed formats and every option set.
// Frame by frame as the player does it (rows converted as composed where the method allows), or
// through the whole frame Image.
enum class Path { kPlayer, kWholeFrame };

bool Compose(Path path, MovieFrameState& frames, Presentation& presentation, Surface& target,
             ViewState& view, const PictureState& picture, const GrabbedFrame& grabbed) {
  if (path == Path::kWholeFrame)
    return BuildMovieFrame(frames, view, picture, grabbed) &&
           PresentFrame(presentation, target, view, picture, &frames.frame) == 0;
  PendingMovieFrame pending;
  return PrepareMovieFrame(frames, view, picture, grabbed, pending) &&
         PresentMovieFrame(frames, presentation, target, view, picture, pending) == 0;
}

uint64_t MethodFingerprint(int method, Path path = Path::kPlayer) {
  uint64_t h = 14695981039346656037ull;
  for (const GrabFormat format : {GrabFormat::kYuy2, GrabFormat::kRgb24}) {
    for (const Options& o : kOptionSets) {
      ViewState view;
      view.stereo_type = method;
      view.client = ClientRect{0, 0, o.window_w, o.window_h};
      view.high_quality = o.high_quality;
      view.swap = o.swap;
      view.floating_offset = o.floating_offset;
      view.width_mode = o.width_mode;
      view.movie_shown = 1;
      view.geometry_changed = 1;
      PictureState picture;
      MovieFrameState frames;
      Presentation presentation;
      Surface target = Surface::Create(o.window_w, o.window_h);
      const int stride = (format == GrabFormat::kYuy2 ? 2 : 3) * kFrameWidth + 4;
      for (uint32_t n = 0; n < 3; ++n) {
        const std::vector<uint8_t> bytes =
            test::Noise(size_t(stride) * kFrameHeight, n + 7 * uint32_t(method));
        GrabbedFrame grabbed{bytes.data(), bytes.size(), kFrameWidth, kFrameHeight,
                             stride,       format,       true};
        EXPECT_TRUE(Compose(path, frames, presentation, target, view, picture, grabbed));
        h = HashSurface(h, target);
      }
    }
  }
  return h;
}

// Codes 8, 25 and 26 name no method and fall back to side by side (on other bytes).
constexpr uint64_t kExpected[kMethodCount] = {
    0x27c8d4650144acb0ull, 0xeefcfc9a0e1f47c4ull, 0x939bc08c9a6ead4eull, 0x95efe28688201007ull,
    0xc745ceabb7fef04cull, 0xb6459e2016a49b68ull, 0x77f6395e2e67b5e7ull, 0xa32f9334608db6e2ull,
    0x3b3a88b8b0644c7ull,  0xbcb298558328fb35ull, 0xa26ac9c8f7495239ull, 0x29627f16d6851576ull,
    0x6c058f5cc4bfa57ull,  0x501b3e4a902ea0e7ull, 0xaf117aeaf2cab933ull, 0x6cacd279895ade75ull,
    0x387f508eb36c0c3bull, 0x641de9334f856765ull, 0x9b8125d1eb7d5a94ull, 0xe85329658b368581ull,
    0x4322102c9294de76ull, 0x89aa237fb46ac285ull, 0xa0732fd4cfd7ad33ull, 0x56a4a2228359d57aull,
    0xb85ec08d3c708fc8ull, 0x113331d4f711b6f5ull, 0xdcefc7a3f36ec06bull, 0x73a752bf7971cb8eull};

TEST(MovieFrameGolden, EveryMethodComposesTheSameBytes) {
  for (const Path path : {Path::kPlayer, Path::kWholeFrame}) {
    for (int method = 0; method < kMethodCount; ++method) {
      const uint64_t h = MethodFingerprint(method, path);
      EXPECT_EQ(h, kExpected[method]) << "method " << method << " 0x" << std::hex << h;
    }
  }
}

// Rows made as they are composed carry the comment strip and the margins as the frame Image does.
TEST(MovieFrameGolden, RowsMadeWhileComposingMatchTheFrameImageWithAStrip) {
  constexpr int kWindowW = 331, kWindowH = 133;
  PictureState picture;
  picture.comment = "Left and right";
  for (const GrabFormat format : {GrabFormat::kYuy2, GrabFormat::kRgb24}) {
    for (const int offset : {-3, 0, 4}) {
      uint64_t hashes[2] = {};
      for (const Path path : {Path::kPlayer, Path::kWholeFrame}) {
        ViewState view;
        view.stereo_type = CodeOf(StereoMethod::kDubois);
        view.client = ClientRect{0, 0, kWindowW, kWindowH};
        view.floating_offset = offset;
        view.comment_size = 10;
        MovieFrameState frames;
        Presentation presentation;
        Surface target = Surface::Create(kWindowW, kWindowH);
        const int stride = (format == GrabFormat::kYuy2 ? 2 : 3) * kFrameWidth;
        const std::vector<uint8_t> bytes = test::Noise(size_t(stride) * kFrameHeight, 99);
        const GrabbedFrame grabbed{bytes.data(), bytes.size(), kFrameWidth, kFrameHeight,
                                   stride,       format,       false};
        ASSERT_TRUE(Compose(path, frames, presentation, target, view, picture, grabbed));
        ASSERT_GT(frames.strip_height, 0);
        hashes[path == Path::kWholeFrame] = HashSurface(0, target);
      }
      EXPECT_EQ(hashes[0], hashes[1]) << "offset " << offset;
    }
  }
}

TEST(MovieFrameGolden, OneCoreComposesAsTwo) {
  SetParallelEnabled(false);
  const uint64_t alone = MethodFingerprint(15) ^ MethodFingerprint(18);
  SetParallelEnabled(true);
  EXPECT_EQ(alone, MethodFingerprint(15) ^ MethodFingerprint(18));
}

}  // namespace
}  // namespace tavora
