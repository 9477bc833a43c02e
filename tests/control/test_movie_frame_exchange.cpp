#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "control/movie_frame_exchange.h"
#include "test_support.h"

namespace tavora {
namespace {

// Frame k is a grabbed frame carrying k in its bytes; a torn frame would show two values.
GrabbedFrame FrameNumbered(const uint32_t& k) {
  GrabbedFrame frame;
  frame.bytes = reinterpret_cast<const uint8_t*>(&k);
  frame.size = sizeof k;
  return frame;
}

TEST(MovieFrameExchange, TheWindowOnlyEverSeesWholeFramesInOrder) {
  MovieFrameExchange exchange;
  std::atomic<int> repaints{0};
  ComposingFrameSink sink(
      exchange,
      [] {
        return ComposingFrameSink::Size{64, 48};
      },
      [](const GrabbedFrame& frame, Surface& target) {
        // The frame's number from its first pixel, written pixel by pixel so that a reader
        // looking in the middle of it would see the old and new numbers side by side.
        uint32_t k = 0;
        std::memcpy(&k, frame.bytes, sizeof k);
        for (int y = 0; y < target.height(); ++y)
          for (int x = 0; x < target.width(); ++x) target.Row(y)[x] = kPixelX | k;
      },
      [&] { ++repaints; });
  constexpr uint32_t kFrames = 400;
  std::thread player([&] {
    for (uint32_t k = 1; k <= kFrames; ++k) sink.FrameReady(FrameNumbered(k));
  });

  Surface window = Surface::Create(64, 48);
  uint32_t last = 0;
  int painted = 0;
  while (last < kFrames) {
    if (!exchange.PaintInto(window)) continue;
    ++painted;
    const uint32_t k = window.At(0, 0);
    ASSERT_GT(k, last) << "frames go forward";
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(window.At(x, y), k) << x << "," << y;
    last = k;
  }
  player.join();
  EXPECT_EQ(exchange.published(), kFrames);
  EXPECT_EQ(repaints.load(), int(kFrames));
  EXPECT_GE(painted, 1);
  EXPECT_FALSE(exchange.PaintInto(window)) << "nothing new since the last frame";
}

TEST(MovieFrameExchange, FollowsTheWindowsSizeAndStartsAfreshWhenCleared) {
  MovieFrameExchange exchange;
  Surface& small = exchange.BackBuffer(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) small.Row(y)[x] = kPixelX | 0x123456u;
  exchange.Publish();
  Surface window = Surface::Create(16, 8);  // larger: the frame fills its corner
  ASSERT_TRUE(exchange.PaintInto(window));
  EXPECT_EQ(window.At(7, 3), 0x123456u);
  EXPECT_EQ(window.At(8, 3), 0u);
  EXPECT_EQ(window.At(7, 4), 0u);

  EXPECT_EQ(exchange.BackBuffer(16, 8).width(), 16);
  exchange.Publish();
  exchange.Clear();  // the movie closed before the window painted it
  EXPECT_FALSE(exchange.PaintInto(window));
}

}  // namespace
}  // namespace tavora
