#include "movie/gst/grab_sink.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <utility>

namespace tavora {

namespace {

// The formats the composition reads: YUY2 first, the cheaper one to decode into.
constexpr const char* kAnyCaps = "video/x-raw,format=(string){YUY2,BGR}";
constexpr const char* kRgbCaps = "video/x-raw,format=(string)BGR";

bool VideoInfoOf(GstSample* sample, GstVideoInfo& info) {
  GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
  return caps && gst_video_info_from_caps(&info, caps);
}

}  // namespace

bool MapGrabbedFrame(GstSample* sample, GstMapInfo& map, GrabbedFrame& frame) {
  GstVideoInfo info;
  if (!VideoInfoOf(sample, info)) return false;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
  frame.bytes = map.data;
  frame.size = map.size;
  frame.width = GST_VIDEO_INFO_WIDTH(&info);
  frame.height = GST_VIDEO_INFO_HEIGHT(&info);
  frame.stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  frame.format = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_YUY2 ? GrabFormat::kYuy2
                                                                       : GrabFormat::kRgb24;
  frame.top_down = true;
  return true;
}

GrabSink::GrabSink(bool rgb_only, bool sync, Handler handler) : handler_(std::move(handler)) {
  bin_ = gst_bin_new("Renderer");
  gst_object_ref_sink(bin_);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  appsink_ = gst_element_factory_make("appsink", nullptr);
  if (!convert || !appsink_) {
    if (convert) gst_object_unref(convert);
    appsink_ = nullptr;
    return;
  }
  GstCaps* caps = gst_caps_from_string(rgb_only ? kRgbCaps : kAnyCaps);
  g_object_set(appsink_, "caps", caps, "sync", gboolean(sync), "max-buffers", 2u,
               "enable-last-sample", FALSE, "qos", gboolean(sync), nullptr);
  gst_caps_unref(caps);
  gst_bin_add_many(GST_BIN(bin_), convert, appsink_, nullptr);
  gst_element_link(convert, appsink_);
  GstPad* pad = gst_element_get_static_pad(convert, "sink");
  gst_element_add_pad(bin_, gst_ghost_pad_new("sink", pad));
  gst_object_unref(pad);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &GrabSink::OnSample;
  callbacks.new_preroll = &GrabSink::OnPreroll;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &callbacks, this, nullptr);
}

GrabSink::~GrabSink() {
  if (appsink_) {
    GstAppSinkCallbacks none{};
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &none, nullptr, nullptr);
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (held_) gst_sample_unref(held_);
  held_ = nullptr;
  if (bin_) gst_object_unref(bin_);
}

GstFlowReturn GrabSink::OnSample(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  static_cast<GrabSink*>(self)->Take(sample);
  return GST_FLOW_OK;
}

GstFlowReturn GrabSink::OnPreroll(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_preroll(sink);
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
    gst_sample_ref(sample);
    ++frames_;
  }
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
  return ns ? uint32_t(uint64_t(*ns / 100)) : 0;
}

std::optional<int64_t> GrabSink::frame_duration_ns() const {
  if (!appsink_) return std::nullopt;
  GstPad* pad = gst_element_get_static_pad(appsink_, "sink");
  GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
  if (pad) gst_object_unref(pad);
  GstVideoInfo info;
  const bool known = caps && gst_video_info_from_caps(&info, caps);
  if (caps) gst_caps_unref(caps);
  if (!known || info.fps_n <= 0 || info.fps_d <= 0) return std::nullopt;
  return int64_t(gst_util_uint64_scale(GST_SECOND, guint64(info.fps_d), guint64(info.fps_n)));
}

std::optional<int64_t> GrabSink::held_stream_time() const {
  std::lock_guard<std::mutex> hold(lock_);
  if (!held_) return std::nullopt;
  GstBuffer* buffer = gst_sample_get_buffer(held_);
  const GstSegment* segment = gst_sample_get_segment(held_);
  if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return std::nullopt;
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
  use(frame);
  gst_buffer_unmap(gst_sample_get_buffer(held_), &map);
  return true;
}

void GrabSink::Redraw() {
  GstSample* sample = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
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
