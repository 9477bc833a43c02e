// How the stereo multiplexer agrees on its inputs and its output: one format and size for both
// eyes, the output twice as wide at the inputs' frame rate.
#include <gst/video/gstvideoaggregator.h>

#include "movie/gst/stereo_multiplexer_element.h"

#define GST_CAT_DEFAULT tavora_stereo_mux_debug

namespace tavora {
namespace {

// An input at most half the widest frame, so that the joined width still fits.
#define TAVORA_INPUT_CAPS                                                           \
  "video/x-raw, format = (string) { BGR, YUY2 }, width = (int) [ 1, 1073741823 ], " \
  "height = (int) [ 1, 2147483647 ], framerate = (fraction) [ 0/1, 2147483647/1 ]"
#define TAVORA_OUTPUT_CAPS                                                          \
  "video/x-raw, format = (string) { BGR, YUY2 }, width = (int) [ 2, 2147483646 ], " \
  "height = (int) [ 1, 2147483647 ], framerate = (fraction) [ 0/1, 2147483647/1 ]"

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink_%u", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS(TAVORA_INPUT_CAPS));
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                                            GST_STATIC_CAPS(TAVORA_OUTPUT_CAPS));

// Whether an input of this shape may join, given what the other eye already carries. Called with
// the object lock held.
bool InputAcceptable(TavoraStereoMux* mux, int eye, const GstVideoInfo& info) {
  const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
  if (format == GST_VIDEO_FORMAT_YUY2) {
    if (mux->state->rgb_only) return false;
    // The right half would start inside a pixel pair and split its chroma.
    if (GST_VIDEO_INFO_WIDTH(&info) % 2 != 0) return false;
  } else if (format != GST_VIDEO_FORMAT_BGR) {
    return false;
  }
  const int other = kEyeCount - 1 - eye;
  if (eye < 0 || !mux->state->has_agreed[other]) return true;
  const GstVideoInfo& agreed = mux->state->agreed[other];
  return GST_VIDEO_INFO_FORMAT(&agreed) == format &&
         GST_VIDEO_INFO_WIDTH(&agreed) == GST_VIDEO_INFO_WIDTH(&info) &&
         GST_VIDEO_INFO_HEIGHT(&agreed) == GST_VIDEO_INFO_HEIGHT(&info);
}

// Checks an input's caps; with agree set, an acceptable input becomes the eye's agreed shape in
// the same locked step, so two eyes arriving at once cannot both pass with different shapes.
bool CapsAcceptable(TavoraStereoMux* mux, GstPad* pad, GstCaps* caps, bool agree = false) {
  GstVideoInfo info;
  if (caps == nullptr || !gst_caps_is_fixed(caps) || !gst_video_info_from_caps(&info, caps))
    return false;
  GstCaps* templ = gst_static_pad_template_get_caps(&sink_template);
  const bool in_template = gst_caps_is_subset(caps, templ);
  gst_caps_unref(templ);
  GST_OBJECT_LOCK(mux);
  const int eye = EyeOf(mux, pad);
  const bool acceptable = in_template && InputAcceptable(mux, eye, info);
  if (acceptable && agree && eye >= 0) {
    mux->state->agreed[eye] = info;
    mux->state->has_agreed[eye] = true;
  }
  GST_OBJECT_UNLOCK(mux);
  return acceptable;
}

// What an input may offer: the template, BGR alone in RGB-only mode, the other eye's format and
// size once it has one, and only the formats downstream takes.
GstCaps* AllowedInputCaps(TavoraStereoMux* mux, GstPad* pad) {
  GstCaps* allowed = gst_static_pad_template_get_caps(&sink_template);
  allowed = gst_caps_make_writable(allowed);
  GST_OBJECT_LOCK(mux);
  const int eye = EyeOf(mux, pad);
  const int other = kEyeCount - 1 - eye;
  GstStructure* s = gst_caps_get_structure(allowed, 0);
  if (mux->state->rgb_only) gst_structure_set(s, "format", G_TYPE_STRING, "BGR", nullptr);
  if (eye >= 0 && mux->state->has_agreed[other]) {
    const GstVideoInfo& agreed = mux->state->agreed[other];
    gst_structure_set(s, "format", G_TYPE_STRING,
                      gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&agreed)), "width",
                      G_TYPE_INT, GST_VIDEO_INFO_WIDTH(&agreed), "height", G_TYPE_INT,
                      GST_VIDEO_INFO_HEIGHT(&agreed), nullptr);
  }
  GST_OBJECT_UNLOCK(mux);

  GstPad* src = GST_AGGREGATOR_SRC_PAD(mux);
  GstCaps* src_templ = gst_pad_get_pad_template_caps(src);
  GstCaps* downstream = gst_pad_peer_query_caps(src, src_templ);
  gst_caps_unref(src_templ);
  downstream = gst_caps_make_writable(downstream);
  // Downstream speaks of joined frames: only its formats apply to an input.
  for (guint i = 0; i < gst_caps_get_size(downstream); ++i)
    gst_structure_remove_fields(gst_caps_get_structure(downstream, i), "width", "height",
                                "framerate", "pixel-aspect-ratio", nullptr);
  GstCaps* result = gst_caps_intersect(allowed, downstream);
  gst_caps_unref(allowed);
  gst_caps_unref(downstream);
  return result;
}

// The output frame rate: a set frame duration, else the inputs' own rate, else the default step.
void OutputRate(TavoraStereoMux* mux, int* rate_n, int* rate_d) {
  GstVideoAggregator* vagg = GST_VIDEO_AGGREGATOR(mux);
  GST_OBJECT_LOCK(mux);
  int step_ms = mux->state->frame_duration_ms;
  if (step_ms <= 0) {
    double best = 0;
    for (GList* l = GST_ELEMENT(vagg)->sinkpads; l != nullptr; l = l->next) {
      const GstVideoInfo& info = GST_VIDEO_AGGREGATOR_PAD(l->data)->info;
      if (info.fps_n <= 0 || info.fps_d <= 0) continue;
      double rate = 0;
      gst_util_fraction_to_double(info.fps_n, info.fps_d, &rate);
      if (rate > best) {
        best = rate;
        *rate_n = info.fps_n;
        *rate_d = info.fps_d;
      }
    }
    step_ms = best > 0 ? 0 : mux->state->default_step_ms;
  }
  GST_OBJECT_UNLOCK(mux);
  if (step_ms <= 0) return;
  const int divisor = gst_util_greatest_common_divisor(kMillisecondsPerSecond, step_ms);
  *rate_n = kMillisecondsPerSecond / divisor;
  *rate_d = step_ms / divisor;
}

}  // namespace

gboolean MuxSinkQuery(GstAggregator* agg, GstAggregatorPad* pad, GstQuery* query) {
  TavoraStereoMux* mux = AsMux(agg);
  switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_CAPS: {
      GstCaps* filter = nullptr;
      gst_query_parse_caps(query, &filter);
      GstCaps* caps = AllowedInputCaps(mux, GST_PAD(pad));
      if (filter != nullptr) {
        GstCaps* filtered = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = filtered;
      }
      gst_query_set_caps_result(query, caps);
      gst_caps_unref(caps);
      return TRUE;
    }
    case GST_QUERY_ACCEPT_CAPS: {
      GstCaps* caps = nullptr;
      gst_query_parse_accept_caps(query, &caps);
      gst_query_set_accept_caps_result(query, CapsAcceptable(mux, GST_PAD(pad), caps));
      return TRUE;
    }
    default:
      return MuxParentClass()->sink_query(agg, pad, query);
  }
}

// Caps are judged before they are queued, so that a refused input fails at once upstream.
GstFlowReturn MuxSinkEventPreQueue(GstAggregator* agg, GstAggregatorPad* pad, GstEvent* event) {
  if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (!CapsAcceptable(AsMux(agg), GST_PAD(pad), caps, true)) {
      GST_WARNING_OBJECT(pad, "refusing input %" GST_PTR_FORMAT, caps);
      gst_event_unref(event);
      return GST_FLOW_NOT_NEGOTIATED;
    }
  }
  return MuxParentClass()->sink_event_pre_queue(agg, pad, event);
}

// A stopped element takes inputs of a new shape when it starts again.
gboolean MuxStop(GstAggregator* agg) {
  TavoraStereoMux* mux = AsMux(agg);
  GST_OBJECT_LOCK(mux);
  for (bool& agreed : mux->state->has_agreed) agreed = false;
  GST_OBJECT_UNLOCK(mux);
  return MuxParentClass()->stop(agg);
}

// The one output the inputs allow: their format, twice their width, their height.
GstCaps* MuxUpdateCaps(GstVideoAggregator* vagg, GstCaps* downstream) {
  TavoraStereoMux* mux = AsMux(vagg);
  GstVideoInfo out;
  bool found = false;
  GST_OBJECT_LOCK(mux);
  for (GList* l = GST_ELEMENT(vagg)->sinkpads; l != nullptr && !found; l = l->next) {
    const GstVideoInfo& info = GST_VIDEO_AGGREGATOR_PAD(l->data)->info;
    if (GST_VIDEO_INFO_WIDTH(&info) <= 0 || GST_VIDEO_INFO_HEIGHT(&info) <= 0) continue;
    found = gst_video_info_set_interlaced_format(
        &out, GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_INFO_INTERLACE_MODE(&info),
        2 * GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    if (found) {
      out.par_n = info.par_n;
      out.par_d = info.par_d;
      out.colorimetry = info.colorimetry;
      out.chroma_site = info.chroma_site;
    }
  }
  GST_OBJECT_UNLOCK(mux);
  if (!found) return gst_caps_new_empty();
  OutputRate(mux, &out.fps_n, &out.fps_d);
  GstCaps* mine = gst_video_info_to_caps(&out);
  GstCaps* result = gst_caps_intersect(mine, downstream);
  gst_caps_unref(mine);
  return result;
}

GstCaps* MuxFixateSrcCaps(GstAggregator* agg, GstCaps* caps) {
  // The offered caps are already the one joined shape; only leftover ranges downstream added
  // remain to be settled.
  return gst_caps_fixate(caps);
}

void AddMuxPadTemplates(GstElementClass* element_class) {
  gst_element_class_add_static_pad_template_with_gtype(element_class, &src_template,
                                                       GST_TYPE_AGGREGATOR_PAD);
  // The plain pad: both eyes arrive in the output's own format, nothing is converted.
  gst_element_class_add_static_pad_template_with_gtype(element_class, &sink_template,
                                                       GST_TYPE_VIDEO_AGGREGATOR_PAD);
}

}  // namespace tavora
