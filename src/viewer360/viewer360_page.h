// The 360-degree viewer page: the picture or movie, the stereo type and the eye order written into
// our page template, and the page's files written into the program's private folder for the
// browser to read. Toolkit-free; the window that shows the page is the Qt side's.
#pragma once

#include <string>
#include <string_view>

namespace tavora {

// "p" for a picture (".jpg" or ".jpeg", any case), "m" for anything else: the page plays it as a
// movie.
char MediaKindOf(std::string_view path);

// The page's stereo type for a viewer mode: mode + 1 (side-by-side 0 becomes 1, ... half over/under
// 7 becomes 8), except that Single (8) and anything else outside the page's types becomes 0.
int PageStereoType(int mode);

// The text as a script string literal that is safe inside a page: JSON string escaping, with '<',
// '>' and '&' (so that "</script>" cannot end the script) and the two JavaScript line separators
// written as \u escapes; bytes that are not UTF-8 become U+FFFD.
std::string ScriptString(std::string_view text);

// The page for the file (an absolute path) in the viewer mode, the views swapped when swap is not
// 0.
std::string Viewer360Page(const std::string& file, int mode, int swap);

// The page ("razov.html"), the viewer script ("thview3dtv.js") and three.js ("three.min.js", the
// bytes given) written into the folder, each through a file of its own that replaces the name.
// The file is made absolute first. The page's path, or empty when a file could not be written.
std::string ExportViewer360(const std::string& folder, const std::string& file, int mode, int swap,
                            std::string_view three_js);

inline constexpr const char* kViewer360PageName = "razov.html";
inline constexpr const char* kViewer360ScriptName = "thview3dtv.js";
inline constexpr const char* kThreeJsName = "three.min.js";

}  // namespace tavora
