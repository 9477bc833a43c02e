/*
 * Checks that LooksLikePicture judges a path by the first bytes of its contents, not by its
 * extension. A real JPEG or BMP, a BMP under a .txt name, and bare PNG, GIF and both TIFF
 * byte-order headers long enough for the decoders count; empty, text, signatures cut short and
 * headers shorter than the decoders read do not. Folders, missing paths and an empty path are
 * refused as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/picture_signature.h"
#include "jpeg_encode.h"
#include "test_support.h"

namespace tavora {
namespace {

// Copies the characters of text as bytes, without a terminating zero.
std::vector<uint8_t> Bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PictureSignature, FirstBytesDecideWhateverTheName) {
  const Image grey = test::MakeImage(8, 8, [](int, int) { return 0x808080u; });
  // Built with an explicit length of 8, the length of the PNG signature.
  const std::string png_signature("\x89PNG\r\n\x1A\n", 8);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool expected;
  } cases[] = {
      {"real.jpg", test::EncodeJpeg(8, 8, {}, [](int, int) { return 0x808080u; }), true},
      {"real.bmp", test::EncodeBmp24(grey), true},
      {"named.txt", test::EncodeBmp24(grey), true},
      {"header.png", Bytes(png_signature + std::string("\0\0\0\x0DIHDR", 8)), true},
      {"header.gif", Bytes(std::string("GIF89a\x08\0\x08\0\0\0\0", 13)), true},
      {"intel.tif", Bytes(std::string("II*\0\x08\0\0\0", 8)), true},
      {"motorola.tif", Bytes(std::string("MM\0*\0\0\0\x08", 8)), true},
      {"empty.jpg", {}, false},
      {"text.jpg", Bytes("just some words, no picture"), false},
      {"short.png", Bytes(png_signature.substr(0, 7)), false},
      // Signatures alone, shorter than the least the decoders read.
      {"short.gif", Bytes("GIF89a"), false},
      {"short.bmp", Bytes(std::string("BM\x10\0\0\0", 6)), false},
      {"short.tif", Bytes(std::string("II*\0", 4)), false},
  };
  test::TempDir dir;
  // Every case is written under its own name in one folder and judged by path alone.
  for (const Case& c : cases) {
    dir.Write(c.name, c.bytes);
    EXPECT_EQ(LooksLikePicture(dir.File(c.name)), c.expected) << c.name;
  }
}

TEST(PictureSignature, OnlyExistingRegularFilesCount) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("folder.jpg"));
  EXPECT_FALSE(LooksLikePicture(dir.File("folder.jpg")));
  EXPECT_FALSE(LooksLikePicture(dir.File("missing.jpg")));
  // An empty path names no file.
  EXPECT_FALSE(LooksLikePicture(""));
}

}  // namespace
}  // namespace tavora
