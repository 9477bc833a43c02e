// The name filters of the program's file choosers. The open dialog and the list builder offer the
// same four, in the same order, so a filter's position (1-4) means the same kinds in both.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace tavora {

// "*.ext" patterns in both letter cases, since names here are case-sensitive.
QString FilterPatterns(std::initializer_list<const char*> extensions);

// "Stereo Files", "Image Files", "Video Files", "All Files".
const QStringList& StereoFilters();

}  // namespace tavora
