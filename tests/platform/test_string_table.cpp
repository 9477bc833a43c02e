/*
 * Covers the string table from compile time to run time: static_asserts fix which argument types
 * each numbered format accepts, and tests check entry texts, empty text for unknown ids, and that
 * every entry fits the result buffer. StringResource hands back C strings from buffers reused in
 * turn, and Utf8PrefixLength cuts long texts without splitting a character. StringFormat and
 * FormatStringEntry fill %s and %d from typed arguments, the latter returning empty text on any
 * mismatch.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_table.h"

namespace tavora {
namespace {

// What the format checks accept, decided when this file compiles.
static_assert(kStringFormatFits<2569, std::string, int, int, const char*>);
// Text conversions take any string-like type, a char pointer included, and %d takes integers of
// other widths such as std::size_t and long.
static_assert(kStringFormatFits<2568, std::string_view, char*, std::size_t, long, std::string>);
// Unsigned and signed integers both fill %d.
static_assert(kStringFormatFits<2593, unsigned, int>);
static_assert(kStringFormatFits<2505>);                               // plain text, no arguments
static_assert(!kStringFormatFits<2569, int, int, int, const char*>);  // %s given an integer
static_assert(!kStringFormatFits<2569, std::string, std::string, int, const char*>);  // %d a text
static_assert(!kStringFormatFits<2569, std::string, int, int>);     // one argument short
static_assert(!kStringFormatFits<2685, std::string, std::string>);  // one argument too many
static_assert(!kStringFormatFits<2680, bool>);                      // a flag is not a number
static_assert(!kStringFormatFits<2680, char>);                      // nor is a character
// Floating point is refused for %d as well.
static_assert(!kStringFormatFits<2680, double>);
static_assert(!kStringFormatFits<2548>);   // a help line with a bare '%' is no format
static_assert(!kStringFormatFits<12345>);  // no such entry

// Each id's text must agree between StringText, a view, and StringResource, a C string in one of
// its buffers.
TEST(StringTableTest, TellingEntriesHaveTheirTexts) {
  struct Case {
    int id;
    std::string_view text;
  };
  const Case cases[] = {
      {1, "No Effect"},
      {2, "Random"},
      {7, "Roller"},
      {8, "Cannot show the HTML manual."},
      {50, "Open Stereo Image..."},
      {54, "Error"},
      {55, "Cannot open Image file list !"},
      {2505, "Error"},
      {2540, "[Esc] :Exit"},
      {2542, "[F2] or [Mouse L Click]  Stop : Resume from current frame"},
      {2548, "[J]:Normal Size(100%)"},
      {2557, "[F4]-[F11]:Select Stereo Type"},
      {2568, "Left(%s) Right(%s) %d/%d  %s"},
      {2569, "(%s) %d/%d  %s"},
      {2593, "Slide show interval %d.%d S."},
      {2674, "Open 360 Image"},
      {2678, "File numbers must be even for Independent(L/R) type."},
      {2689, "Confirmation"},
      {2705, "Can not swap Left/Righ images in 'Source Image' mode."},
      {2790, "Can I delete 'Most Recently Used Files' ?"},
      {2796,
       "You may be able to play it by installing a GStreamer plugin. Would you like to view the "
       "detailed description page ?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringText(c.id), c.text) << c.id;
    EXPECT_STREQ(StringResource(c.id), std::string(c.text).c_str()) << c.id;
  }
}

TEST(StringTableTest, NumberedRunsAreComplete) {
  // The transition list and the help overlay load these ranges entry by entry.
  for (int id = 1; id <= 7; ++id) EXPECT_FALSE(StringText(id).empty()) << id;
  for (int id = 2540; id <= 2557; ++id) EXPECT_FALSE(StringText(id).empty()) << id;
}

TEST(StringTableTest, UnknownIdsGiveEmptyText) {
  // Gaps next to known ids, such as 10, 49 and 56, as well as zero, negatives and the int
  // extremes, find nothing.
  for (int id : {INT_MIN, -1, 0, 10, 49, 56, 2681, 2798, INT_MAX}) {
    EXPECT_EQ(StringText(id), "") << id;
    EXPECT_STREQ(StringResource(id), "") << id;
  }
}

TEST(StringTableTest, EveryEntryComesBackWhole) {
  for (const StringEntry& entry : kStringTable) {
    // Being shorter than kStringBufferSize leaves room for the terminating zero, so no table entry
    // has to be cut.
    EXPECT_LT(entry.text.size(), kStringBufferSize) << entry.id;
    EXPECT_EQ(std::string_view(StringResource(entry.id)), entry.text) << entry.id;
  }
}

TEST(StringResourceTest, TwoConsecutiveResultsStayValidAndTheThirdReusesTheFirstBuffer) {
  // StringResource rotates between two buffers: the first call fills one and the second the other,
  // so two results can be used together, as a text and its caption are.
  const char* text = StringResource(2688);
  const char* caption = StringResource(2689);
  EXPECT_NE(text, caption);
  EXPECT_STREQ(text, "Load '%s' for stereo pair image?");
  EXPECT_STREQ(caption, "Confirmation");

  // A third call takes the first buffer again, overwriting text while caption is left alone.
  const char* third = StringResource(54);
  EXPECT_EQ(third, text);
  EXPECT_STREQ(text, "Error");
  EXPECT_STREQ(caption, "Confirmation");

  // An unknown id takes its turn like any other request.
  const char* fourth = StringResource(-5);
  EXPECT_EQ(fourth, caption);
  EXPECT_STREQ(third, "Error");
  EXPECT_STREQ(fourth, "");
}

// Utf8PrefixLength(text, 511) gives the longest prefix of at most 511 bytes that ends on a
// character boundary. With 509 'a' and a 3-byte character, the character would need a 512th byte,
// so the cut backs off to 509; with 510 'a' and a 4-byte one, the lone lead byte is dropped and
// the result is 510.
TEST(StringResourceTest, CutAt511BytesNeverSplitsACharacter) {
  const std::string a510(510, 'a');
  const std::string a509(509, 'a');
  const std::string a508(508, 'a');
  const std::string a507(507, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"fits exactly", std::string(511, 'a'), 511},
      {"one byte over", std::string(512, 'a'), 511},
      {"short text", "\xC3\xA9t\xC3\xA9", 5},
      {"2-byte char across the cut", a510 + "\xC3\xA9", 510},
      {"2-byte char ends at the cut", a509 + "\xC3\xA9" + "b", 511},
      {"3-byte char across the cut", a509 + "\xE2\x82\xAC", 509},
      {"4-byte char across the cut, lead byte last", a510 + "\xF0\x9F\x98\x80", 510},
      {"4-byte char across the cut, one byte left", a508 + "\xF0\x9F\x98\x80", 508},
      {"4-byte char ends at the cut", a507 + "\xF0\x9F\x98\x80" + "b", 511},
      {"not UTF-8: a run of continuation bytes", std::string(600, '\x80'), 511},
  };
  // A run of continuation bytes has no lead byte to back up to, so it is cut plainly at 511.
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8PrefixLength(c.text, kStringBufferSize - 1), c.length) << c.name;
  }
}

TEST(StringFormatTest, FillsTheConversionsWithTheArgumentsAsGiven) {
  // A file name holding format characters is inserted as plain text.
  EXPECT_EQ(StringFormat<2569>(std::string("/pics/100%s %d.jps"), 3, 12, ""),
            "(/pics/100%s %d.jps) 3/12  ");
  EXPECT_EQ(StringFormat<2568>("/a/l.jpg", std::string_view("/a/r.jpg"), 1, 2, "(Eye-Fi Mode)"),
            "Left(/a/l.jpg) Right(/a/r.jpg) 1/2  (Eye-Fi Mode)");
  // An interval of 35 tenths is split into whole and tenth digits, 3 and 5, to print 3.5.
  EXPECT_EQ(StringFormat<2593>(35 / 10, 35 % 10), "Slide show interval 3.5 S.");
  EXPECT_EQ(StringFormat<2680>(std::size_t{0}), "Added 0 files in the slide show list file.");
  EXPECT_EQ(StringFormat<2690>("clip", -7), "Copy to Clipboard(clip - -7)");
  // A null const char* fills %s with nothing.
  EXPECT_EQ(StringFormat<2685>(static_cast<const char*>(nullptr)), "Left Image()");
  EXPECT_EQ(StringFormat<2505>(), "Error");
}

TEST(StringFormatTest, IntegersKeepTheirFullRange) {
  struct Case {
    FormatArg arg;
    std::string digits;
  };
  const Case cases[] = {
      {INT_MIN, "-2147483648"},
      {LLONG_MIN, "-9223372036854775808"},
      {ULLONG_MAX, "18446744073709551615"},
      {std::uint8_t{255}, "255"},
      {short{-1}, "-1"},
  };
  for (const Case& c : cases) {
    // FormatStringEntry takes the id and a span of FormatArg; each extreme must print all its
    // digits, so no value is narrowed on the way.
    EXPECT_EQ(FormatStringEntry(2680, {&c.arg, 1}),
              "Added " + c.digits + " files in the slide show list file.");
  }
}

// The run-time path checks kinds and count too, but answers a mismatch with empty text rather than
// a compile error.
TEST(StringFormatTest, MismatchesAtRunTimeGiveEmptyText) {
  const std::vector<FormatArg> name_only = {FormatArg("x")};
  const std::vector<FormatArg> number_only = {FormatArg(1)};
  EXPECT_EQ(FormatStringEntry(2685, name_only), "Left Image(x)");
  EXPECT_EQ(FormatStringEntry(2685, number_only), "");  // %s given an integer
  EXPECT_EQ(FormatStringEntry(2685, {}), "");           // argument missing
  EXPECT_EQ(FormatStringEntry(2548, {}), "");           // not a format
  EXPECT_EQ(FormatStringEntry(9999, {}), "");           // no such entry
}

// FormatFits(format, kinds): %d with %% escapes fits one integer, while a width, an unknown
// letter, a bare trailing '%', a text conversion, an empty format or a second %d do not.
TEST(StringFormatTest, FormatFitsRejectsMalformedFormats) {
  const FormatArgKind one_int[] = {FormatArgKind::kInt};
  struct Case {
    std::string_view format;
    bool fits_one_int;
  };
  const Case cases[] = {
      {"%d", true},  {"%d%%", true}, {"100%% %d", true}, {"%", false}, {"%d%", false},
      {"%x", false}, {"%5d", false}, {"%s", false},      {"", false},  {"%d %d", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFits(c.format, one_int), c.fits_one_int) << c.format;
}

}  // namespace
}  // namespace tavora
