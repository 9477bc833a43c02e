/*
 * ParseStoredInt reads decimal text with leading blanks and one optional sign, stopping at the
 * first non-digit; empty, sign-only, non-numeric or int-overflowing text gives the fallback, 99
 * here.
 */
#include <gtest/gtest.h>

#include "platform/settings.h"

namespace tavora {
namespace {

TEST(SettingsStore, NumbersAreReadFromDecimalText) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"30", 30},
      {"-7", -7},
      {"+5", 5},
      {"  12", 12},
      {"12abc", 12},
      {"", 99},
      {"abc", 99},
      {"-", 99},
      {"+-3", 99},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 99},
      {"99999999999999999999", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseStoredInt(c.text, 99), c.expected) << c.text;
}

}  // namespace
}  // namespace tavora
