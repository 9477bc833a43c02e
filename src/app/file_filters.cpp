/*
 * Builds the file-chooser filter strings. FilterPatterns turns extensions into patterns, for
 * example {"jpg"} into "*.jpg *.JPG". StereoFilters assembles the four labelled filters once, on
 * its first call, and returns that same list afterwards.
 */
#include "app/file_filters.h"

namespace tavora {

QString FilterPatterns(std::initializer_list<const char*> extensions) {
  QStringList patterns;
  // Only all-lower and all-upper forms are produced, so a mixed-case name such as "x.Jpg" matches
  // neither pattern.
  for (const char* e : extensions)
    patterns << QString("*.%1").arg(e) << QString("*.%1").arg(QString(e).toUpper());
  return patterns.join(' ');
}

const QStringList& StereoFilters() {
  static const QStringList filters = {
      "Stereo Files (" +
          FilterPatterns({"jpg", "jpeg", "jps", "gif", "bmp", "mpo", "png", "pns", "tif", "tiff",
                          "avi", "qt", "mov", "mpg", "mpeg", "m1v", "wmv", "mp4", "mts"}) +
          ")",
      "Image Files (" +
          FilterPatterns({"jpg", "jpeg", "jps", "gif", "bmp", "png", "pns", "tif", "tiff"}) + ")",
      "Video Files (" +
          FilterPatterns({"avi", "qt", "mov", "mpg", "mpeg", "m1v", "wmv", "mp4", "mts"}) + ")",
      "All Files (*)",
  };
  return filters;
}

}  // namespace tavora
