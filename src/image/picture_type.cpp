/*
 * Decides whether a file name ends in an extension from one of several fixed lists, picked by
 * number. ListFor turns the number into a list, and PictureTypeMatches tries each entry against
 * the end of the name, ignoring ASCII case. A name whose last component starts with a dot never
 * matches.
 */
#include "image/picture_type.h"

#include <span>
#include <string>

#include "platform/paths.h"

namespace tavora {

namespace {

constexpr std::string_view kStill[] = {"JPG", "JPEG", "JPS", "GIF", "BMP",
                                       "PNG", "PNS",  "TIF", "TIFF"};
constexpr std::string_view kMovie[] = {"AVI", "QT",  "MOV", "MPG", "MPEG",
                                       "M1V", "WMV", "MP4", "MTS"};
constexpr std::string_view kMpoOrAvi[] = {"MPO", "AVI"};
constexpr std::string_view kMpo[] = {"MPO"};
constexpr std::string_view kJpeg[] = {"JPG", "JPEG", "JPS"};
constexpr std::string_view k360[] = {"JPG", "JPEG", "MP4", "WEBM"};
// Every kind the program opens by name; MPO is not among them.
constexpr std::string_view kAll[] = {"JPG", "JPEG", "JPS", "GIF",  "BMP", "AVI",
                                     "QT",  "MOV",  "MPG", "MPEG", "M1V", "WMV",
                                     "MTS", "MP4",  "PNG", "PNS",  "TIF", "TIFF"};

// Any number without its own case, such as 0 or 7, gets the combined list.
std::span<const std::string_view> ListFor(int list) {
  switch (list) {
    case kStillPictures:
      return kStill;
    case kMovies:
      return kMovie;
    case kMultiPictureOrAvi:
      return kMpoOrAvi;
    case kMultiPicture:
      return kMpo;
    case kJpegFamily:
      return kJpeg;
    case k360Media:
      return k360;
    default:
      return kAll;
  }
}

// Only ASCII a to z change, so other bytes must match exactly.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Compares from the last character backwards, so "photo.Jpeg" against "JPEG" matches while "JPG"
// fails at "E" against "P".
bool EndsWith(std::string_view name, std::string_view extension) {
  if (extension.size() > name.size()) return false;
  for (size_t i = 1; i <= extension.size(); ++i)
    if (Upper(name[name.size() - i]) != Upper(extension[extension.size() - i])) return false;
  return true;
}

}  // namespace

int PictureTypeMatches(std::string_view name, int list) {
  if (name.empty()) return 0;
  const std::string_view last = LastComponent(name);
  if (!last.empty() && last.front() == '.') return 0;
  // No dot is needed before the extension, so "xjpg" matches "JPG".
  for (std::string_view extension : ListFor(list))
    if (EndsWith(name, extension)) return 1;
  return 0;
}

}  // namespace tavora
