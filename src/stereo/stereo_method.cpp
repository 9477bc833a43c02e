/*
 * Holds the single table of stereo methods in code order and answers lookups on it by numeric code
 * or by command-line name. Each entry ties a method to its names, to the renderer that composes it
 * in the window, to its panorama and frame-sequential flags and to what it shows of the picture.
 * Only 3D Vision also carries a second renderer for the stereo output. Lookups are linear scans
 * over the twenty-five entries. Codes without an entry, such as 8, 25, 26 or anything above 27,
 * find nothing, and the flag queries then answer false.
 */
#include "stereo/stereo_method.h"

#include "stereo/renderers.h"

namespace tavora {

namespace {

using M = StereoMethod;
using S = MethodSources;

// clang-format off
constexpr StereoMethodInfo kMethods[] = {
    {M::kSideBySide,           "side-by-side",           "Side-by-side",                &DrawSideBySide,       true,  false, S::kBothEyes,  nullptr},
    {M::kMirrorLeft,           "mirror-left",            "Mirror Left",                 &DrawSideBySide,       true,  false, S::kBothEyes,  nullptr},
    {M::kMirrorRight,          "mirror-right",           "Mirror Right",                &DrawSideBySide,       true,  false, S::kBothEyes,  nullptr},
    {M::kMirrorBoth,           "mirror-both",            "Mirror Both",                 &DrawSideBySide,       true,  false, S::kBothEyes,  nullptr},
    {M::kAboveBelow,           "above-below",            "Above/Below",                 &DrawAboveBelow,       false, false, S::kBothEyes,  nullptr},
    {M::kMirrorTop,            "mirror-top",             "Mirror Top",                  &DrawAboveBelow,       false, false, S::kBothEyes,  nullptr},
    {M::kMirrorBottom,         "mirror-bottom",          "Mirror Bottom",               &DrawAboveBelow,       false, false, S::kBothEyes,  nullptr},
    {M::kMirrorTopBottom,      "mirror-top-bottom",      "Mirror Both",                 &DrawAboveBelow,       false, false, S::kBothEyes,  nullptr},
    {M::kGrayRedCyan,          "gray-red-cyan",          "Gray Anaglyph(red/cyan)",     &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kGrayRedGreen,         "gray-red-green",         "Gray Anaglyph(red/green)",    &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kGrayRedBlue,          "gray-red-blue",          "Gray Anaglyph(red/blue)",     &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kGrayYellowBlue,       "gray-yellow-blue",       "Gray Anaglyph(yellow/blue)",  &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kColorAnaglyph,        "color",                  "ColorAnaglyph",               &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kHalfColorAnaglyph,    "half-color",             "Half ColorAnaglyph",          &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kDubois,               "dubois",                 "ColorAnaglyph(Dubois)",       &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kColorYellowBlue,      "color-yellow-blue",      "Color(yellow/blue)",          &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kHalfColorYellowBlue,  "half-color-yellow-blue", "Half Color(yellow/blue)",     &DrawAnaglyph,         true,  false, S::kBothEyes,  nullptr},
    {M::kRowInterlaced,        "row-interlaced",         "Row Interlaced",              &DrawRowInterlaced,    true,  false, S::kBothEyes,  nullptr},
    {M::kColumnInterlaced,     "column-interlaced",      "Column Interlaced",           &DrawColumnInterlaced, false, false, S::kBothEyes,  nullptr},
    {M::kSharpLcd,             "sharp-lcd",              "Sharp 3D LCD",                &DrawSharpLcd,         false, false, S::kBothEyes,  nullptr},
    {M::kDlpCheckerboard,      "dlp-checkerboard",       "3D DLP TV",                   &DrawDlpCheckerboard,  false, false, S::kBothEyes,  nullptr},
    // The stereo output gets both eyes; the window meanwhile shows one eye.
    {M::k3DVision,             "3d-vision",              "3D VISION",                   &DrawSingleView,       false, true,  S::kBothEyes,  &DrawStereoVision},
    {M::kIz3d,                 "iz3d",                   "IZ3D",                        &DrawIz3d,             false, false, S::kBothEyes,  nullptr},
    {M::kSingleView,           "single",                 "Single Image View",           &DrawSingleView,       false, false, S::kOneEye,    nullptr},
    {M::kSourceImage,          "source",                 "Source Image",                &DrawSourceImage,      false, false, S::kAsStored, nullptr},
};
// clang-format on

}  // namespace

// The array is static, so the span stays valid for the whole run.
std::span<const StereoMethodInfo> StereoMethods() {
  return kMethods;
}

// Codes are distinct, so at most one entry matches. The pointer points into the static table and
// must not be freed.
const StereoMethodInfo* FindStereoMethod(int code) {
  for (const StereoMethodInfo& info : kMethods)
    if (CodeOf(info.method) == code) return &info;
  return nullptr;
}

// An unknown code answers false. Only the side-by-side (0-3), anaglyph (9-17) and row-interlaced
// (18) entries scroll: code 0 gives true, 4 gives false and 8 gives false.
bool ScrollsPanorama(int code) {
  const StereoMethodInfo* info = FindStereoMethod(code);
  return info && info->scrolls_panorama;
}

// Only 3D Vision (22) is marked frame-sequential, so every other code gives false.
bool IsFrameSequential(int code) {
  const StereoMethodInfo* info = FindStereoMethod(code);
  return info && info->frame_sequential;
}

// Matches the command-line name exactly, case included; labels are not searched. So "side-by-side"
// finds code 0, while "Side-by-side" finds nothing.
const StereoMethodInfo* FindStereoMethod(std::string_view name) {
  for (const StereoMethodInfo& info : kMethods)
    if (info.name == name) return &info;
  return nullptr;
}

}  // namespace tavora
