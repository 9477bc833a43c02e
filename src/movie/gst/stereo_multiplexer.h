// The stereo multiplexer: two eyes' video streams joined into one stream of side-by-side frames,
// so that a two-stream movie or a left/right pair of movie files plays like a side-by-side movie.
#pragma once

#include <gst/gst.h>

namespace tavora {

// The element's factory name, registered in this process only.
inline constexpr char kStereoMultiplexerFactory[] = "tavorastereomux";

struct MultiplexerOptions {
  bool rgb_only = false;  // refuse YUY2 inputs
  int parallax_x = 0, parallax_y = 0;
  int default_step_ms = 30;  // output step when the inputs carry no frame rate
};

// Registers the element "tavorastereomux" once; later calls only report whether that worked.
// Its request pads "sink_0" (left eye) and "sink_1" (right eye) take one and the same BGR or
// YUY2 format and size; its source pad "src" gives frames twice as wide.
// Properties: "rgb-only", "parallax-x", "parallax-y", "default-step-ms", and the settings kept
// for callers that ask for them: "input-count" (2, read-only), "master-input", "fixed-rate",
// "frame-duration" (ms; above 0 it sets the output step, overriding the inputs' frame rate).
bool RegisterStereoMultiplexer();

// A bin with sink ghost pads "Input0" (left eye), "Input1" (right eye) and source ghost pad
// "Output" around one multiplexer element. Floating reference; null when the element cannot be
// made.
GstElement* MakeStereoMultiplexer(const MultiplexerOptions& options);

// Changes the parallax offsets of a bin made by MakeStereoMultiplexer while it plays; the next
// output frame uses them.
void SetStereoMultiplexerParallax(GstElement* multiplexer, int parallax_x, int parallax_y);

}  // namespace tavora
