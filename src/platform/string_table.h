// The string table: every message text, caption, dialog title, window title format and help line
// of the program, looked up by id. The entries live in resources/strings.inc and are compiled in
// here, so that ids and the formats of StringFormat are checked when the program compiles.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavora {

struct StringEntry {
  int id;
  std::string_view text;  // UTF-8
};

inline constexpr StringEntry kStringTable[] = {
#define TAVORA_STRING(id, text) {id, text},
#include "../../resources/strings.inc"
#undef TAVORA_STRING
};

// Binary search below relies on this.
consteval bool StringIdsAscending() {
  for (std::size_t i = 1; i < std::size(kStringTable); ++i) {
    if (kStringTable[i - 1].id >= kStringTable[i].id) return false;
  }
  return true;
}
static_assert(StringIdsAscending(), "string ids must be unique and in ascending order");

// The text of entry id; empty for an id without text.
constexpr std::string_view StringText(int id) {
  std::size_t lo = 0;
  std::size_t hi = std::size(kStringTable);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (kStringTable[mid].id < id) {
      lo = mid + 1;
    } else if (kStringTable[mid].id > id) {
      hi = mid;
    } else {
      return kStringTable[mid].text;
    }
  }
  return {};
}

// Size of each StringResource buffer, terminating NUL included.
inline constexpr std::size_t kStringBufferSize = 512;

// The length of the longest prefix of text of at most max_bytes bytes that does not end inside a
// UTF-8 character (a character is at most 4 bytes; longer runs of continuation bytes are not
// UTF-8 and are cut at max_bytes).
constexpr std::size_t Utf8PrefixLength(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  std::size_t n = max_bytes;
  for (int back = 0; back < 3 && n > 0; ++back) {
    if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) return n;  // a character starts here
    --n;
  }
  return (static_cast<unsigned char>(text[n]) & 0xC0) != 0x80 ? n : max_bytes;
}

// The text of entry id as a NUL-terminated string of at most 511 bytes (cut before a character
// that would not fit), or "" for an id without text. The result lives in one of two buffers used
// in turn, so a message text and its caption fetched one after the other are both valid; the next
// request but one overwrites it. Copy it to keep it longer.
// The buffers are per thread; the program asks for strings on the UI thread only.
const char* StringResource(int id);

// Formatting of table entries. A format is a table text: %d takes an integer, %s a text, %% is
// a percent sign; nothing else may follow a percent sign. Arguments are inserted as they are,
// so a user's file name with a percent sign in it is just text.

enum class FormatArgKind { kNone, kInt, kText };

// What a C++ type may be passed as: integers (not bool or character types; int8_t and uint8_t
// count as numbers) for %d, anything that reads as a string view (std::string, literals,
// const char*) for %s.
template <class T>
consteval FormatArgKind FormatArgKindOf() {
  using D = std::remove_cvref_t<std::decay_t<T>>;
  if constexpr (std::is_same_v<D, char*> || std::is_same_v<D, const char*> ||
                std::is_convertible_v<const D&, std::string_view>) {
    return FormatArgKind::kText;
  } else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool> &&
                       !std::is_same_v<D, char> && !std::is_same_v<D, wchar_t> &&
                       !std::is_same_v<D, char8_t> && !std::is_same_v<D, char16_t> &&
                       !std::is_same_v<D, char32_t>) {
    return FormatArgKind::kInt;
  } else {
    return FormatArgKind::kNone;
  }
}

// Whether format is well formed and its conversions take exactly these argument kinds in order.
constexpr bool FormatFits(std::string_view format, std::span<const FormatArgKind> kinds) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size()) return false;
    FormatArgKind wanted;
    switch (format[i]) {
      case '%':
        continue;
      case 'd':
        wanted = FormatArgKind::kInt;
        break;
      case 's':
        wanted = FormatArgKind::kText;
        break;
      default:
        return false;
    }
    if (next == kinds.size() || kinds[next] != wanted) return false;
    ++next;
  }
  return next == kinds.size();
}

// True when StringFormat<Id> accepts arguments of these types.
template <int Id, class... Args>
inline constexpr bool kStringFormatFits =
    !StringText(Id).empty() &&
    FormatFits(StringText(Id),
               std::array<FormatArgKind, sizeof...(Args)>{FormatArgKindOf<Args>()...});

// One argument of a format, as a view: it must not outlive the value it was made from.
class FormatArg {
 public:
  template <class T>
  requires(FormatArgKindOf<T>() == FormatArgKind::kInt) constexpr FormatArg(T value)
      : kind_(FormatArgKind::kInt) {
    if constexpr (std::is_signed_v<T>) {
      negative_ = value < 0;
      // Magnitude without overflow for the most negative value.
      magnitude_ = negative_ ? 0ull - static_cast<unsigned long long>(value)
                             : static_cast<unsigned long long>(value);
    } else {
      magnitude_ = value;
    }
  }
  constexpr FormatArg(const char* text)
      : kind_(FormatArgKind::kText), text_(text ? std::string_view(text) : std::string_view()) {}
  template <class T>
  requires(FormatArgKindOf<T>() == FormatArgKind::kText &&
           !std::is_convertible_v<const T&, const char*>) constexpr FormatArg(const T& text)
      : kind_(FormatArgKind::kText), text_(text) {}

  FormatArgKind kind() const { return kind_; }
  void AppendTo(std::string& out) const;

 private:
  FormatArgKind kind_;
  bool negative_ = false;
  unsigned long long magnitude_ = 0;
  std::string_view text_;
};

// Formats entry id with args. Returns "" for an id without text, a text that is not a format, or
// arguments whose kinds do not match its conversions; callers with a fixed id use StringFormat,
// which rejects those cases when it compiles.
std::string FormatStringEntry(int id, std::span<const FormatArg> args);

// Formats entry Id, e.g. StringFormat<2569>(path, index + 1, count, "") for a window title.
template <int Id, class... Args>
std::string StringFormat(const Args&... args) {
  static_assert(kStringFormatFits<Id, Args...>,
                "the arguments do not match the conversions of this string entry");
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatStringEntry(Id, list);
}

}  // namespace tavora
