// The effects' frame makers as the transition protocol calls them: each draws one view's frame
// into `out`, over `under` where the effect leaves pixels uncovered (null: the key colour), and
// is false when `out` cannot be made.
#pragma once

#include "image/image.h"

namespace tavora::transition_detail {

// Work of one view, for running the two views side by side.
long ViewCost(const Image& image);

bool SlideInto(Image& out, const Image& image, const Image* under, int step, int dx, int dy);
bool PerspectiveInto(Image& out, const Image& image, const Image* under, int angle, int variant);
bool GlobeInto(Image& out, const Image& image, const Image& map, const Image* under, int step);
bool RollerInto(Image& out, const Image& image, const Image* under, int step);
bool DissolveInto(Image& out, const Image& current, const Image& next, int step);

}  // namespace tavora::transition_detail
