#include "control/stereo_output.h"

namespace tavora {

bool NullStereoOutput::Open() {
  shell_.MessageBox("Unable to initialize the stereo output: this display offers no stereo mode.",
                    "Error!", MessageIcon::kError);
  return false;
}

}  // namespace tavora
