#include "app/help_location.h"

#include <filesystem>

#include "platform/paths.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

// Written by the build from the TAVORA_HELP_URL setting; empty unless a packager gives a page.
constexpr std::string_view kConfiguredAddress =
#include "help_address.inc"
    ;

// Bytes a browser would read as something else ('#', '?', '%', blanks) are escaped; letters,
// digits, '/' and a few safe marks stay as they are.
std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

}  // namespace

std::string ManualBesideProgram(const std::string& program_folder) {
  return (fs::path(program_folder) / "tvh.html").string();
}

std::string FindManual(const std::string& program_folder) {
  const fs::path beside = ManualBesideProgram(program_folder);
  if (IsRegularFile(beside)) return beside.string();
  const fs::path installed = beside.parent_path().parent_path() / "share" / "tavora" / "tvh.html";
  if (IsRegularFile(installed)) return installed.string();
  return {};
}

std::string HelpWebAddress(std::string_view configured, const std::string& program_folder) {
  if (!configured.empty()) return std::string(configured);
  const std::string manual = FindManual(program_folder);
  if (manual.empty()) return {};
  std::error_code error;
  const fs::path absolute = fs::absolute(manual, error);
  return FileUrl((error ? fs::path(manual) : absolute).lexically_normal().string());
}

std::string_view ConfiguredHelpAddress() {
  return kConfiguredAddress;
}

}  // namespace tavora
