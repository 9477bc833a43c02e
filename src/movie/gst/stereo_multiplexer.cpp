// The stereo multiplexer element: pairs the two eyes' frames by time, joins each pair side by side,
// and ends once both eyes have ended.
#include "movie/gst/stereo_multiplexer.h"

#include <algorithm>
#include <cstdio>

#include "movie/gst/stereo_multiplexer_element.h"
#include "movie/side_by_side_join.h"

// Registered in RegisterStereoMultiplexer; the GST_CAT_DEFAULT define below sends this file's
// GST_DEBUG-style logging to this category.
GST_DEBUG_CATEGORY(tavora_stereo_mux_debug);
#define GST_CAT_DEFAULT tavora_stereo_mux_debug

namespace tavora {
namespace {

// The name of the element inside the bin that MakeStereoMultiplexer builds.
// SetStereoMultiplexerParallax looks the element up by this name, so the two must agree.
constexpr char kInnerElementName[] = "multiplexer";

// Property ids for g_object_class_install_property and the set/get switches. kPropertyNone holds
// 0, which GObject does not accept as a property id.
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

}  // namespace
}  // namespace tavora

struct TavoraStereoMuxClass {
  GstVideoAggregatorClass parent_class;
};

// Defines tavora_stereo_mux_get_type and tavora_stereo_mux_parent_class. The latter is the video
// aggregator's class, which every override here chains up to.
G_DEFINE_TYPE(TavoraStereoMux, tavora_stereo_mux, GST_TYPE_VIDEO_AGGREGATOR)

namespace tavora {

// Lets code outside this file reach the video aggregator's class, so its overrides (the query,
// event, stop and caps handlers set in class_init) can chain up.
GstAggregatorClass* MuxParentClass() {
  return GST_AGGREGATOR_CLASS(tavora_stereo_mux_parent_class);
}

namespace {

// One eye's rows for the join. present stays false when the eye has no pad or its frame does not
// fit the output; the join then gets an empty plane.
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
  // RGB24 starts at the last row and walks upward with a negative stride. For example, height 480
  // and stride 1920 give first_row = data + 479*1920 and stride -1920.
  return {data + (GST_VIDEO_FRAME_HEIGHT(&frame) - 1) * stride, -stride};
}

// The output uses the same row order as the inputs, so each eye's rows and the parallax offsets
// land the same way in the joined frame.
JoinTarget TargetOf(GstVideoFrame& frame, JoinFormat format) {
  const JoinPlane rows = PlaneOf(frame, format);
  // The frame is mapped for writing.
  return {const_cast<uint8_t*>(rows.first_row), rows.stride};
}

// A frame is used only if it has the output's format, half the output's width and the same height.
// For example, a 1280x720 output takes only 640x720 frames.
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

// Called by the video aggregator for each output buffer. It maps the buffer, picks YUY2 or RGB24
// from the output format, snapshots the eyes and parallax, joins them side by side, then unmaps.
GstFlowReturn AggregateFrames(GstVideoAggregator* vagg, GstBuffer* outbuf) {
  TavoraStereoMux* mux = AsMux(vagg);
  GstVideoFrame out;
  if (!gst_video_frame_map(&out, &vagg->info, outbuf, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  const JoinFormat format = GST_VIDEO_FRAME_FORMAT(&out) == GST_VIDEO_FORMAT_YUY2
                                ? JoinFormat::kYuy2
                                : JoinFormat::kRgb24;

  GstVideoAggregatorPad* pads[kEyeCount] = {};
  // The pads are referenced under the object lock, so a ReleasePad running meanwhile cannot free a
  // pad while its frame is read. The parallax is read in the same locked section, so one frame
  // never mixes two settings.
  GST_OBJECT_LOCK(mux);
  for (int eye = 0; eye < kEyeCount; ++eye)
    if (mux->state->eyes[eye] != nullptr)
      pads[eye] = GST_VIDEO_AGGREGATOR_PAD(gst_object_ref(mux->state->eyes[eye]));
  const int parallax_x = mux->state->parallax_x;
  const int parallax_y = mux->state->parallax_y;
  GST_OBJECT_UNLOCK(mux);

  const EyeFrame left = EyeFrameOf(pads[kLeftEye], vagg->info, format);
  const EyeFrame right = EyeFrameOf(pads[kRightEye], vagg->info, format);
  // Each eye fills half the output's width.
  const int width = GST_VIDEO_FRAME_WIDTH(&out) / 2;
  const int height = GST_VIDEO_FRAME_HEIGHT(&out);
  const JoinTarget target = TargetOf(out, format);
  // Pooled buffers hold an earlier frame: whatever the join leaves uncovered is made black.
  if (parallax_x != 0 || parallax_y != 0 || !left.present || !right.present)
    FillJoinBlack(format, 2 * width, height, target);
  // A missing eye is passed as an empty plane; its half was made black just above.
  JoinSideBySide(format, width, height, left.present ? left.plane : JoinPlane{},
                 right.present ? right.plane : JoinPlane{}, target, parallax_x, parallax_y);

  gst_video_frame_unmap(&out);
  for (GstVideoAggregatorPad* pad : pads)
    if (pad != nullptr) gst_object_unref(pad);
  // A frame with one or both eyes missing is still produced, with black in their place, rather
  // than failing the stream.
  return GST_FLOW_OK;
}

// Whether an eye has ended and its last frame has been shown for the whole of its time.
bool EyeFinished(GstAggregatorPad* pad, GstClockTime output_running_time) {
  // An eye still delivering frames is never finished.
  if (!gst_aggregator_pad_is_eos(pad)) return false;
  // Borrowed: the pad keeps its current buffer while the aggregation thread runs here.
  GstBuffer* last = gst_video_aggregator_pad_get_current_buffer(GST_VIDEO_AGGREGATOR_PAD(pad));
  // An ended pad with no current buffer has nothing left to repeat.
  if (last == nullptr) return true;
  // A last frame that does not say how long it lasts has had its turn once shown.
  if (!GST_BUFFER_PTS_IS_VALID(last) || !GST_BUFFER_DURATION_IS_VALID(last)) return true;
  // Without a known output position there is no telling whether the last frame's time has passed,
  // so the eye counts as still running.
  if (!GST_CLOCK_TIME_IS_VALID(output_running_time)) return false;
  GST_OBJECT_LOCK(pad);
  // The end of the last frame in running time, read under the pad's lock because the segment is
  // shared. For example, PTS 10 s and duration 40 ms give 10.04 s, mapped through the pad's
  // segment.
  const GstClockTime end = gst_segment_to_running_time(
      &pad->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(last) + GST_BUFFER_DURATION(last));
  GST_OBJECT_UNLOCK(pad);
  // An end outside the segment, for which no running time exists, counts as already passed.
  return !GST_CLOCK_TIME_IS_VALID(end) || output_running_time >= end;
}

// The copy function for g_list_copy_deep. Each pad in the copy holds its own reference, so the
// list stays valid after the aggregator's lock is released.
gpointer RefPad(gconstpointer pad, gpointer) {
  return gst_object_ref(const_cast<gpointer>(pad));
}

// An eye that ended repeats its last frame; the output ends once both have ended and their last
// frames have run their time.
GstFlowReturn Aggregate(GstAggregator* agg, gboolean timeout) {
  GstAggregatorPad* src = GST_AGGREGATOR_PAD(agg->srcpad);
  GST_OBJECT_LOCK(src);
  // The output's position in running time, read under the source pad's lock so the segment is not
  // read while it changes.
  const GstClockTime position = src->segment.position;
  const GstClockTime output_running_time =
      GST_CLOCK_TIME_IS_VALID(position)
          ? gst_segment_to_running_time(&src->segment, GST_FORMAT_TIME, position)
          : GST_CLOCK_TIME_NONE;
  GST_OBJECT_UNLOCK(src);

  GST_OBJECT_LOCK(agg);
  GList* pads = g_list_copy_deep(GST_ELEMENT(agg)->sinkpads, RefPad, nullptr);
  GST_OBJECT_UNLOCK(agg);
  // No sink pads means not finished, so a multiplexer without inputs does not end at once.
  bool all_finished = pads != nullptr;
  // The loop stops at the first eye that is not finished.
  for (GList* l = pads; l != nullptr && all_finished; l = l->next)
    all_finished = EyeFinished(GST_AGGREGATOR_PAD(l->data), output_running_time);
  g_list_free_full(pads, gst_object_unref);
  if (all_finished) return GST_FLOW_EOS;
  // While any eye runs, the video aggregator's own aggregate is used, which prepares the frames
  // and calls AggregateFrames.
  return GST_AGGREGATOR_CLASS(tavora_stereo_mux_parent_class)->aggregate(agg, timeout);
}

// Maps a pad name to a slot. "sink_1" gives 1. "sink_1x" gives -1 because sscanf fills two fields.
// "sink_2" gives -1 because it is out of range. The template "sink_%u" gives -1 because no number
// is read.
int SlotFromName(const gchar* name) {
  unsigned slot = 0;
  char tail = 0;
  if (name != nullptr && std::sscanf(name, "sink_%u%c", &slot, &tail) == 1 && slot < kEyeCount)
    return static_cast<int>(slot);
  return -1;
}

// A request naming a slot takes that slot if it is free. A null or template name takes the first
// free slot. A taken slot, or no free slot, returns null.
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

  // The pad is always named sink_N after its slot, so a template request becomes, for example,
  // "sink_1".
  gchar* pad_name = g_strdup_printf("sink_%d", slot);
  GstPad* pad = GST_ELEMENT_CLASS(tavora_stereo_mux_parent_class)
                    ->request_new_pad(element, templ, pad_name, caps);
  g_free(pad_name);
  if (pad == nullptr) return nullptr;
  // An eye that ended keeps showing its last frame until the other ends too.
  g_object_set(pad, "repeat-after-eos", TRUE, nullptr);
  GST_OBJECT_LOCK(mux);
  // The slot is recorded only once the parent has made the pad, and its has_agreed flag starts
  // false, as ReleasePad also leaves it.
  mux->state->eyes[slot] = pad;
  mux->state->has_agreed[slot] = false;
  GST_OBJECT_UNLOCK(mux);
  return pad;
}

void ReleasePad(GstElement* element, GstPad* pad) {
  TavoraStereoMux* mux = AsMux(element);
  GST_OBJECT_LOCK(mux);
  // The slot is cleared before chaining up, so it can be requested again. A pad found in no slot
  // is only passed on to the parent.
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
  // Only default-step-ms and frame-duration set rate_changed. The reconfigure below runs after the
  // lock is released.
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

// Every value is read under the object lock, as SetProperty writes it. input-count always reports
// kEyeCount.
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

// Deletes the state made in tavora_stereo_mux_init before the parent class finalizes the object.
void Finalize(GObject* object) {
  TavoraStereoMux* mux = AsMux(object);
  delete mux->state;
  mux->state = nullptr;
  G_OBJECT_CLASS(tavora_stereo_mux_parent_class)->finalize(object);
}

constexpr GParamFlags kReadWrite =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
// Properties with this flag may change while the pipeline plays: the parallax and the two step
// properties.
constexpr GParamFlags kReadWritePlaying =
    static_cast<GParamFlags>(kReadWrite | GST_PARAM_MUTABLE_PLAYING);

// Ranges: parallax takes any int; default-step-ms runs from 1 to kLongestStepMs; frame-duration of
// 0 or less follows the inputs; master-input runs from 0 to kEyeCount - 1.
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
  // Read-only, and fixed at kEyeCount by its range.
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

// Wires the overrides at each level: GObject properties and finalize, element pad requests,
// aggregator queries, events, stop, caps fixation and aggregate, and the video aggregator's caps
// update and frame join.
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

  AddMuxPadTemplates(element_class);
  gst_element_class_set_static_metadata(
      element_class, "Stereo multiplexer", "Filter/Editor/Video/Compositor",
      "Joins a left and a right eye's video side by side", "Tavora");
  element_class->request_new_pad = RequestNewPad;
  element_class->release_pad = ReleasePad;

  agg_class->sink_query = MuxSinkQuery;
  agg_class->sink_event_pre_queue = MuxSinkEventPreQueue;
  agg_class->stop = MuxStop;
  agg_class->fixate_src_caps = MuxFixateSrcCaps;
  // The end-of-stream rule sits here; the pixel work sits in aggregate_frames.
  agg_class->aggregate = Aggregate;

  vagg_class->update_caps = MuxUpdateCaps;
  vagg_class->aggregate_frames = AggregateFrames;
}

static void tavora_stereo_mux_init(TavoraStereoMux* mux) {
  // GObject runs no constructors: the state is made here and deleted in finalize.
  mux->state = new tavora::MuxState();
}

namespace tavora {

bool RegisterStereoMultiplexer() {
  // A function-local static runs the registration once, even with concurrent first callers. A
  // failure is cached the same way and returned on later calls.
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
  // The caller's reference to target is always dropped here, whether or not the ghost pad was
  // made. A null target returns false.
  gst_object_unref(target);
  return ghost != nullptr && gst_element_add_pad(bin, ghost);
}

}  // namespace

// Builds a bin around one multiplexer with ghost pads Input0, Input1 and Output. The default step
// is clamped into the property's range, so, for example, 0 becomes 1.
GstElement* MakeStereoMultiplexer(const MultiplexerOptions& options) {
  if (!RegisterStereoMultiplexer()) return nullptr;
  GstElement* mux = gst_element_factory_make(kStereoMultiplexerFactory, kInnerElementName);
  if (mux == nullptr) return nullptr;
  g_object_set(mux, "rgb-only", options.rgb_only, "parallax-x", options.parallax_x, "parallax-y",
               options.parallax_y, "default-step-ms",
               std::clamp(options.default_step_ms, 1, kLongestStepMs), nullptr);
  GstElement* bin = gst_bin_new(nullptr);
  gst_bin_add(GST_BIN(bin), mux);
  // The sink pads are requested by explicit name, so Input0 is slot 0 and Input1 is slot 1. The &&
  // chain stops at the first pad that fails.
  const bool made = AddGhost(bin, gst_element_request_pad_simple(mux, "sink_0"), "Input0") &&
                    AddGhost(bin, gst_element_request_pad_simple(mux, "sink_1"), "Input1") &&
                    AddGhost(bin, gst_element_get_static_pad(mux, "src"), "Output");
  if (!made) {
    // ref_sink takes the bin's floating reference, so this unref destroys the bin together with
    // the multiplexer inside it.
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  return bin;
}

// Takes the bin returned by MakeStereoMultiplexer. A null or non-bin element, or a bin without the
// inner element, is ignored. gst_bin_get_by_name returns a reference, which is dropped after
// setting.
void SetStereoMultiplexerParallax(GstElement* multiplexer, int parallax_x, int parallax_y) {
  if (multiplexer == nullptr || !GST_IS_BIN(multiplexer)) return;
  GstElement* mux = gst_bin_get_by_name(GST_BIN(multiplexer), kInnerElementName);
  if (mux == nullptr) return;
  g_object_set(mux, "parallax-x", parallax_x, "parallax-y", parallax_y, nullptr);
  gst_object_unref(mux);
}

}  // namespace tavora
