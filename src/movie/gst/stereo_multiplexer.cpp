#include "movie/gst/stereo_multiplexer.h"

#include <gst/video/gstvideoaggregator.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "movie/side_by_side_join.h"

GST_DEBUG_CATEGORY_STATIC(tavora_stereo_mux_debug);
#define GST_CAT_DEFAULT tavora_stereo_mux_debug

namespace tavora {
namespace {

constexpr int kEyeCount = 2;
constexpr int kLeftEye = 0;
constexpr int kRightEye = 1;
constexpr int kMillisecondsPerSecond = 1000;
constexpr int kDefaultStepMs = 30;
constexpr int kLongestStepMs = 60 * 60 * kMillisecondsPerSecond;
constexpr char kInnerElementName[] = "multiplexer";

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

enum Property {
  kPropertyNone,
  kPropertyRgbOnly,
  kPropertyParallaxX,
  kPropertyParallaxY,
  kPropertyDefaultStepMs,
  kPropertyInputCount,
  kPropertyMasterInput,
  kPropertyFixedRate,
  kPropertyFrameDuration,
};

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

}  // namespace
}  // namespace tavora

struct TavoraStereoMux {
  GstVideoAggregator parent;
  tavora::MuxState* state;
};

struct TavoraStereoMuxClass {
  GstVideoAggregatorClass parent_class;
};

G_DEFINE_TYPE(TavoraStereoMux, tavora_stereo_mux, GST_TYPE_VIDEO_AGGREGATOR)

namespace tavora {
namespace {

TavoraStereoMux* AsMux(gpointer object) {
  return reinterpret_cast<TavoraStereoMux*>(object);
}

int EyeOf(TavoraStereoMux* mux, GstPad* pad) {
  for (int eye = 0; eye < kEyeCount; ++eye)
    if (mux->state->eyes[eye] == pad) return eye;
  return -1;
}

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

bool CapsAcceptable(TavoraStereoMux* mux, GstPad* pad, GstCaps* caps) {
  GstVideoInfo info;
  if (caps == nullptr || !gst_caps_is_fixed(caps) || !gst_video_info_from_caps(&info, caps))
    return false;
  GstCaps* templ = gst_static_pad_template_get_caps(&sink_template);
  const bool in_template = gst_caps_is_subset(caps, templ);
  gst_caps_unref(templ);
  GST_OBJECT_LOCK(mux);
  const bool acceptable = in_template && InputAcceptable(mux, EyeOf(mux, pad), info);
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

gboolean SinkQuery(GstAggregator* agg, GstAggregatorPad* pad, GstQuery* query) {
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
      return GST_AGGREGATOR_CLASS(tavora_stereo_mux_parent_class)->sink_query(agg, pad, query);
  }
}

gboolean SinkEvent(GstAggregator* agg, GstAggregatorPad* pad, GstEvent* event) {
  TavoraStereoMux* mux = AsMux(agg);
  if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo info;
    // Checked again here: both eyes may have asked before either had its format.
    if (!CapsAcceptable(mux, GST_PAD(pad), caps) || !gst_video_info_from_caps(&info, caps)) {
      GST_WARNING_OBJECT(pad, "refusing input %" GST_PTR_FORMAT, caps);
      gst_event_unref(event);
      return FALSE;
    }
    GST_OBJECT_LOCK(mux);
    const int eye = EyeOf(mux, GST_PAD(pad));
    if (eye >= 0) {
      mux->state->agreed[eye] = info;
      mux->state->has_agreed[eye] = true;
    }
    GST_OBJECT_UNLOCK(mux);
  }
  return GST_AGGREGATOR_CLASS(tavora_stereo_mux_parent_class)->sink_event(agg, pad, event);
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

// The one output the inputs allow: their format, twice their width, their height.
GstCaps* UpdateCaps(GstVideoAggregator* vagg, GstCaps* downstream) {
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

GstCaps* FixateSrcCaps(GstAggregator* agg, GstCaps* caps) {
  // The offered caps are already the one joined shape; only leftover ranges downstream added
  // remain to be settled.
  return gst_caps_fixate(caps);
}

struct EyeFrame {
  JoinPlane plane;
  bool present = false;
};

// RGB24 rows are handed over bottom-up, so that the parallax rows count from the picture's
// bottom as for the bitmaps the offsets were made for.
JoinPlane PlaneOf(const GstVideoFrame& frame, JoinFormat format) {
  const uint8_t* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const ptrdiff_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  if (format == JoinFormat::kYuy2) return {data, stride};
  return {data + (GST_VIDEO_FRAME_HEIGHT(&frame) - 1) * stride, -stride};
}

JoinTarget TargetOf(GstVideoFrame& frame, JoinFormat format) {
  uint8_t* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const ptrdiff_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  if (format == JoinFormat::kYuy2) return {data, stride};
  return {data + (GST_VIDEO_FRAME_HEIGHT(&frame) - 1) * stride, -stride};
}

EyeFrame EyeFrameOf(GstVideoAggregatorPad* pad, const GstVideoInfo& out, JoinFormat format) {
  if (pad == nullptr) return {};
  GstVideoFrame* frame = gst_video_aggregator_pad_get_prepared_frame(pad);
  // Never read a frame of another shape than the one the output was made for.
  if (frame == nullptr || GST_VIDEO_FRAME_FORMAT(frame) != GST_VIDEO_INFO_FORMAT(&out) ||
      2 * GST_VIDEO_FRAME_WIDTH(frame) != GST_VIDEO_INFO_WIDTH(&out) ||
      GST_VIDEO_FRAME_HEIGHT(frame) != GST_VIDEO_INFO_HEIGHT(&out))
    return {};
  return {PlaneOf(*frame, format), true};
}

GstFlowReturn AggregateFrames(GstVideoAggregator* vagg, GstBuffer* outbuf) {
  TavoraStereoMux* mux = AsMux(vagg);
  GstVideoFrame out;
  if (!gst_video_frame_map(&out, &vagg->info, outbuf, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  const JoinFormat format = GST_VIDEO_FRAME_FORMAT(&out) == GST_VIDEO_FORMAT_YUY2
                                ? JoinFormat::kYuy2
                                : JoinFormat::kRgb24;

  GstVideoAggregatorPad* pads[kEyeCount] = {};
  GST_OBJECT_LOCK(mux);
  for (int eye = 0; eye < kEyeCount; ++eye)
    if (mux->state->eyes[eye] != nullptr)
      pads[eye] = GST_VIDEO_AGGREGATOR_PAD(gst_object_ref(mux->state->eyes[eye]));
  const int parallax_x = mux->state->parallax_x;
  const int parallax_y = mux->state->parallax_y;
  GST_OBJECT_UNLOCK(mux);

  const EyeFrame left = EyeFrameOf(pads[kLeftEye], vagg->info, format);
  const EyeFrame right = EyeFrameOf(pads[kRightEye], vagg->info, format);
  const int width = GST_VIDEO_FRAME_WIDTH(&out) / 2;
  const int height = GST_VIDEO_FRAME_HEIGHT(&out);
  const JoinTarget target = TargetOf(out, format);
  // Pooled buffers hold an earlier frame: whatever the join leaves uncovered is made black.
  if (parallax_x != 0 || parallax_y != 0 || !left.present || !right.present)
    FillJoinBlack(format, 2 * width, height, target);
  JoinSideBySide(format, width, height, left.present ? left.plane : JoinPlane{},
                 right.present ? right.plane : JoinPlane{}, target, parallax_x, parallax_y);

  gst_video_frame_unmap(&out);
  for (GstVideoAggregatorPad* pad : pads)
    if (pad != nullptr) gst_object_unref(pad);
  return GST_FLOW_OK;
}

int SlotFromName(const gchar* name) {
  unsigned slot = 0;
  char tail = 0;
  if (name != nullptr && std::sscanf(name, "sink_%u%c", &slot, &tail) == 1 && slot < kEyeCount)
    return static_cast<int>(slot);
  return -1;
}

GstPad* RequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar* name,
                      const GstCaps* caps) {
  TavoraStereoMux* mux = AsMux(element);
  GST_OBJECT_LOCK(mux);
  int slot = SlotFromName(name);
  if (name == nullptr || g_strcmp0(name, "sink_%u") == 0)
    for (int eye = 0; eye < kEyeCount && slot < 0; ++eye)
      if (mux->state->eyes[eye] == nullptr) slot = eye;
  const bool free_slot = slot >= 0 && mux->state->eyes[slot] == nullptr;
  GST_OBJECT_UNLOCK(mux);
  if (!free_slot) return nullptr;

  gchar* pad_name = g_strdup_printf("sink_%d", slot);
  GstPad* pad = GST_ELEMENT_CLASS(tavora_stereo_mux_parent_class)
                    ->request_new_pad(element, templ, pad_name, caps);
  g_free(pad_name);
  if (pad == nullptr) return nullptr;
  // An eye that ended keeps showing its last frame until the other ends too.
  g_object_set(pad, "repeat-after-eos", TRUE, nullptr);
  GST_OBJECT_LOCK(mux);
  mux->state->eyes[slot] = pad;
  mux->state->has_agreed[slot] = false;
  GST_OBJECT_UNLOCK(mux);
  return pad;
}

void ReleasePad(GstElement* element, GstPad* pad) {
  TavoraStereoMux* mux = AsMux(element);
  GST_OBJECT_LOCK(mux);
  const int eye = EyeOf(mux, pad);
  if (eye >= 0) {
    mux->state->eyes[eye] = nullptr;
    mux->state->has_agreed[eye] = false;
  }
  GST_OBJECT_UNLOCK(mux);
  GST_ELEMENT_CLASS(tavora_stereo_mux_parent_class)->release_pad(element, pad);
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  TavoraStereoMux* mux = AsMux(object);
  MuxState& state = *mux->state;
  bool rate_changed = false;
  GST_OBJECT_LOCK(mux);
  switch (id) {
    case kPropertyRgbOnly:
      state.rgb_only = g_value_get_boolean(value);
      break;
    case kPropertyParallaxX:
      state.parallax_x = g_value_get_int(value);
      break;
    case kPropertyParallaxY:
      state.parallax_y = g_value_get_int(value);
      break;
    case kPropertyDefaultStepMs:
      state.default_step_ms = g_value_get_int(value);
      rate_changed = true;
      break;
    case kPropertyMasterInput:
      state.master_input = g_value_get_int(value);
      break;
    case kPropertyFixedRate:
      state.fixed_rate = g_value_get_boolean(value);
      break;
    case kPropertyFrameDuration:
      state.frame_duration_ms = g_value_get_int(value);
      rate_changed = true;
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(mux);
  // The output caps carry the rate: negotiate again before the next frame.
  if (rate_changed) gst_pad_mark_reconfigure(GST_AGGREGATOR_SRC_PAD(mux));
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  TavoraStereoMux* mux = AsMux(object);
  const MuxState& state = *mux->state;
  GST_OBJECT_LOCK(mux);
  switch (id) {
    case kPropertyRgbOnly:
      g_value_set_boolean(value, state.rgb_only);
      break;
    case kPropertyParallaxX:
      g_value_set_int(value, state.parallax_x);
      break;
    case kPropertyParallaxY:
      g_value_set_int(value, state.parallax_y);
      break;
    case kPropertyDefaultStepMs:
      g_value_set_int(value, state.default_step_ms);
      break;
    case kPropertyInputCount:
      g_value_set_int(value, kEyeCount);
      break;
    case kPropertyMasterInput:
      g_value_set_int(value, state.master_input);
      break;
    case kPropertyFixedRate:
      g_value_set_boolean(value, state.fixed_rate);
      break;
    case kPropertyFrameDuration:
      g_value_set_int(value, state.frame_duration_ms);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(mux);
}

void Finalize(GObject* object) {
  TavoraStereoMux* mux = AsMux(object);
  delete mux->state;
  mux->state = nullptr;
  G_OBJECT_CLASS(tavora_stereo_mux_parent_class)->finalize(object);
}

constexpr GParamFlags kReadWrite =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
constexpr GParamFlags kReadWritePlaying =
    static_cast<GParamFlags>(kReadWrite | GST_PARAM_MUTABLE_PLAYING);

void InstallProperties(GObjectClass* object_class) {
  g_object_class_install_property(
      object_class, kPropertyRgbOnly,
      g_param_spec_boolean("rgb-only", "RGB only", "Refuse YUY2 inputs", FALSE, kReadWrite));
  g_object_class_install_property(
      object_class, kPropertyParallaxX,
      g_param_spec_int("parallax-x", "Horizontal parallax", "Horizontal shift between the eyes",
                       G_MININT, G_MAXINT, 0, kReadWritePlaying));
  g_object_class_install_property(
      object_class, kPropertyParallaxY,
      g_param_spec_int("parallax-y", "Vertical parallax", "Vertical shift between the eyes",
                       G_MININT, G_MAXINT, 0, kReadWritePlaying));
  g_object_class_install_property(
      object_class, kPropertyDefaultStepMs,
      g_param_spec_int("default-step-ms", "Default step",
                       "Milliseconds between output frames when the inputs have no frame rate", 1,
                       kLongestStepMs, kDefaultStepMs, kReadWritePlaying));
  g_object_class_install_property(
      object_class, kPropertyInputCount,
      g_param_spec_int("input-count", "Input count", "Number of inputs", kEyeCount, kEyeCount,
                       kEyeCount,
                       static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      object_class, kPropertyMasterInput,
      g_param_spec_int("master-input", "Master input", "Index of the master input", 0,
                       kEyeCount - 1, 0, kReadWrite));
  g_object_class_install_property(
      object_class, kPropertyFixedRate,
      g_param_spec_boolean("fixed-rate", "Fixed rate", "Output frames on a fixed time grid", TRUE,
                           kReadWrite));
  g_object_class_install_property(
      object_class, kPropertyFrameDuration,
      g_param_spec_int("frame-duration", "Frame duration",
                       "Milliseconds between output frames; 0 or less follows the inputs", G_MININT,
                       kLongestStepMs, 0, kReadWritePlaying));
}

}  // namespace
}  // namespace tavora

static void tavora_stereo_mux_class_init(TavoraStereoMuxClass* klass) {
  using namespace tavora;
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  GstAggregatorClass* agg_class = GST_AGGREGATOR_CLASS(klass);
  GstVideoAggregatorClass* vagg_class = GST_VIDEO_AGGREGATOR_CLASS(klass);

  object_class->set_property = SetProperty;
  object_class->get_property = GetProperty;
  object_class->finalize = Finalize;
  InstallProperties(object_class);

  gst_element_class_add_static_pad_template_with_gtype(element_class, &src_template,
                                                       GST_TYPE_AGGREGATOR_PAD);
  // The plain pad: both eyes arrive in the output's own format, nothing is converted.
  gst_element_class_add_static_pad_template_with_gtype(element_class, &sink_template,
                                                       GST_TYPE_VIDEO_AGGREGATOR_PAD);
  gst_element_class_set_static_metadata(
      element_class, "Stereo multiplexer", "Filter/Editor/Video/Compositor",
      "Joins a left and a right eye's video side by side", "Tavora");
  element_class->request_new_pad = RequestNewPad;
  element_class->release_pad = ReleasePad;

  agg_class->sink_query = SinkQuery;
  agg_class->sink_event = SinkEvent;
  agg_class->fixate_src_caps = FixateSrcCaps;

  vagg_class->update_caps = UpdateCaps;
  vagg_class->aggregate_frames = AggregateFrames;
}

static void tavora_stereo_mux_init(TavoraStereoMux* mux) {
  // GObject runs no constructors: the state is made here and deleted in finalize.
  mux->state = new tavora::MuxState();
}

namespace tavora {

bool RegisterStereoMultiplexer() {
  static const bool registered = [] {
    GST_DEBUG_CATEGORY_INIT(tavora_stereo_mux_debug, kStereoMultiplexerFactory, 0,
                            "stereo multiplexer");
    return gst_element_register(nullptr, kStereoMultiplexerFactory, GST_RANK_NONE,
                                tavora_stereo_mux_get_type()) == TRUE;
  }();
  return registered;
}

namespace {

bool AddGhost(GstElement* bin, GstPad* target, const char* name) {
  if (target == nullptr) return false;
  GstPad* ghost = gst_ghost_pad_new(name, target);
  gst_object_unref(target);
  return ghost != nullptr && gst_element_add_pad(bin, ghost);
}

}  // namespace

GstElement* MakeStereoMultiplexer(const MultiplexerOptions& options) {
  if (!RegisterStereoMultiplexer()) return nullptr;
  GstElement* mux = gst_element_factory_make(kStereoMultiplexerFactory, kInnerElementName);
  if (mux == nullptr) return nullptr;
  g_object_set(mux, "rgb-only", options.rgb_only, "parallax-x", options.parallax_x, "parallax-y",
               options.parallax_y, "default-step-ms",
               std::clamp(options.default_step_ms, 1, kLongestStepMs), nullptr);
  GstElement* bin = gst_bin_new(nullptr);
  gst_bin_add(GST_BIN(bin), mux);
  const bool made = AddGhost(bin, gst_element_request_pad_simple(mux, "sink_0"), "Input0") &&
                    AddGhost(bin, gst_element_request_pad_simple(mux, "sink_1"), "Input1") &&
                    AddGhost(bin, gst_element_get_static_pad(mux, "src"), "Output");
  if (!made) {
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  return bin;
}

void SetStereoMultiplexerParallax(GstElement* multiplexer, int parallax_x, int parallax_y) {
  if (multiplexer == nullptr || !GST_IS_BIN(multiplexer)) return;
  GstElement* mux = gst_bin_get_by_name(GST_BIN(multiplexer), kInnerElementName);
  if (mux == nullptr) return;
  g_object_set(mux, "parallax-x", parallax_x, "parallax-y", parallax_y, nullptr);
  gst_object_unref(mux);
}

}  // namespace tavora
