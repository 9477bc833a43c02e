// Classifying file names by their extension.
#pragma once

#include <string_view>

namespace tavora {

enum PictureList {
  kStillPictures = 1,
  kMovies = 2,
  kMultiPictureOrAvi = 3,
  kMultiPicture = 4,
  kJpegFamily = 5,
  k360Media = 6,  // what the 360 viewer shows: JPEG pictures, MP4 and WebM movies
  kAllKnown = 0,  // any number outside 1..6
};

// 1 when the name ends in one of the list's extensions (case-insensitive, no dot required), else
// 0. Hidden files (a last path component starting with a dot) match nothing. Both '/' and '\'
// separate path components.
int PictureTypeMatches(std::string_view name, int list);

}  // namespace tavora
