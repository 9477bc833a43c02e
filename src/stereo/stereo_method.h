// The stereo methods: each one's code (the stored StereoType, and its menu command less 1000), its
// names, the renderers that compose it (in the window, and for a stereo output) and what else the
// program needs to know of it. Code that asks about a method asks this table, never a bare number.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "stereo/presentation.h"

namespace tavora {

enum class StereoMethod : int {
  kSideBySide = 0,
  kMirrorLeft = 1,
  kMirrorRight = 2,
  kMirrorBoth = 3,
  kAboveBelow = 4,
  kMirrorTop = 5,
  kMirrorBottom = 6,
  kMirrorTopBottom = 7,
  kGrayRedCyan = 9,
  kGrayRedGreen = 10,
  kGrayRedBlue = 11,
  kGrayYellowBlue = 12,
  kColorAnaglyph = 13,
  kHalfColorAnaglyph = 14,
  kDubois = 15,
  kColorYellowBlue = 16,
  kHalfColorYellowBlue = 17,
  kRowInterlaced = 18,
  kColumnInterlaced = 19,
  kSharpLcd = 20,
  kDlpCheckerboard = 21,
  k3DVision = 22,
  kIz3d = 23,
  kSingleView = 24,
  kSourceImage = 27,
};

// What a method shows of the picture.
enum class MethodSources {
  kBothEyes,  // the two views composed together
  kOneEye,    // the left view alone (after the swap)
  kAsStored,  // the file's picture as it is, views not split
};

struct StereoMethodInfo {
  StereoMethod method;
  std::string_view name;   // for the command line: lower case, no spaces, unique
  std::string_view label;  // as the Stereo menu shows it
  Renderer renderer;
  bool scrolls_panorama;  // a wide picture scrolls in panorama mode
  bool frame_sequential;  // shown by a stereo output instead of the window (shutter glasses)
  MethodSources sources;
  // What composes for the stereo output while it runs; null when the method has no such output.
  Renderer output_renderer;
};

constexpr int CodeOf(StereoMethod method) {
  return static_cast<int>(method);
}

// Every method, by code.
std::span<const StereoMethodInfo> StereoMethods();
// The method of a code or a command-line name; nothing for codes without a renderer.
const StereoMethodInfo* FindStereoMethod(int code);
const StereoMethodInfo* FindStereoMethod(std::string_view name);
// The table's flags for a code; false for codes without a method.
bool ScrollsPanorama(int code);
bool IsFrameSequential(int code);
// Whether the view's method is this one.
inline bool IsMethod(int code, StereoMethod method) {
  return code == CodeOf(method);
}

}  // namespace tavora
