#include "slideshow/list_text.h"

#include <algorithm>
#include <climits>

namespace tavora {

namespace {

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string ListTextOf(std::string_view bytes) {
  // Notepad puts a byte order mark before UTF-8 text; left in, it would hide the first line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Text files written by old Windows tools end at Ctrl-Z, and their readers stop there.
  if (const size_t end = bytes.find('\x1A'); end != std::string_view::npos)
    bytes = bytes.substr(0, end);
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

void ForEachListLine(std::string_view text, const std::function<bool(std::string_view)>& fn) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    const size_t limit = std::min(text.size(), pos + kListLineMax);
    while (end < limit && text[end] != '\n') ++end;
    if (end < limit) ++end;  // the LF belongs to its line
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // The readers work on C strings: a NUL ends what they see of the line.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos)
      line = line.substr(0, nul);
    if (!fn(line)) return;
  }
}

int CountListLines(std::string_view text) {
  int count = 0;
  ForEachListLine(text, [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

std::optional<std::string_view> ListFields::Next() {
  while (pos_ < line_.size() && line_[pos_] == ';') ++pos_;
  if (pos_ == line_.size()) return std::nullopt;
  const size_t start = pos_;
  while (pos_ < line_.size() && line_[pos_] != ';') ++pos_;
  const std::string_view field = line_.substr(start, pos_ - start);
  if (pos_ < line_.size()) ++pos_;  // the separator ends this field and belongs to no other
  return field;
}

int ListInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= LLONG_MAX / 100) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

std::string_view TrimLineEnd(std::string_view text, int count) {
  for (int i = 0; i < count && !text.empty() && (text.back() == '\r' || text.back() == '\n'); ++i)
    text.remove_suffix(1);
  return text;
}

}  // namespace tavora
