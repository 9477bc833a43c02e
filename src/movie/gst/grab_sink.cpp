/*
 * Builds a GStreamer bin that orients, scales and converts decoded video into one of three fixed
 * formats with square pixels, and hands each frame to a handler as a GrabbedFrame. A pad probe in
 * front of the appsink runs FramePick: while a seek picks, frames at or before the target are held
 * back and only the last of them goes on, and the first frame's stream time is recorded. The
 * appsink's sample and preroll callbacks keep the latest sample under lock_, so it can be redrawn,
 * copied or timed later. pick_lock_ guards the picking state on its own.
 */
#include "movie/gst/grab_sink.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace tavora {

namespace {

// Pixels are square: the display shape is made here.
GstCaps* SquareCaps(Intake intake) {
  // The caller owns the returned caps and unrefs them.
  return gst_caps_from_string(
      (std::string(IntakeCaps(intake)) + ",pixel-aspect-ratio=(fraction)1/1").c_str());
}

bool CurrentVideoInfo(GstPad* pad, GstVideoInfo& info) {
  // gst_pad_get_current_caps returns a reference, released here. A pad with no negotiated caps
  // gives false.
  GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
  const bool known = caps && gst_video_info_from_caps(&info, caps);
  if (caps) gst_caps_unref(caps);
  return known;
}

bool VideoInfoOf(GstSample* sample, GstVideoInfo& info) {
  // gst_sample_get_caps adds no reference, so nothing is released here.
  GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
  return caps && gst_video_info_from_caps(&info, caps);
}

}  // namespace

// On true the buffer stays mapped and frame.bytes points into it. The caller unmaps it with the
// same map once done, as Hand and WithHeldFrame do.
bool MapGrabbedFrame(GstSample* sample, GstMapInfo& map, GrabbedFrame& frame) {
  GstVideoInfo info;
  if (!VideoInfoOf(sample, info)) return false;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
  frame.bytes = map.data;
  frame.size = map.size;
  frame.width = GST_VIDEO_INFO_WIDTH(&info);
  frame.height = GST_VIDEO_INFO_HEIGHT(&info);
  // Only plane 0's stride is read: YUY2 and BGR are both single-plane packed formats.
  frame.stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  // Any format other than YUY2 is read as packed 24-bit; the appsink's caps allow only YUY2 or
  // BGR.
  frame.format = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_YUY2 ? GrabFormat::kYuy2
                                                                       : GrabFormat::kRgb24;
  frame.top_down = true;
  // Any matrix other than BT.709 is read as BT.601.
  frame.matrix = info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ? YuvMatrix::kBt709
                                                                         : YuvMatrix::kBt601;
  return true;
}

std::optional<int64_t> StreamTimeOf(GstPad* pad, GstBuffer* buffer) {
  if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) return std::nullopt;
  // The segment comes from the sticky event on the probed pad, against which this buffer is timed.
  // The event is referenced here and released below.
  GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
  if (!event) return std::nullopt;
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event, &segment);
  // Stamps before the segment's start count too (sound a demuxer starts a little early).
  guint64 time = 0;
  // The _full variant returns the sign of the result: 1 for a positive time, -1 for a time before
  // zero, 0 when it cannot be worked out. A stamp 20 ms before a segment starting at stream time 0
  // gives -1 and 20000000.
  const int sign =
      segment && segment->format == GST_FORMAT_TIME
          ? gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &time)
          : 0;
  gst_event_unref(event);
  // Times too large for int64_t give none rather than wrap on the cast.
  if (sign == 0 || time > guint64(INT64_MAX)) return std::nullopt;
  return sign > 0 ? int64_t(time) : -int64_t(time);
}

GrabSink::GrabSink(bool rgb_only, bool sync, Handler handler) : handler_(std::move(handler)) {
  bin_ = gst_bin_new("Renderer");
  // The floating bin is sunk, so this object owns a reference, released in the destructor.
  gst_object_ref_sink(bin_);
  // Turned and scaled in the decoder's own format (the first converter only steps in for a format
  // the turn does not take), then converted for the composition.
  GstElement* chain[] = {gst_element_factory_make("videoconvert", nullptr),
                         gst_element_factory_make("videoflip", nullptr),
                         gst_element_factory_make("videoscale", nullptr),
                         gst_element_factory_make("videoconvert", nullptr),
                         gst_element_factory_make("appsink", nullptr)};
  // If any element could not be made, the ones that were made are freed and appsink_ stays null.
  // The destructor, TakeOnly and frame_duration_ns check for that.
  for (GstElement*& e : chain) {
    if (e) continue;
    for (GstElement* other : chain)
      if (other) gst_object_unref(gst_object_ref_sink(other));
    return;
  }
  GstElement* turn = chain[1];
  appsink_ = chain[4];
  // "auto" follows the stream's image-orientation tag (phones write a rotation).
  gst_util_set_object_arg(G_OBJECT(turn), "video-direction", "auto");
  // Until the stream's own intake is known (see TakeOnly).
  GstCaps* caps = SquareCaps(rgb_only ? Intake::kBgr : Intake::kYuy2Bt601);
  // max-buffers 2 bounds the appsink's queue. qos is on exactly when sync is. The appsink keeps no
  // last sample of its own, since held_ serves that.
  g_object_set(appsink_, "caps", caps, "sync", gboolean(sync), "max-buffers", 2u,
               "enable-last-sample", FALSE, "qos", gboolean(sync), nullptr);
  gst_caps_unref(caps);
  // The bin takes over each floating element.
  for (GstElement* e : chain) gst_bin_add(GST_BIN(bin_), e);
  for (size_t i = 1; i < std::size(chain); ++i) gst_element_link(chain[i - 1], chain[i]);
  GstPad* pad = gst_element_get_static_pad(chain[0], "sink");
  // The bin's "sink" ghost pad leads to the first converter, so upstream links to the bin as one
  // element.
  gst_element_add_pad(bin_, gst_ghost_pad_new("sink", pad));
  gst_object_unref(pad);
  GstPad* last = gst_element_get_static_pad(chain[3], "src");
  // The probe sits on the last converter's output, in front of the appsink, so a held-back frame
  // never reaches the appsink until it is sent on.
  gst_pad_add_probe(
      last,
      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
      &GrabSink::OnPick, this, nullptr);
  gst_object_unref(last);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &GrabSink::OnSample;
  callbacks.new_preroll = &GrabSink::OnPreroll;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &callbacks, this, nullptr);
}

GrabSink::~GrabSink() {
  if (appsink_) {
    GstAppSinkCallbacks none{};
    // Callbacks are cleared first so the appsink stops calling into this object before its members
    // are released.
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &none, nullptr, nullptr);
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (held_) gst_sample_unref(held_);
  held_ = nullptr;
  if (held_back_) gst_buffer_unref(held_back_);
  held_back_ = nullptr;
  if (bin_) gst_object_unref(bin_);
}

namespace {
// Set while this thread sends a held frame on through the pad whose probe held it back.
thread_local bool t_sending_held = false;
}  // namespace

GstPadProbeReturn GrabSink::OnPick(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
  return static_cast<GrabSink*>(self)->Pick(pad, info);
}

void GrabSink::SendHeld(GstPad* pad) {
  GstBuffer* held = nullptr;
  {
    std::lock_guard<std::mutex> hold(pick_lock_);
    // The buffer is taken out under the lock but pushed outside it, so pick_lock_ is not held
    // while downstream handles the frame.
    std::swap(held, held_back_);
  }
  if (!held) return;
  // The flag makes Pick pass this buffer straight through instead of judging it again. The push
  // hands on the reference held_back_ owned.
  t_sending_held = true;
  gst_pad_push(pad, held);
  t_sending_held = false;
}

GstPadProbeReturn GrabSink::Pick(GstPad* pad, GstPadProbeInfo* info) {
  if (t_sending_held) return GST_PAD_PROBE_OK;
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
    {
      // Playing on: a frame's time is looked up only while a seek picks (or for the first one).
      std::lock_guard<std::mutex> hold(pick_lock_);
      // Once the first frame has a time and no seek picks, buffers pass with no segment lookup.
      if (!pick_.picking() && first_frame_time_) return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const std::optional<int64_t> start = StreamTimeOf(pad, buffer);
    FramePick::Action action = FramePick::Action::kPass;
    {
      std::lock_guard<std::mutex> hold(pick_lock_);
      // The first frame's time is recorded whether or not a seek is picking.
      if (start && !first_frame_time_) first_frame_time_ = start;
      if (!start) return GST_PAD_PROBE_OK;
      action = pick_.OnFrame(*start);
      if (action == FramePick::Action::kHold) {
        // Only one buffer is held: a newer one at or before the target replaces it and releases
        // the older reference. The probed buffer gets its own reference, because DROP releases the
        // probe's.
        if (held_back_) gst_buffer_unref(held_back_);
        held_back_ = gst_buffer_ref(buffer);
        return GST_PAD_PROBE_DROP;
      }
    }
    // The held frame is pushed from inside this buffer's probe, before OK lets the current buffer
    // on, so the two go downstream in time order.
    if (action == FramePick::Action::kSendHeldThenPass) SendHeld(pad);
    return GST_PAD_PROBE_OK;
  }
  if (!(GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_BOTH)) return GST_PAD_PROBE_OK;
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_STOP: {
      std::lock_guard<std::mutex> hold(pick_lock_);
      // A flush-stop carries the seek's sequence number, which decides whether picking starts
      // afresh for the armed seek. The held buffer belongs to the old position and is released.
      pick_.Flushed(gst_event_get_seqnum(event));
      if (held_back_) gst_buffer_unref(held_back_);
      held_back_ = nullptr;
      break;
    }
    case GST_EVENT_EOS:
    // At the end of the stream or of a segment, the held frame is the last one at or before the
    // target, and it goes on before the event.
    case GST_EVENT_SEGMENT_DONE: {
      bool send = false;
      {
        std::lock_guard<std::mutex> hold(pick_lock_);
        send = pick_.OnEnd();
      }
      if (send) SendHeld(pad);
      break;
    }
    default:
      break;
  }
  return GST_PAD_PROBE_OK;
}

Intake IntakeOf(GstPad* pad) {
  GstVideoInfo info;
  // Non-YUV, full-range YUV and unknown caps all take BGR. Only limited-range YUV with a BT.601 or
  // BT.709 matrix stays YUY2 in that matrix.
  if (!CurrentVideoInfo(pad, info) || !GST_VIDEO_INFO_IS_YUV(&info) ||
      info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255)
    return Intake::kBgr;
  if (info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT601) return Intake::kYuy2Bt601;
  if (info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709) return Intake::kYuy2Bt709;
  return Intake::kBgr;
}

const char* IntakeCaps(Intake intake) {
  switch (intake) {
    case Intake::kYuy2Bt601:
      return "video/x-raw,format=(string)YUY2,colorimetry=(string)bt601";
    case Intake::kYuy2Bt709:
      return "video/x-raw,format=(string)YUY2,colorimetry=(string)bt709";
    case Intake::kBgr:
      break;
  }
  return "video/x-raw,format=(string)BGR,colorimetry=(string)sRGB";
}

void GrabSink::TakeOnly(Intake intake) {
  if (!appsink_) return;
  GstCaps* caps = SquareCaps(intake);
  // The appsink is narrowed to the chosen intake's format and matrix, with square pixels.
  g_object_set(appsink_, "caps", caps, nullptr);
  gst_caps_unref(caps);
}

void GrabSink::ArmPick(int64_t target, uint32_t seek) {
  std::lock_guard<std::mutex> hold(pick_lock_);
  pick_.Arm(target, seek);
}

std::optional<int64_t> GrabSink::first_after_seek() const {
  std::lock_guard<std::mutex> hold(pick_lock_);
  return pick_.first_after_seek();
}

std::optional<int64_t> GrabSink::picked() const {
  std::lock_guard<std::mutex> hold(pick_lock_);
  return pick_.picked();
}

std::optional<int64_t> GrabSink::first_frame_time() const {
  std::lock_guard<std::mutex> hold(pick_lock_);
  return first_frame_time_;
}

GstFlowReturn GrabSink::OnSample(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  // A null pull is reported to the appsink as the end of the stream.
  if (!sample) return GST_FLOW_EOS;
  static_cast<GrabSink*>(self)->Take(sample);
  return GST_FLOW_OK;
}

GstFlowReturn GrabSink::OnPreroll(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_preroll(sink);
  // A missing preroll sample does not stop the flow.
  if (!sample) return GST_FLOW_OK;
  static_cast<GrabSink*>(self)->Take(sample);
  return GST_FLOW_OK;
}

// The new frame is held (the previous one let go) before it is drawn, so a copy taken meanwhile
// sees a whole frame.
void GrabSink::Take(GstSample* sample) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (held_) gst_sample_unref(held_);
    held_ = sample;
    // held_ takes its own reference, so the pull's reference can be released after the handler has
    // run.
    gst_sample_ref(sample);
    // Counts every sample taken, prerolled ones included.
    ++frames_;
  }
  // The handler runs outside lock_, so it may call WithHeldFrame or held_stream_time without
  // blocking on it.
  Hand(sample);
  gst_sample_unref(sample);
}

void GrabSink::Hand(GstSample* sample) {
  GstMapInfo map;
  GrabbedFrame frame;
  if (MapGrabbedFrame(sample, map, frame)) {
    if (handler_) handler_(frame);
    gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
  }
}

uint32_t GrabSink::frame_time() const {
  const std::optional<int64_t> ns = frame_duration_ns();
  // Example: 30000/1001 fps gives 33366666 ns per frame, or 333666 in 100-ns units.
  return ns ? uint32_t(uint64_t(*ns / 100)) : 0;
}

std::optional<int64_t> GrabSink::frame_duration_ns() const {
  if (!appsink_) return std::nullopt;
  GstPad* pad = gst_element_get_static_pad(appsink_, "sink");
  GstVideoInfo info;
  const bool known = CurrentVideoInfo(pad, info);
  if (pad) gst_object_unref(pad);
  // A zero or unknown rate, as variable-rate streams report with 0/1, gives none.
  if (!known || info.fps_n <= 0 || info.fps_d <= 0) return std::nullopt;
  return int64_t(gst_util_uint64_scale(GST_SECOND, guint64(info.fps_d), guint64(info.fps_n)));
}

std::optional<int64_t> GrabSink::held_stream_time() const {
  std::lock_guard<std::mutex> hold(lock_);
  if (!held_) return std::nullopt;
  GstBuffer* buffer = gst_sample_get_buffer(held_);
  const GstSegment* segment = gst_sample_get_segment(held_);
  if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return std::nullopt;
  // Unlike StreamTimeOf, this uses the segment stored with the sample and gives none for times
  // before the segment's stream time.
  const guint64 time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  if (time == GST_CLOCK_TIME_NONE) return std::nullopt;
  return int64_t(time);
}

bool GrabSink::WithHeldFrame(const std::function<void(const GrabbedFrame& frame)>& use) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (!held_) return false;
  GstMapInfo map;
  GrabbedFrame frame;
  if (!MapGrabbedFrame(held_, map, frame)) return false;
  // The callback runs under lock_ while the buffer is mapped. It must not call this object's other
  // lock_ methods, and a new sample waits until it returns.
  use(frame);
  gst_buffer_unmap(gst_sample_get_buffer(held_), &map);
  return true;
}

void GrabSink::Redraw() {
  GstSample* sample = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // An extra reference keeps the sample alive if Take replaces held_ while it is handed on
    // outside the lock.
    if (held_) sample = gst_sample_ref(held_);
  }
  if (!sample) return;
  Hand(sample);
  gst_sample_unref(sample);
}

uint64_t GrabSink::frames() const {
  std::lock_guard<std::mutex> hold(lock_);
  return frames_;
}

}  // namespace tavora
