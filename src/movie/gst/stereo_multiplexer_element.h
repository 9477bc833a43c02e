// The stereo multiplexer element's insides, shared by its files: the instance, its state and the
// negotiation hooks.
#pragma once

#include <gst/video/gstvideoaggregator.h>
#include <gst/video/video.h>

GST_DEBUG_CATEGORY_EXTERN(tavora_stereo_mux_debug);

namespace tavora {

inline constexpr int kEyeCount = 2;
inline constexpr int kLeftEye = 0;
inline constexpr int kRightEye = 1;
inline constexpr int kMillisecondsPerSecond = 1000;
inline constexpr int kDefaultStepMs = 30;
inline constexpr int kLongestStepMs = 60 * 60 * kMillisecondsPerSecond;

// Guarded by the element's object lock.
struct MuxState {
  bool rgb_only = false;
  int parallax_x = 0;
  int parallax_y = 0;
  int default_step_ms = kDefaultStepMs;
  int master_input = 0;
  bool fixed_rate = true;
  int frame_duration_ms = 0;
  GstPad* eyes[kEyeCount] = {};         // not owned: the element owns its pads
  GstVideoInfo agreed[kEyeCount] = {};  // each eye's accepted input
  bool has_agreed[kEyeCount] = {};
};

}  // namespace tavora

struct TavoraStereoMux {
  GstVideoAggregator parent;
  tavora::MuxState* state;
};

namespace tavora {

inline TavoraStereoMux* AsMux(gpointer object) {
  return static_cast<TavoraStereoMux*>(object);
}

// The eye a sink pad carries, or -1. Called with the object lock held.
inline int EyeOf(TavoraStereoMux* mux, GstPad* pad) {
  for (int eye = 0; eye < kEyeCount; ++eye)
    if (mux->state->eyes[eye] == pad) return eye;
  return -1;
}

// The aggregator's own class, for chaining up.
GstAggregatorClass* MuxParentClass();

// Negotiation: the pad templates, the input checks and the one output shape.
void AddMuxPadTemplates(GstElementClass* element_class);
gboolean MuxSinkQuery(GstAggregator* agg, GstAggregatorPad* pad, GstQuery* query);
GstFlowReturn MuxSinkEventPreQueue(GstAggregator* agg, GstAggregatorPad* pad, GstEvent* event);
gboolean MuxStop(GstAggregator* agg);
GstCaps* MuxUpdateCaps(GstVideoAggregator* vagg, GstCaps* downstream);
GstCaps* MuxFixateSrcCaps(GstAggregator* agg, GstCaps* caps);

}  // namespace tavora
