// The background preparation on its own: which jobs it hands out, and that starting, dropping
// and taking jobs while the worker runs gives what preparing on the spot gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/prefetch.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::TempDir;

void WritePicture(const TempDir& dir, const std::string& name, int width, uint32_t colour) {
  dir.Write(name, test::EncodeBmp24(test::MakeImage(width, 6, [colour](int x, int y) {
              return colour ^ uint32_t(x * 0x010203 + y * 0x030201);
            })));
}

std::vector<uint8_t> Bytes(const Image& image) {
  return image ? std::vector<uint8_t>(image.header(), image.header() + image.block_size())
               : std::vector<uint8_t>();
}

constexpr ScreenSize kScreen{64, 48};

ImagePair PreparedOnTheSpot(const std::string& left, const std::string& right) {
  ViewState view;
  PictureState picture;
  PrepareContext ctx{view, picture, kScreen, nullptr};
  ImagePair pair;
  PrepareStillPictures(ctx, left, right, pair);
  return pair;
}

bool PrepareAndComplain(PrepareContext& ctx, const std::string& left, const std::string& right,
                        ImagePair& out) {
  const bool prepared = PrepareStillPictures(ctx, left, right, out);
  ShowMessage(ctx.shell, "Cannot make a BitMaps", "Error", MessageIcon::kWarning);
  return prepared;
}

// A message belongs on the screen, which the worker has not got: its result is thrown away so
// that preparing again on the spot shows the message.
TEST(PrefetchTake, NoResultWhenPreparingShowedAMessage) {
  TempDir dir;
  WritePicture(dir, "a.bmp", 8, 0x123456);
  struct Case {
    Prefetcher::PrepareFunction prepare;
    bool taken;
  } cases[] = {{&PrepareStillPictures, true}, {&PrepareAndComplain, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    Prefetcher prefetcher(c.prepare);
    ViewState view;
    PictureState picture;
    prefetcher.Start(dir.File("a.bmp"), {}, view, picture, kScreen);
    ImagePair out;
    EXPECT_EQ(prefetcher.Take(dir.File("a.bmp"), {}, view, picture, kScreen, out), c.taken);
    EXPECT_EQ(bool(out.left), c.taken);
    EXPECT_EQ(picture.left_name, c.taken ? dir.File("a.bmp") : "");
  }
}

TEST(PrefetchTake, OnlyTheLatestJobForTheSameNamesIsHandedOut) {
  TempDir dir;
  WritePicture(dir, "a.bmp", 8, 0xFF0000);
  WritePicture(dir, "b.bmp", 10, 0x00FF00);
  const std::string a = dir.File("a.bmp"), b = dir.File("b.bmp");
  ViewState view;
  PictureState picture;
  ImagePair out;
  Prefetcher prefetcher;

  prefetcher.Start(a, {}, view, picture, kScreen);
  EXPECT_FALSE(prefetcher.Take(b, {}, view, picture, kScreen, out));
  EXPECT_FALSE(prefetcher.Take(a, {}, view, picture, kScreen, out));  // gone with the miss
  EXPECT_FALSE(prefetcher.Take(a, b, view, picture, kScreen, out));

  prefetcher.Start(a, {}, view, picture, kScreen);
  prefetcher.Cancel();
  EXPECT_FALSE(prefetcher.Take(a, {}, view, picture, kScreen, out));

  prefetcher.Start(dir.File("missing.bmp"), {}, view, picture, kScreen);
  EXPECT_FALSE(prefetcher.Take(dir.File("missing.bmp"), {}, view, picture, kScreen, out));
  EXPECT_FALSE(out.left);

  prefetcher.Start(a, b, view, picture, kScreen);
  EXPECT_TRUE(prefetcher.Take(a, b, view, picture, kScreen, out));
  const ImagePair expected = PreparedOnTheSpot(a, b);
  EXPECT_EQ(Bytes(out.left), Bytes(expected.left));
  EXPECT_EQ(Bytes(out.right), Bytes(expected.right));
  EXPECT_EQ(prefetcher.taken(), 1);
}

// Jobs replaced and dropped while the worker is at them, and the prefetcher destroyed with one
// under way (the sanitizer builds watch this one).
TEST(PrefetchWorker, JobsReplacedWhileUnderWayGiveTheSameResult) {
  TempDir dir;
  std::vector<std::string> names;
  std::vector<ImagePair> expected;
  for (int i = 0; i < 3; ++i) {
    names.push_back(dir.File(std::to_string(i) + ".bmp"));
    WritePicture(dir, std::to_string(i) + ".bmp", 200 + 40 * i, 0x102030u * uint32_t(i + 1));
    expected.push_back(PreparedOnTheSpot(names.back(), {}));
  }
  ViewState view;
  PictureState picture;
  Prefetcher prefetcher;
  int taken = 0;
  for (int round = 0; round < 30; ++round) {
    const size_t first = size_t(round) % 3, second = size_t(round + 1) % 3;
    prefetcher.Start(names[first], {}, view, picture, kScreen);
    if (round % 4 == 0) prefetcher.Cancel();
    prefetcher.Start(names[second], {}, view, picture, kScreen);
    if (round % 5 == 0) prefetcher.WaitUntilIdle();
    ImagePair out;
    // Still queued behind the dropped job, it is not handed out; begun, it is waited for.
    if (prefetcher.Take(names[second], {}, view, picture, kScreen, out)) {
      ++taken;
      EXPECT_EQ(Bytes(out.left), Bytes(expected[second].left));
      EXPECT_EQ(Bytes(out.right), Bytes(expected[second].right));
      EXPECT_EQ(picture.left_name, names[second]);
    }
  }
  EXPECT_EQ(prefetcher.taken(), taken);
  EXPECT_GE(taken, 6);  // at least the rounds that waited
  prefetcher.Start(names[0], {}, view, picture, kScreen);
}

}  // namespace
}  // namespace tavora
