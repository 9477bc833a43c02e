/*
 * Showing always fails, after an error box naming the stereo driver.
 */
#include "control/stereo_output.h"

namespace tavora {

bool NullStereoOutput::Show() {
  shell_.MessageBox(kStereoDriverMissing, "Error!", MessageIcon::kError);
  return false;
}

}  // namespace tavora
