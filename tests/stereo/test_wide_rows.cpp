// The wide-register rows against the table arithmetic they replace.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stereo/anaglyph.h"
#include "stereo/dubois_wide.h"
#include "stereo/exact_linear.h"
#include "stereo/yuy2_rows.h"

namespace tavora {
namespace {

// The mode passed to AnaglyphRow so its output can be checked against DuboisRowWide's.
constexpr int kDubois = 15;

// True only on x86 when the running CPU reports AVX2; checks of the wide path depend on it.
bool HasWideRegisters() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

TEST(ExactLinear, FitReproducesEveryEntryOrIsRefused) {
  int32_t rounded[256], jagged[256];
  for (int i = 0; i < 256; ++i) {
    // For i < 16 the sum is negative and division truncates toward zero, so the -1 rounds down
    // instead. For i = 0, -18124 / 1000 gives -18, then -19.
    rounded[i] = (i * 1164 - 16 * 1164 + 500) / 1000 - (i < 16 ? 1 : 0);
    // Every seventh entry jumps to 1000, so no single factor, offset and shift can match the
    // table.
    jagged[i] = i % 7 == 0 ? 1000 : i;
  }
  const auto fit = FitByteTable(rounded, 1.164);
  ASSERT_TRUE(fit);
  for (int x = 0; x < 256; ++x)
    EXPECT_EQ((x * fit->factor + fit->offset) >> fit->shift, rounded[x]) << x;
  EXPECT_FALSE(FitByteTable(jagged, 1.0));
}

// Every (Y, U, V) combination, both pixels of a pair, with row lengths that leave tails, in both
// matrices.
TEST(WideRows, Yuy2MatchesTheTablesForEveryColour) {
  // Both outputs get the same 0xA5 fill, so the bytes after count pixels are compared too.
  std::vector<uint8_t> in(256 * 4), wide(2 * 256 * 3 + 9), plain(wide.size());
  for (const YuvMatrix matrix : {YuvMatrix::kBt601, YuvMatrix::kBt709}) {
    SCOPED_TRACE(matrix == YuvMatrix::kBt709 ? "BT.709" : "BT.601");
    if (HasWideRegisters()) {
      // A null result means the fit was refused; this is only required where AVX2 is present.
      EXPECT_NE(Yuy2WideTerms(matrix), nullptr) << "the fit was refused";
    }
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < 256; ++v) {
        for (int y = 0; y < 256; ++y) {
          in[4 * y] = uint8_t(y), in[4 * y + 1] = uint8_t(u);
          // Each pair holds Y0 = y and Y1 = 255 - y, so every Y value appears in both pixel
          // positions.
          in[4 * y + 2] = uint8_t(255 - y), in[4 * y + 3] = uint8_t(v);
        }
        // Drops 0 to 4 pixels, so odd counts and short tails occur. For u = 1, v = 1 the count is
        // 510.
        const int count = 2 * 256 - (u + v) % 5;
        std::fill(wide.begin(), wide.end(), 0xA5);
        std::fill(plain.begin(), plain.end(), 0xA5);
        Yuy2RowToBgr(in.data(), count, wide.data(), matrix);
        Yuy2RowToBgrPlain(in.data(), count, plain.data(), matrix);
        // The first mismatching (u, v) stops the test, so one failure does not print thousands of
        // messages.
        ASSERT_EQ(wide, plain) << "u " << u << " v " << v;
      }
    }
  }
}

// Known colours of each matrix (limited range): grey, and the primaries as each encodes them.
TEST(WideRows, Yuy2MatricesGiveTheirOwnPrimaries) {
  struct Case {
    YuvMatrix matrix;
    uint8_t y, u, v;
    int b, g, r;
  };
  const Case cases[] = {
      {YuvMatrix::kBt601, 126, 128, 128, 128, 128, 128},
      {YuvMatrix::kBt709, 126, 128, 128, 128, 128, 128},
      {YuvMatrix::kBt601, 81, 90, 240, 0, 0, 255},   // red
      {YuvMatrix::kBt709, 63, 102, 240, 0, 0, 255},  // red
      {YuvMatrix::kBt709, 173, 42, 26, 0, 255, 0},   // green
      {YuvMatrix::kBt709, 32, 240, 118, 255, 0, 0},  // blue
  };
  for (const Case& c : cases) {
    const uint8_t in[4] = {c.y, c.u, c.y, c.v};
    uint8_t out[6];
    Yuy2RowToBgr(in, 2, out, c.matrix);
    // A tolerance of 2 leaves room for the rounding in each matrix's fixed coefficients.
    EXPECT_NEAR(out[0], c.b, 2) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    EXPECT_NEAR(out[1], c.g, 2) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    EXPECT_NEAR(out[2], c.r, 2) << int(c.y) << " " << int(c.u) << " " << int(c.v);
  }
}

TEST(WideRows, DuboisMatchesTheTables) {
  if (!HasWideRegisters()) GTEST_SKIP() << "no wide registers";
  // Noise, then the corners of the colour cube against each other.
  std::vector<uint8_t> a(3 * 4099), b(a.size());
  // A linear congruential generator; a takes the top byte and b the next, so the two rows differ.
  uint32_t s = 12345;
  for (size_t i = 0; i < a.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    a[i] = uint8_t(s >> 24);
    b[i] = uint8_t(s >> 16);
  }
  for (int c = 0; c < 64; ++c)
    for (int k = 0; k < 3; ++k) {
      // Bits 0 to 2 of c give a's channels and bits 3 to 5 give b's, so all 8 x 8 pairs of cube
      // corners occur.
      a[3 * c + k] = (c >> k) & 1 ? 255 : 0;
      b[3 * c + k] = (c >> (k + 3)) & 1 ? 255 : 0;
    }
  for (const int n : {0, 1, 17, 18, 19, 33, 4099}) {
    std::vector<uint8_t> wide(size_t(3 * n) + 8, 0xA5), plain(wide.size(), 0xA5);
    AnaglyphRow(kDubois, wide.data(), a.data(), b.data(), n);
    const int done = DuboisRowWide(plain.data(), a.data(), b.data(), n);
    // Only whole 16-pixel blocks of n - 2 are done: n = 18 gives 16, n = 33 gives 16, n = 17 gives
    // 0.
    EXPECT_EQ(done, n >= 18 ? (n - 2) / 16 * 16 : 0) << n;
    // The plain buffer is refilled because DuboisRowWide wrote into it; only its count was
    // checked.
    std::fill(plain.begin(), plain.end(), 0xA5);
    for (int x = 0; x < n; ++x)  // one pixel at a time never takes the wide path
      AnaglyphRow(kDubois, plain.data() + 3 * x, a.data() + 3 * x, b.data() + 3 * x, 1);
    EXPECT_EQ(wide, plain) << n;
  }
}

}  // namespace
}  // namespace tavora
