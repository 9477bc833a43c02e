// The stereo-AVI probe: video streams counted, and the camera's parallax read from its maker note
// without ever reading outside the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/image.h"
#include "movie/stereo_avi_probe.h"
#include "test_support.h"

namespace tavora {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, std::string_view text) {
  b.insert(b.end(), text.begin(), text.end());
}
void AppendLE32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  StoreLE32(b.data() + b.size() - 4, v);
}

// A stream header list of the given kind: "strl", the "strh" chunk header, then the kind.
void AppendStreamList(Bytes& b, std::string_view kind) {
  Append(b, "LIST");
  AppendLE32(b, 116);
  Append(b, "strl");
  Append(b, "strh");
  AppendLE32(b, 56);
  Append(b, kind);
  b.resize(b.size() + 16, 0);
}

// An AVI start with the given stream kinds, padded past the probe's tail.
Bytes Avi(std::initializer_list<std::string_view> kinds) {
  Bytes b;
  Append(b, "RIFF");
  AppendLE32(b, 0);
  Append(b, "AVI LIST");
  AppendLE32(b, 0);
  Append(b, "hdrl");
  for (std::string_view kind : kinds) AppendStreamList(b, kind);
  b.resize(b.size() + 64, 0);
  return b;
}

struct Parallax {
  uint32_t x_offset;  // value offsets from the note's start
  int32_t x_numerator, x_denominator;
  uint32_t y_offset;
  int32_t y_numerator, y_denominator;
};

// Two streams, the camera's header mark, then a maker note whose directory holds the two parallax
// entries and whose values follow the directory.
Bytes AviWithMakerNote(const Parallax& p) {
  Bytes b = Avi({"vids", "vids"});
  Append(b, "FILM");
  b.insert(b.end(), {0x0C, 0x00});
  b.resize(b.size() + 10, 0);
  const size_t note = b.size();
  Append(b, "\x01\x02\x03\x04");  // four bytes before the mark
  Append(b, "FILM");
  b.insert(b.end(), {0x0C, 0x00});
  b.resize(note + 30, 0);  // other entries
  const uint8_t x_entry[] = {0x11, 0xB2, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00};
  b.insert(b.end(), std::begin(x_entry), std::end(x_entry));
  AppendLE32(b, p.x_offset);
  const uint8_t y_entry[] = {0x12, 0xB2, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00};
  b.insert(b.end(), std::begin(y_entry), std::end(y_entry));
  AppendLE32(b, p.y_offset);
  b.resize(note + 100, 0);  // the values, as the cases' offsets expect
  AppendLE32(b, uint32_t(p.x_numerator));
  AppendLE32(b, uint32_t(p.x_denominator));
  AppendLE32(b, uint32_t(p.y_numerator));
  AppendLE32(b, uint32_t(p.y_denominator));
  b.resize(b.size() + 40, 0);
  return b;
}

TEST(StereoAviProbe, CountsVideoStreams) {
  EXPECT_EQ(ProbeStereoAviBytes(Avi({"vids"})).result, kStereoAviNotStereo);
  EXPECT_EQ(ProbeStereoAviBytes(Avi({"vids", "auds"})).result, kStereoAviNotStereo);
  EXPECT_EQ(ProbeStereoAviBytes(Avi({"vids", "vids"})).result, kStereoAviTwoStreams);
  EXPECT_EQ(ProbeStereoAviBytes(Avi({"auds", "vids", "vids"})).result, kStereoAviTwoStreams);
  const StereoAviProbe plain = ProbeStereoAviBytes(Avi({"vids", "vids"}));
  EXPECT_FALSE(plain.parallax_x);
  EXPECT_FALSE(plain.parallax_y);
}

// Only the first bytes of a file count: a stream header further in is not seen, nor one whose kind
// lies in the last 20 bytes read.
TEST(StereoAviProbe, LooksOnlyAtTheFirstBytes) {
  Bytes late = Avi({"vids"});
  late.resize(kStereoAviProbeBytes, 0);
  AppendStreamList(late, "vids");
  late.resize(late.size() + 64, 0);
  EXPECT_EQ(ProbeStereoAviBytes(late).result, kStereoAviNotStereo);

  Bytes tail = Avi({"vids", "vids"});
  tail.resize(tail.size() - 64 - 16);  // the second "strl" now starts 16 bytes before the end
  EXPECT_EQ(ProbeStereoAviBytes(tail).result, kStereoAviNotStereo);

  EXPECT_EQ(ProbeStereoAviBytes({}).result, kStereoAviNotStereo);
}

TEST(StereoAviProbe, ReadsFiles) {
  test::TempDir dir;
  dir.Write("stereo.avi", Avi({"vids", "vids"}));
  dir.Write("plain.avi", Avi({"vids"}));
  EXPECT_EQ(ProbeStereoAvi(dir.File("stereo.avi")).result, kStereoAviTwoStreams);
  EXPECT_EQ(ProbeStereoAvi(dir.File("plain.avi")).result, kStereoAviNotStereo);
  EXPECT_EQ(ProbeStereoAvi(dir.File("missing.avi")).result, kStereoAviCannotOpen);
}

struct ParallaxCase {
  const char* name;
  Parallax note;
  std::optional<int> x, y;
};

void PrintTo(const ParallaxCase& c, std::ostream* out) {
  *out << c.name;
}

class MakerNote : public testing::TestWithParam<ParallaxCase> {};

TEST_P(MakerNote, GivesTheParallax) {
  const ParallaxCase& c = GetParam();
  const StereoAviProbe probe = ProbeStereoAviBytes(AviWithMakerNote(c.note));
  EXPECT_EQ(probe.result, kStereoAviTwoStreams);
  EXPECT_EQ(probe.parallax_x, c.x);
  EXPECT_EQ(probe.parallax_y, c.y);
}

constexpr uint32_t kValues = 100;  // where the values lie, from the note's start
constexpr uint32_t kOutside = 0x7FFFFFF0;
constexpr uint32_t kNoteBytes = kValues + 16 + 40;  // the note runs to the end of the bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, MakerNote,
    testing::Values(
        ParallaxCase{"Full", {kValues, 800, 640, kValues + 8, 0, 480}, -8, 0},
        ParallaxCase{"HalfSize", {kValues, -350, 320, kValues + 8, 250, 240}, 3, 2},
        // Division truncates toward zero both ways.
        ParallaxCase{"Truncates", {kValues, 199, 640, kValues + 8, -199, 480}, -1, -1},
        ParallaxCase{"OtherDenominators", {kValues, 800, 480, kValues + 8, 300, 640}, {}, {}},
        ParallaxCase{"OnlyVertical", {kValues, 800, 1, kValues + 8, 300, 240}, {}, 3},
        ParallaxCase{"OffsetOutside", {kOutside, 800, 640, kValues + 8, 300, 480}, {}, 3},
        // A "negative" offset is a huge one: it does not point before the note.
        ParallaxCase{"OffsetNegative", {kValues, 800, 640, 0xFFFFFFF8, 300, 480}, -8, {}},
        // The numerator is read, the denominator would run past the end.
        ParallaxCase{"ValuePastTheEnd", {kValues, 800, 640, kNoteBytes - 6, 1, 480}, -8, {}}),
    [](const testing::TestParamInfo<ParallaxCase>& info) { return info.param.name; });

// A note whose entries sit at the very end of the bytes: the second entry's tag is not there.
TEST(StereoAviProbe, NoteCutShortGivesNoParallax) {
  Bytes b = AviWithMakerNote({kValues, 800, 640, kValues + 8, 0, 480});
  const size_t note = b.size() - kNoteBytes;
  b.resize(note + 30 + 12 + 1);  // cut inside the second entry's tag
  const StereoAviProbe probe = ProbeStereoAviBytes(b);
  EXPECT_FALSE(probe.parallax_x);
  EXPECT_FALSE(probe.parallax_y);
}

}  // namespace
}  // namespace tavora
