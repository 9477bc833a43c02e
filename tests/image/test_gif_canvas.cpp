// GIF animations laid on their logical screen: offsets, disposal, transparency, interlace and
// clipping, checked against canvases worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/gif_decoder.h"
#include "image/image.h"
#include "test_support.h"

namespace tavora {
namespace {

// One letter per colour, so expected canvases read as pictures. The first eight are the global
// table in this order; W is the white of the background.
constexpr char kLetters[] = "RGBKYCMO";
uint32_t LetterColour(char letter) {
  switch (letter) {
    case 'R':
      return 0xFF0000;
    case 'G':
      return 0x00FF00;
    case 'B':
      return 0x0000FF;
    case 'K':
      return 0x000000;
    case 'Y':
      return 0xFFFF00;
    case 'C':
      return 0x00FFFF;
    case 'M':
      return 0xFF00FF;
    case 'O':
      return 0xFF8000;
    default:
      return 0xFFFFFF;
  }
}
char ColourLetter(uint32_t colour) {
  for (const char* p = kLetters; *p; ++p)
    if (LetterColour(*p) == colour) return *p;
  return colour == 0xFFFFFF ? 'W' : '?';
}

struct GifImage {
  int left, top, width, height;
  // Global-table indices as letters, top row first; '.' is index 7 made transparent.
  std::string pixels;
  int disposal = 0;
  bool interlaced = false;
  std::vector<uint32_t> local = {};  // a local table of 0xRRGGBB, when not empty
};

constexpr int kTransparentIndex = 7;

class BitWriter {
 public:
  void Put(int code, int width) {
    bits_ |= uint32_t(code) << count_;
    for (count_ += width; count_ >= 8; count_ -= 8, bits_ >>= 8) bytes_.push_back(uint8_t(bits_));
  }
  std::vector<uint8_t> Finish() {
    if (count_ > 0) bytes_.push_back(uint8_t(bits_));
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// Every index as a literal code of 9 bits, with a clear code before the table would make the
// codes wider.
std::vector<uint8_t> LiteralCodes(const std::vector<uint8_t>& indices) {
  constexpr int kWidth = 9, kClear = 256, kEnd = 257, kRun = 254;
  BitWriter out;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % kRun == 0) out.Put(kClear, kWidth);
    out.Put(indices[i], kWidth);
  }
  out.Put(kEnd, kWidth);
  return out.Finish();
}

void Put16(std::vector<uint8_t>& out, int value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void PutTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& colours) {
  for (uint32_t c : colours) out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
}

std::vector<uint8_t> IndicesOf(const GifImage& image) {
  std::vector<uint8_t> indices;
  for (char letter : image.pixels) {
    const char* at = letter == '.' ? nullptr : std::strchr(kLetters, letter);
    indices.push_back(at ? uint8_t(at - kLetters) : uint8_t(kTransparentIndex));
  }
  if (!image.interlaced) return indices;
  std::vector<uint8_t> order;
  const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const auto& pass : passes)
    for (int y = pass[0]; y < image.height; y += pass[1])
      order.insert(order.end(), indices.begin() + y * image.width,
                   indices.begin() + (y + 1) * image.width);
  return order;
}

// A GIF89a with the eight-colour global table; every image gets a graphic control extension
// with its disposal, index 7 transparent when it uses '.'.
std::vector<uint8_t> MakeGif(int screen_width, int screen_height,
                             const std::vector<GifImage>& images) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, screen_width);
  Put16(out, screen_height);
  out.insert(out.end(), {0xF2, 0, 0});  // global table of 8 entries
  for (const char* p = kLetters; *p; ++p) PutTable(out, {LetterColour(*p)});
  for (const GifImage& image : images) {
    const bool transparent = image.pixels.find('.') != std::string::npos;
    out.insert(out.end(), {0x21, 0xF9, 4, uint8_t((image.disposal << 2) | (transparent ? 1 : 0)), 0,
                           0, uint8_t(kTransparentIndex), 0});
    out.push_back(0x2C);
    Put16(out, image.left);
    Put16(out, image.top);
    Put16(out, image.width);
    Put16(out, image.height);
    uint8_t packed = image.interlaced ? 0x40 : 0;
    if (!image.local.empty()) packed |= 0x80 | 2;  // 8 entries
    out.push_back(packed);
    if (!image.local.empty()) {
      std::vector<uint32_t> table = image.local;
      table.resize(8);
      PutTable(out, table);
    }
    out.push_back(8);  // minimum code size
    const std::vector<uint8_t> codes = LiteralCodes(IndicesOf(image));
    for (size_t at = 0; at < codes.size(); at += 255) {
      const size_t n = std::min<size_t>(255, codes.size() - at);
      out.push_back(uint8_t(n));
      out.insert(out.end(), codes.begin() + long(at), codes.begin() + long(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// The picture as rows of letters, top row first.
std::vector<std::string> Letters(const Image& image) {
  Image wide;
  const Image* shown = &image;
  if (ImageBitCount(image) != 24) {
    wide = ImageTo24Bit(nullptr, image);
    shown = &wide;
  }
  std::vector<std::string> rows;
  for (int y = 0; y < ImageHeight(*shown); ++y) {
    std::string row;
    for (int x = 0; x < ImageWidth(*shown); ++x) row += ColourLetter(test::PixelAt(*shown, x, y));
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Decoded(const std::vector<uint8_t>& bytes) {
  PictureState picture;
  Image image = DecodeGif(bytes.data(), bytes.size(), picture);
  if (!image) return {"none"};
  EXPECT_TRUE(ImagePixelsInBlock(image));
  return Letters(image);
}

TEST(GifCanvas, AnimationEndsAsComposedOnItsScreen) {
  struct Case {
    const char* what;
    int screen_width, screen_height;
    std::vector<GifImage> images;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"keep, restore to background, restore to previous",
       4,
       3,
       {
           // The first image's transparent pixels show the white screen.
           {0, 0, 4, 3, "RRR.RRRR.RRR", 1},
           // Its own transparent pixel keeps the red below; then its area turns white.
           {1, 1, 2, 2, "GGG.", 2},
           // Drawn over that white, then put back as it was before.
           {2, 0, 2, 2, "BBBB", 3},
           // Index 7 without the transparency flag is the table's colour.
           {0, 2, 1, 1, "O", 1},
       },
       {"RRRW", "RWWR", "OWWR"}},
      // What the animation shows at its end: the last image's disposal is never applied.
      {"restore to background, then one more image",
       3,
       1,
       {{0, 0, 3, 1, "RRR", 1}, {1, 0, 1, 1, "G", 2}, {2, 0, 1, 1, "B", 1}},
       {"RWB"}},
      {"the last image restores to background",
       2,
       1,
       {{0, 0, 2, 1, "RR", 1}, {1, 0, 1, 1, "G", 2}},
       {"RG"}},
      {"the last image restores to previous",
       2,
       1,
       {{0, 0, 2, 1, "RR", 1}, {1, 0, 1, 1, "G", 3}},
       {"RG"}},
      {"a single image inside a larger screen keeps its place",
       4,
       3,
       {{1, 1, 2, 1, "BG"}},
       {"WWWW", "WBGW", "WWWW"}},
      {"a screen smaller than the first image grows to hold it",
       1,
       1,
       {{1, 1, 2, 1, "BG"}},
       {"WWW", "WBG"}},
      {"images reaching past the screen are clipped",
       3,
       2,
       {{0, 0, 3, 2, "RRRRRR", 1}, {2, 1, 3, 2, "GYYYYY", 1}, {5, 0, 2, 2, "KKKK", 1}},
       {"RRR", "RRG"}},
      {"an interlaced image lands row by row, its last row clipped",
       3,
       6,
       {{0, 0, 3, 6, "RRRRRRRRRRRRRRRRRR", 1}, {1, 2, 2, 5, "GGBBKKYYCC", 1, /*interlaced=*/true}},
       {"RRR", "RRR", "RGG", "RBB", "RKK", "RYY"}},
      {"a later image's local table",
       2,
       1,
       {{0, 0, 2, 1, "RR", 1}, {1, 0, 1, 1, "R", 1, false, {0x00FFFF}}},
       {"RC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decoded(MakeGif(c.screen_width, c.screen_height, c.images)), c.expected);
  }
}

TEST(GifCanvas, EveryImageOfALongAnimationIsDrawn) {
  // One pixel each, far more images than a fixed cap would let through.
  constexpr int kImages = 300;
  std::vector<GifImage> images;
  std::string expected;
  for (int i = 0; i < kImages; ++i) {
    const char letter = kLetters[i % 7];
    images.push_back({i, 0, 1, 1, std::string(1, letter), 1});
    expected += letter;
  }
  EXPECT_EQ(Decoded(MakeGif(kImages, 1, images)), std::vector<std::string>{expected});
}

TEST(GifCanvas, RestoringWorkIsBoundedByTheFileSize) {
  // Screen-sized images with no pixels, each saving and restoring the whole screen: a few bytes
  // each asking for two megapixels of work. Past the budget the animation stays as it stood,
  // so the last image is not drawn.
  constexpr int kSide = 1024;
  std::vector<GifImage> images(400, GifImage{0, 0, kSide, kSide, "", 3});
  images.push_back({0, 0, 1, 1, "K", 1});
  const std::vector<uint8_t> bytes = MakeGif(kSide, kSide, images);
  PictureState picture;
  Image image = DecodeGif(bytes.data(), bytes.size(), picture);
  ASSERT_TRUE(image);
  ASSERT_EQ(ImageWidth(image), kSide);
  EXPECT_EQ(test::PixelAt(image, 0, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace tavora
