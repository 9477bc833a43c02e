#include "platform/string_table.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace tavora {

const char* StringResource(int id) {
  // Two buffers in turn: a text and the caption asked for right after it stay valid together.
  thread_local char buffers[2][kStringBufferSize];
  thread_local int last = 1;
  last ^= 1;
  char* buffer = buffers[last];
  const std::string_view text = StringText(id);
  const std::size_t length = Utf8PrefixLength(text, kStringBufferSize - 1);
  if (length > 0) std::memcpy(buffer, text.data(), length);  // an unknown id's view has no data
  buffer[length] = '\0';
  return buffer;
}

void FormatArg::AppendTo(std::string& out) const {
  if (kind_ == FormatArgKind::kText) {
    out += text_;
    return;
  }
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), magnitude_);
  if (negative_) out += '-';
  out.append(digits, result.ptr);
}

std::string FormatStringEntry(int id, std::span<const FormatArg> args) {
  const std::string_view format = StringText(id);
  std::vector<FormatArgKind> kinds;
  kinds.reserve(args.size());
  for (const FormatArg& arg : args) kinds.push_back(arg.kind());
  if (format.empty() || !FormatFits(format, kinds)) return {};

  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
    } else if (format[++i] == '%') {  // FormatFits saw a character after every '%'
      out += '%';
    } else {
      args[next++].AppendTo(out);
    }
  }
  return out;
}

}  // namespace tavora
