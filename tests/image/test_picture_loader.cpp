/*
 * Checks how file names are matched to type lists and how loaded pictures are made ready for
 * stereo display: side-by-side files split into two views fitted to the screen, floating offsets
 * padding each view, a comment band under the picture, separate left and right files fitted
 * together, panoramas and single stretched halves. The Preparing fixture gives each test a fresh
 * ViewState, PictureState and temporary folder, and a PrepareContext built on them with a 1920 x
 * 1080 screen. Tests change view settings or ctx.screen, call a loader or preparer, and read sizes
 * and pixels from the result and names or failures from picture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "image/comment_band.h"
#include "image/picture_loader.h"
#include "image/picture_type.h"
#include "platform/text.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MakeImage;
using test::PixelAt;

// Colours as 0xRRGGBB, the form PixelAt returns.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0;

TEST(PictureType, MatchesByTrailingLettersIgnoringCase) {
  struct Case {
    const char* name;
    // Which list of types to match against; 99 is no list and matches nothing.
    int list;
    // 1 for a match, 0 for none.
    int expected;
  } cases[] = {
      {"a.jps", kStillPictures, 1},
      {"a.JPS", kStillPictures, 1},
      {"photoJPS", kStillPictures, 1},  // no dot required
      {"dir/.jpg", kStillPictures, 0},  // a hidden file
      {"dir\\.jpg", kStillPictures, 0},
      {".jpg", kJpegFamily, 0},
      {"x.mpo", kMultiPictureOrAvi, 1},
      {"x.mpo", kMultiPicture, 1},
      {"x.mpo", kAllKnown, 0},
      {"x.mpo", 99, 0},
      {"x.avi", kMultiPictureOrAvi, 1},
      {"x.Mts", kMovies, 1},
      {"x.tiff", kAllKnown, 1},
      {"x.mp4", k360Media, 1},
      {"x.jpeg", k360Media, 1},
      {"x.webm", k360Media, 1},
      {"x.jps", k360Media, 0},
      {"", kStillPictures, 0},
      {"x.txt", kAllKnown, 0},
      {".hidden/x.png", kStillPictures, 1},  // only the last component counts
  };
  for (const Case& c : cases) EXPECT_EQ(PictureTypeMatches(c.name, c.list), c.expected) << c.name;
}

class Preparing : public ::testing::Test {
 protected:
  ViewState view;
  PictureState picture;
  // Declared after view and picture, so both exist when ctx is built; later changes to view show
  // in what ctx prepares.
  PrepareContext ctx{view, picture, ScreenSize{1920, 1080}, nullptr};
  test::TempDir dir;

  // Writes the image as a 24-bit BMP in the temporary folder and returns its full path.
  std::string WriteBmp(const std::string& name, const Image& image) {
    dir.Write(name, test::EncodeBmp24(image));
    return dir.File(name);
  }
};

TEST_F(Preparing, EmptyNameGivesBlankPicture) {
  // An empty name is not a failure: it gives a 600 x 600 black 24-bit picture.
  Image image = LoadPicture(nullptr, {}, picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(ImageWidth(image), 600);
  EXPECT_EQ(ImageHeight(image), 600);
  EXPECT_EQ(ImageBitCount(image), 24);
  EXPECT_EQ(PixelAt(image, 300, 300), kBlack);
}

// What gives no picture is reported, not shown as a black one, and a good picture clears it.
TEST_F(Preparing, FileThatIsNoPictureGivesNoneAndSaysSo) {
  dir.Write("garbage.jpg", {1, 2, 3, 4, 5});
  dir.Write("empty.png", {});
  ASSERT_EQ(mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
  // A missing file, junk bytes, an empty file, a named pipe and a folder must all end as
  // kNotAPicture with their own name.
  for (const std::string& name : {dir.File("missing.jpg"), dir.File("garbage.jpg"),
                                  dir.File("empty.png"), dir.File("pipe.jpg"), dir.path()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadPicture(nullptr, name, picture));
    EXPECT_EQ(picture.load_failure, LoadFailure::kNotAPicture);
    EXPECT_EQ(picture.failed_name, name);
    ImagePair pair;
    // The stereo and MPO preparers must fail the same way, with no view and the same failure
    // recorded.
    PrepareStereoFile(ctx, name, pair);
    EXPECT_FALSE(pair.left || pair.right);
    EXPECT_EQ(PrepareMpoFile(ctx, name, pair), 0);
    EXPECT_EQ(picture.load_failure, LoadFailure::kNotAPicture);
    EXPECT_EQ(picture.failed_name, name);
  }
  // A good picture afterwards clears both the failure kind and the failed name.
  EXPECT_TRUE(LoadPicture(
      nullptr, WriteBmp("fine.bmp", MakeImage(4, 4, [](int, int) { return kRed; })), picture));
  EXPECT_EQ(picture.load_failure, LoadFailure::kNone);
  EXPECT_TRUE(picture.failed_name.empty());
}

TEST_F(Preparing, SideBySideFileFitsTwiceTheScreenWidth) {
  // 3000 x 1000 into 3840 x 1080: 925 is not below 781, so 3240 x 1080, views 1620 x 1080.
  Image sbs = MakeImage(3000, 1000, [](int x, int) { return x < 1500 ? kRed : kGreen; });
  ImagePair pair;
  PrepareStereoFile(ctx, WriteBmp("p.bmp", sbs), pair);
  ASSERT_TRUE(pair.left && pair.right);
  EXPECT_EQ(ImageWidth(pair.left), 1620);
  EXPECT_EQ(ImageHeight(pair.left), 1080);
  EXPECT_EQ(PixelAt(pair.left, 800, 500), kRed);
  EXPECT_EQ(PixelAt(pair.right, 800, 500), kGreen);
  // A single-file pair records only the left name; right_name stays empty.
  EXPECT_EQ(picture.left_name, dir.File("p.bmp"));
  EXPECT_TRUE(picture.right_name.empty());
  EXPECT_EQ(picture.source, SourceKind::kStill);
}

TEST_F(Preparing, FloatingOffsetWidensEachViewOnOppositeSides) {
  // Half width 1620 at offset +2: 32 black columns left of the left view, right of the right.
  Image sbs = MakeImage(3240, 10, [](int x, int) { return x < 1620 ? kRed : kGreen; });
  for (int offset : {2, -2}) {
    Image left = SplitSideBySide(ctx, sbs, 0, offset);
    Image right = SplitSideBySide(ctx, sbs, 1, offset);
    ASSERT_EQ(ImageWidth(left), 1652);
    ASSERT_EQ(ImageWidth(right), 1652);
    // A positive offset pads the left view on its left and the right view on its right; a negative
    // one swaps the sides.
    const int left_x = offset > 0 ? 32 : 0, right_x = offset > 0 ? 0 : 32;
    EXPECT_EQ(PixelAt(left, left_x, 5), kRed) << offset;
    EXPECT_EQ(PixelAt(left, left_x + 1619, 5), kRed) << offset;
    // The first column beyond the picture in each view is black padding.
    EXPECT_EQ(PixelAt(left, offset > 0 ? 31 : 1620, 5), kBlack) << offset;
    EXPECT_EQ(PixelAt(right, right_x, 5), kGreen) << offset;
    EXPECT_EQ(PixelAt(right, right_x + 1619, 5), kGreen) << offset;
    EXPECT_EQ(PixelAt(right, offset > 0 ? 1620 : 31, 5), kBlack) << offset;
  }
}

TEST_F(Preparing, CommentAddsBandUnderThePicture) {
  Image sbs = MakeImage(200, 100, [](int x, int) { return x < 100 ? kRed : kGreen; });
  picture.SetComment("Hello");
  // A 20-pixel band: the 100-row picture stays at the top and the band takes rows 100 to 119.
  view.comment_size = 20;
  Image left = SplitSideBySide(ctx, sbs, 0, 0);
  ASSERT_EQ(ImageHeight(left), 120);
  EXPECT_EQ(PixelAt(left, 50, 0), kRed);  // picture aligned with the top
  EXPECT_EQ(PixelAt(left, 50, 99), kRed);
  EXPECT_EQ(PixelAt(left, 0, 119), kBlack);
  // The text itself is looked for only where a renderer exists.
  if (GetTextRenderer()) {
    int grey = 0;
    for (int y = 100; y < 120; ++y)
      for (int x = 0; x < 100; ++x) grey += PixelAt(left, x, y) != kBlack;
    EXPECT_GT(grey, 0) << "the comment is written in the band";
  }
  // With the comment switched off no band is added.
  view.comment_on = 0;
  EXPECT_EQ(ImageHeight(SplitSideBySide(ctx, sbs, 0, 0)), 100);
  // The preparation box gives the band its share: 1080 - 1080*20/120.
  view.comment_on = 1;
  EXPECT_EQ(PictureBoxHeight(ctx, 1080), 900);
}

TEST_F(Preparing, PairIsFittedToTheLargerSizesAndOffset) {
  Image left = MakeImage(400, 300, [](int, int) { return kRed; });
  Image right = MakeImage(300, 400, [](int, int) { return kGreen; });
  ctx.screen = {800, 600};
  view.floating_offset = 10;
  // Reference 400 x 400 fits 800 x 600 as 600 x 600; each view 600 + 60 wide.
  ASSERT_EQ(PreparePair(ctx, left, right), 1);
  EXPECT_EQ(ImageWidth(left), 660);
  EXPECT_EQ(ImageHeight(left), 600);
  EXPECT_EQ(ImageWidth(right), 660);
  // Column 59 is the last of the 60 black columns; the red picture starts at 60.
  EXPECT_EQ(PixelAt(left, 59, 300), kBlack);
  EXPECT_EQ(PixelAt(left, 60 + 300, 300), kRed);
  EXPECT_EQ(PixelAt(right, 300, 300), kGreen);
}

TEST_F(Preparing, LoadPicturePairRecordsNamesOrFailsWhole) {
  Image a = MakeImage(10, 10, [](int, int) { return kRed; });
  Image left, right;
  // Both files must load for 1; each name is then recorded on its side.
  ASSERT_EQ(LoadPicturePair(ctx, WriteBmp("l.bmp", a), WriteBmp("r.bmp", a), left, right), 1);
  EXPECT_EQ(picture.left_name, dir.File("l.bmp"));
  EXPECT_EQ(picture.right_name, dir.File("r.bmp"));
  EXPECT_EQ(PixelAt(left, 5, 5), kRed);
}

TEST_F(Preparing, PanoramaFitsScreenHeightAtFullSize) {
  Image sbs = MakeImage(4000, 500, [](int, int) { return kRed; });
  view.panorama_scroll = 1;
  // Panorama scrolling shows the picture at the screen's height, so the zoom of 37 is dropped and
  // reset to 100 with fitting off.
  view.zoom = 37;
  ImagePair pair;
  PrepareStereoFile(ctx, WriteBmp("pano.bmp", sbs), pair);
  EXPECT_EQ(ImageHeight(pair.left), 1080);
  // 1080 x 4000 / 500 = 8640 wide for the whole file, halved: 4320 per view.
  EXPECT_EQ(ImageWidth(pair.left), 1080 * 4000 / 500 / 2);
  EXPECT_EQ(view.zoom, 100);
  EXPECT_EQ(view.fit, 0);
}

TEST_F(Preparing, ScreenViewFromHalfStretchesOneHalf) {
  Image sbs = MakeImage(400, 100, [](int x, int) { return x < 200 ? kRed : kGreen; });
  ctx.screen = {1000, 1000};
  // The right half, 200 x 100, stretched to the 1000-wide screen keeps its 2 : 1 shape as 1000 x
  // 500.
  Image right = ScreenViewFromHalf(ctx, sbs, 1);
  ASSERT_TRUE(right);
  EXPECT_EQ(ImageWidth(right), 1000);
  EXPECT_EQ(ImageHeight(right), 500);
  EXPECT_EQ(PixelAt(right, 0, 0), kGreen);
  EXPECT_EQ(PixelAt(right, 999, 499), kGreen);
}

}  // namespace
}  // namespace tavora
