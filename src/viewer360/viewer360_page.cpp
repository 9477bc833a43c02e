/*
 * Fills the embedded page template with the file to view and writes the page into a folder, along
 * with the embedded viewer script and the three.js bytes it is given. The template's marker is
 * replaced by a script array holding the media kind from MediaKindOf, the stereo type from
 * PageStereoType, a swap flag and the path escaped by ScriptString. ScriptString walks the text
 * one UTF-8 sequence at a time, using Utf8Length: valid multi-byte sequences are copied, and
 * single bytes are escaped where a script string or a page needs it. ExportViewer360 makes the
 * path absolute, builds the page and writes its three files, returning the page's path or empty.
 */
#include "viewer360/viewer360_page.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/private_folder.h"

namespace tavora::embedded {
extern const unsigned char kViewer360Template[];
extern const std::size_t kViewer360TemplateSize;
extern const unsigned char kViewer360Script[];
extern const std::size_t kViewer360ScriptSize;
}  // namespace tavora::embedded

namespace tavora {

namespace {

// Only the first occurrence is replaced.
constexpr std::string_view kFileMarker = "%%THVIEW_FILE%%";

std::string_view Embedded(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

// Only a's capitals are lowered, so b must be given in lower case, as the extension literals are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

// The length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t lead = byte(i);
  size_t n = 0;
  uint32_t code = 0, least = 0;
  if (lead < 0x80) return 1;
  // A lone continuation byte (10xxxxxx) or a lead of 0xF8 and up matches no pattern and gives 0.
  if ((lead & 0xE0) == 0xC0)
    n = 2, code = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0)
    n = 3, code = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0)
    n = 4, code = lead & 0x07, least = 0x10000;
  else
    return 0;
  // A sequence cut short by the end of the text is invalid.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms, code points above U+10FFFF and surrogates; for example C0 80 decodes
  // to 0, which is below 0x80, and gives 0.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

void AppendEscape(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
  out += buffer;
}

}  // namespace

// Only '/' separates folders, so a dot in a folder name never counts. "a.JPG" gives 'p'; "photo."
// has an empty extension and gives 'm'.
char MediaKindOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 'm';
  const std::string_view extension = name.substr(dot + 1);
  return EqualsIgnoringCase(extension, "jpg") || EqualsIgnoringCase(extension, "jpeg") ? 'p' : 'm';
}

int PageStereoType(int mode) {
  if (mode < 0 || mode > 7) return 0;
  return mode + 1;
}

std::string ScriptString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      const std::string_view sequence = text.substr(i, n);
      // U+2028 and U+2029 end a line in older script engines.
      if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")
        AppendEscape(out, sequence.back() == '\xA8' ? 0x2028 : 0x2029);
      else
        out += sequence;
      i += n;
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '<':
      case '>':
      case '&':
        AppendEscape(out, unsigned(uint8_t(c)));
        break;
      default:
        if (uint8_t(c) < 0x20 || c == 0x7F)
          AppendEscape(out, unsigned(uint8_t(c)));
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

std::string Viewer360Page(const std::string& file, int mode, int swap) {
  std::string page(Embedded(embedded::kViewer360Template, embedded::kViewer360TemplateSize));
  // For "/a/b.jpg", mode 0 and swap 1 the array is ['p','1','1',"/a/b.jpg"].
  const std::string values = std::string("['") + MediaKindOf(file) + "','" +
                             std::to_string(PageStereoType(mode)) + "','" +
                             (swap != 0 ? "1" : "0") + "'," + ScriptString(file) + "]";
  const size_t at = page.find(kFileMarker);
  // A template without the marker is returned unchanged.
  if (at != std::string::npos) page.replace(at, kFileMarker.size(), values);
  return page;
}

std::string ExportViewer360(const std::string& folder, const std::string& file, int mode, int swap,
                            std::string_view three_js) {
  // On failure the result is empty and the file is used as given.
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
  const std::string page =
      Viewer360Page(absolute.empty() ? file : absolute.lexically_normal().string(), mode, swap);
  const std::string_view script =
      Embedded(embedded::kViewer360Script, embedded::kViewer360ScriptSize);
  // The script and the library first: the page is what the browser is sent to.
  if (!WritePrivateFile(folder, kViewer360ScriptName, script.data(), script.size()) ||
      !WritePrivateFile(folder, kThreeJsName, three_js.data(), three_js.size()) ||
      !WritePrivateFile(folder, kViewer360PageName, page.data(), page.size()))
    return {};
  // The page's path is joined with '/' to match the names written above.
  return folder + "/" + kViewer360PageName;
}

}  // namespace tavora
