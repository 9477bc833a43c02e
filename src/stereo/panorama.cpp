#include "stereo/panorama.h"

#include <algorithm>

namespace tavora {

int PanoramaOffset(int mode, int64_t elapsed_ms, int picture_width, int span) {
  if (mode <= 0 || picture_width <= 0 || elapsed_ms < 0) return 0;
  if (mode == 1) {
    // One full turn every 20 seconds, in 7200 steps.
    const int64_t step = (elapsed_ms % 20000) * 7200 / 20000;
    return int(int64_t(picture_width) * step / 7200);
  }
  const int64_t room = int64_t(picture_width) - span;
  if (room <= 0) return 0;                  // nothing to scroll: the picture fits the strip
  const int64_t p = elapsed_ms * 36 / 100;  // 0.36 pixel a millisecond
  int64_t x = p % (2 * room);
  if (x > room) x = 2 * room - x;
  return int(x);
}

void DrawPanoramaStrip(Surface& target, int dest_x, int dest_y, int span, const DibSource& source,
                       int picture_width, int picture_height, int x) {
  if (span <= 0 || picture_width <= 0 || picture_height <= 0) return;
  x = std::clamp(x, 0, picture_width - 1);
  // The strip on screen shows the picture's top row at dest_y; source rows are from the bottom.
  if (x + span <= picture_width) {
    SetDIBitsToDevice(target, dest_x, dest_y, span, picture_height, x, 0, source);
    return;
  }
  const int first = picture_width - x;
  SetDIBitsToDevice(target, dest_x, dest_y, first, picture_height, x, 0, source);
  // The picture continues from its start, as many times as the strip needs.
  int done = first;
  while (done < span) {
    const int part = std::min(span - done, picture_width);
    SetDIBitsToDevice(target, dest_x + done, dest_y, part, picture_height, 0, 0, source);
    done += part;
  }
}

}  // namespace tavora
