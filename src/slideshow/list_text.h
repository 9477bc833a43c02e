// How list files are read as text: lines as a 512-byte line buffer gives them, fields split on
// ';' with empty fields skipped, and decimal numbers read leniently. Lists made on Windows and
// lists made here must read the same, so the rules are kept byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavora {

// The longest line a list reader sees; a longer line reads as several lines.
inline constexpr size_t kListLineMax = 511;

// The file's bytes as a text-mode reader sees them: a leading UTF-8 byte order mark dropped, the
// text ending at the first Ctrl-Z, and every CR LF pair turned into LF.
std::string ListTextOf(std::string_view bytes);

// Calls fn with each line of text (as made by ListTextOf): at most kListLineMax bytes, the LF
// kept when it fits, and nothing from a NUL on. fn returns false to stop.
void ForEachListLine(std::string_view text, const std::function<bool(std::string_view)>& fn);

// The number of lines ForEachListLine gives.
int CountListLines(std::string_view text);

// The fields of one line, split on ';' with runs of ';' and leading ';' skipped; the line end is
// part of the last field.
class ListFields {
 public:
  explicit ListFields(std::string_view line) : line_(line) {}
  // The next non-empty field, or nothing when the line has no more.
  std::optional<std::string_view> Next();
  // What follows the last field taken (past its one separator), untouched.
  std::string_view Rest() const { return line_.substr(pos_); }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

// Leading white space skipped, an optional sign, digits up to the first other character; 0 for
// text. Values beyond int are held at its limits.
int ListInt(std::string_view text);

// Removes up to `count` trailing CR or LF characters.
std::string_view TrimLineEnd(std::string_view text, int count);

}  // namespace tavora
