#include "movie/gst/movie_pipeline.h"

#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>

#include <algorithm>
#include <mutex>
#include <string_view>

#include "movie/gst/stereo_multiplexer.h"

namespace tavora {

namespace {

// The eye a decoder's video goes to.
enum class Feed { kSink, kLeft, kRight, kBothInOrder };

bool CapsNameStarts(GstPad* pad, std::string_view prefix) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  bool match = false;
  if (caps && gst_caps_get_size(caps) > 0) {
    const std::string_view name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    match = name.substr(0, prefix.size()) == prefix;
  }
  if (caps) gst_caps_unref(caps);
  return match;
}

// Adds the elements to the bin as a chain, started with the pipeline; the first one's sink pad
// (a new reference), none when an element is missing.
GstPad* AddChain(GstBin* bin, std::initializer_list<GstElement*> chain) {
  for (GstElement* e : chain) {
    if (e) continue;
    for (GstElement* other : chain)
      if (other) gst_object_unref(gst_object_ref_sink(other));
    return nullptr;
  }
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    gst_bin_add(bin, e);
    if (previous) gst_element_link(previous, e);
    previous = e;
  }
  for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
  return gst_element_get_static_pad(*chain.begin(), "sink");
}

GstElement* Make(const char* factory) {
  return gst_element_factory_make(factory, nullptr);
}

// A stream nobody shows still has to flow, or the demuxer would stop for it.
void Discard(GstBin* bin, GstPad* pad) {
  GstElement* sink = Make("fakesink");
  if (!sink) return;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  GstPad* in = AddChain(bin, {sink});
  if (in) {
    gst_pad_link(pad, in);
    gst_object_unref(in);
  }
}

void LinkInto(GstPad* pad, GstPad* in) {
  if (!in) return;
  gst_pad_link(pad, in);
  gst_object_unref(in);
}

}  // namespace

struct MoviePipeline::Wiring {
  struct Source {
    Wiring* wiring = nullptr;
    Feed feed = Feed::kSink;
    bool sound = false;
    std::vector<GstPad*> videos;  // two-stream AVI: held until every stream is known
  };
  GstBin* bin = nullptr;
  GrabSink* grab = nullptr;
  Intake eyes_intake = Intake::kBgr;
  GstElement* mux = nullptr;
  PipelineOptions options;
  std::mutex lock;
  bool sink_fed = false;
  bool eye_fed[2] = {false, false};
  bool sound_fed = false;
  GstElement* volume = nullptr;
  Source sources[2];

  ~Wiring() {
    for (Source& s : sources)
      for (GstPad* p : s.videos) gst_object_unref(p);
  }

  // "RGB Mode (Movie)" asks for BGR whatever the stream is.
  Intake IntakeFor(GstPad* pad) const { return options.rgb_only ? Intake::kBgr : IntakeOf(pad); }

  void LinkEye(GstPad* pad, int eye) {
    if (eye_fed[eye]) return Discard(bin, pad);
    eye_fed[eye] = true;
    // Each eye is turned as the stream declares before the join; the joined frame gets square
    // pixels in the grab sink (eyes of different sizes are not scaled to fit each other).
    GstElement* filter = Make("capsfilter");
    if (filter) {
      // The two eyes agree on one format, which the first eye linked decides; the joined frames
      // reach the grab sink in it.
      if (!eye_fed[1 - eye]) {
        eyes_intake = IntakeFor(pad);
        grab->TakeOnly(eyes_intake);
      }
      GstCaps* caps = gst_caps_from_string(IntakeCaps(eyes_intake));
      g_object_set(filter, "caps", caps, nullptr);
      gst_caps_unref(caps);
    }
    GstElement* turn = Make("videoflip");
    if (turn) gst_util_set_object_arg(G_OBJECT(turn), "video-direction", "auto");
    GstPad* in =
        AddChain(bin, {Make("queue"), Make("videoconvert"), turn, Make("videoconvert"), filter});
    if (!in) return;
    gst_element_link_pads(filter, "src", mux, eye == 0 ? "Input0" : "Input1");
    LinkInto(pad, in);
  }

  void LinkSound(GstPad* pad) {
    if (sound_fed || !options.sound) return Discard(bin, pad);
    sound_fed = true;
    GstElement* output =
        Make(options.audio_sink.empty() ? "autoaudiosink" : options.audio_sink.c_str());
    GstElement* level = Make("volume");
    GstPad* in =
        AddChain(bin, {Make("queue"), Make("audioconvert"), Make("audioresample"), level, output});
    if (!in) return Discard(bin, pad);
    volume = level;
    LinkInto(pad, in);
  }

  // The earliest time stamp the demuxers gave any stream, before decoding (a decoder trims sound
  // that starts before its segment, as an MPEG program stream's may): with the first picture's,
  // the movie's start.
  std::optional<int64_t> first_stamp;

  static GstPadProbeReturn FirstStamp(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<Wiring*>(data);
    const std::optional<int64_t> time = StreamTimeOf(pad, GST_PAD_PROBE_INFO_BUFFER(info));
    // Before the stream's zero lies what the container says is not shown (an MP4's edit list
    // cuts the encoder's priming samples off that way).
    if (!time || *time < 0) return GST_PAD_PROBE_OK;
    std::lock_guard<std::mutex> hold(self->lock);
    if (!self->first_stamp || *time < *self->first_stamp) self->first_stamp = time;
    return GST_PAD_PROBE_REMOVE;
  }

  void PadAdded(Source& source, GstPad* pad) {
    std::lock_guard<std::mutex> hold(lock);
    if (CapsNameStarts(pad, "audio/")) {
      if (source.sound) return LinkSound(pad);
      return Discard(bin, pad);
    }
    if (!CapsNameStarts(pad, "video/")) return Discard(bin, pad);
    switch (source.feed) {
      case Feed::kSink:
        if (sink_fed) return Discard(bin, pad);
        sink_fed = true;
        return LinkToSink(pad);
      case Feed::kLeft:
        return LinkEye(pad, 0);
      case Feed::kRight:
        return LinkEye(pad, 1);
      case Feed::kBothInOrder:
        source.videos.push_back(GST_PAD(gst_object_ref(pad)));
        return;
    }
  }

  void LinkToSink(GstPad* pad) {
    grab->TakeOnly(IntakeFor(pad));
    GstElement* queue = Make("queue");
    GstPad* in = AddChain(bin, {queue});
    if (!in) return;
    gst_element_link(queue, grab->element());
    LinkInto(pad, in);
  }

  // The streams of one file are told apart by their ids, which follow the file's stream order:
  // the first video stream is the left eye.
  void NoMorePads(Source& source) {
    std::lock_guard<std::mutex> hold(lock);
    if (source.feed != Feed::kBothInOrder) return;
    auto id = [](GstPad* p) {
      gchar* s = gst_pad_get_stream_id(p);
      std::string text = s ? s : "";
      g_free(s);
      return text;
    };
    std::stable_sort(source.videos.begin(), source.videos.end(),
                     [&](GstPad* a, GstPad* b) { return id(a) < id(b); });
    for (size_t k = 0; k < source.videos.size(); ++k) {
      if (k < 2) {
        LinkEye(source.videos[k], int(k));
      } else {
        Discard(bin, source.videos[k]);
      }
    }
  }
};

namespace {

void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* source = static_cast<MoviePipeline::Wiring::Source*>(data);
  source->wiring->PadAdded(*source, pad);
}

void OnNoMorePads(GstElement*, gpointer data) {
  auto* source = static_cast<MoviePipeline::Wiring::Source*>(data);
  source->wiring->NoMorePads(*source);
}

std::string ErrorText(GstMessage* message, bool* missing) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error ? error->message : "unknown error";
  if (error && missing &&
      (g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) ||
       g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND) ||
       g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND) ||
       g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE)))
    *missing = true;
  if (debug && std::string_view(debug).find("not-negotiated") != std::string_view::npos)
    text += " (not-negotiated)";
  if (error) g_error_free(error);
  g_free(debug);
  return text;
}

// The container's word on colours is dropped ahead of an H.264 or HEVC parser, which then takes
// the stream's own: the MP4 demuxer here reports full-range streams as limited.
GstPadProbeReturn DropContainerColours(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_event_parse_caps(event, &caps);
  if (!caps || gst_caps_get_size(caps) == 0 ||
      !gst_structure_has_field(gst_caps_get_structure(caps, 0), "colorimetry"))
    return GST_PAD_PROBE_OK;
  GstCaps* own = gst_caps_copy(caps);
  gst_structure_remove_field(gst_caps_get_structure(own, 0), "colorimetry");
  GstEvent* replaced = gst_event_new_caps(own);
  gst_caps_unref(own);
  gst_event_unref(event);
  GST_PAD_PROBE_INFO_DATA(info) = replaced;
  return GST_PAD_PROBE_OK;
}

void OnDemuxerPad(GstElement*, GstPad* pad, gpointer wiring) {
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &MoviePipeline::Wiring::FirstStamp, wiring,
                    nullptr);
}

void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer wiring) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory) return;
  const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  if (klass && std::string_view(klass).find("Demux") != std::string_view::npos) {
    g_signal_connect(element, "pad-added", G_CALLBACK(OnDemuxerPad), wiring);
    return;
  }
  const std::string_view name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
  if (name != "h264parse" && name != "h265parse") return;
  if (GstPad* in = gst_element_get_static_pad(element, "sink")) {
    gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &DropContainerColours, nullptr,
                      nullptr);
    gst_object_unref(in);
  }
}

// Adds a file source and decoder for one file; false when an element is missing.
bool AddDecoder(GstBin* bin, const std::string& file, MoviePipeline::Wiring::Source& source) {
  GstElement* src = Make("filesrc");
  GstElement* decoder = Make("decodebin");
  if (!src || !decoder) {
    if (src) gst_object_unref(gst_object_ref_sink(src));
    if (decoder) gst_object_unref(gst_object_ref_sink(decoder));
    return false;
  }
  g_object_set(src, "location", file.c_str(), nullptr);
  gst_bin_add_many(bin, src, decoder, nullptr);
  gst_element_link(src, decoder);
  g_signal_connect(decoder, "pad-added", G_CALLBACK(OnPadAdded), &source);
  g_signal_connect(decoder, "no-more-pads", G_CALLBACK(OnNoMorePads), &source);
  g_signal_connect(decoder, "deep-element-added", G_CALLBACK(OnElementAdded), source.wiring);
  return true;
}

}  // namespace

std::unique_ptr<MoviePipeline> MoviePipeline::Open(MovieShape shape, const std::string& left,
                                                   const std::string& right,
                                                   const PipelineOptions& options,
                                                   GrabSink::Handler on_frame,
                                                   PipelineFailure* failure) {
  PipelineFailure local;
  PipelineFailure& why = failure ? *failure : local;
  GError* error = nullptr;
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, &error)) {
    why.call = "gst_init_check()";
    why.detail = error ? error->message : "GStreamer could not be started";
    if (error) g_error_free(error);
    return nullptr;
  }
  std::unique_ptr<MoviePipeline> p(new MoviePipeline());
  p->joined_ = shape != MovieShape::kOneFile;
  p->pipeline_ = gst_pipeline_new("movie");
  p->sink_ = std::make_unique<GrabSink>(options.rgb_only, options.sync, std::move(on_frame));
  if (!p->pipeline_ || !p->sink_->appsink()) {
    why.call = "gst_pipeline_new(\"movie\")";
    why.detail = "the GStreamer base plugins are missing";
    return nullptr;
  }
  gst_object_ref_sink(p->pipeline_);
  p->wiring_ = std::make_unique<Wiring>();
  Wiring& w = *p->wiring_;
  w.bin = GST_BIN(p->pipeline_);
  w.options = options;
  w.grab = p->sink_.get();
  gst_bin_add(w.bin, w.grab->element());
  for (auto& s : w.sources) s.wiring = &w;

  if (shape != MovieShape::kOneFile) {
    MultiplexerOptions mux;
    mux.rgb_only = options.rgb_only;
    mux.parallax_x = options.parallax_x;
    mux.parallax_y = options.parallax_y;
    mux.default_step_ms = options.default_step_ms;
    w.mux = MakeStereoMultiplexer(mux);
    if (!w.mux) {
      why.call = "MakeStereoMultiplexer()";
      why.detail = "the stereo multiplexer could not be made";
      return nullptr;
    }
    gst_bin_add(w.bin, w.mux);
    gst_element_link_pads(w.mux, "Output", w.grab->element(), "sink");
  }
  bool added = false;
  switch (shape) {
    case MovieShape::kOneFile:
      w.sources[0].feed = Feed::kSink;
      w.sources[0].sound = true;
      added = AddDecoder(w.bin, left, w.sources[0]);
      break;
    case MovieShape::kTwoStreamAvi:
      w.sources[0].feed = Feed::kBothInOrder;
      w.sources[0].sound = true;
      added = AddDecoder(w.bin, left, w.sources[0]);
      break;
    case MovieShape::kTwoFiles:
      w.sources[0].feed = Feed::kLeft;
      w.sources[0].sound = true;  // the right file's sound is not played
      w.sources[1].feed = Feed::kRight;
      added = AddDecoder(w.bin, left, w.sources[0]) && AddDecoder(w.bin, right, w.sources[1]);
      break;
  }
  if (!added) {
    why.call = "gst_element_factory_make(\"decodebin\")";
    why.detail = "the GStreamer base plugins are missing";
    return nullptr;
  }

  // Preroll: the first frame is decoded and shown paused, or the reason why not is known.
  why.call = "gst_element_set_state(pipeline, GST_STATE_PAUSED)";
  if (gst_element_set_state(p->pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    why.detail = "the pipeline could not be started";
  }
  GstBus* bus = gst_element_get_bus(p->pipeline_);
  const GstClockTime deadline = options.preroll_timeout_ms * GST_MSECOND;
  bool ready = false;
  while (!ready && why.detail.empty()) {
    GstMessage* m = gst_bus_timed_pop_filtered(
        bus, deadline,
        GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ELEMENT));
    if (!m) {
      why.detail = "the movie gave no picture in time";
      break;
    }
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
      why.detail = ErrorText(m, &why.missing_decoder);
      why.media_type =
          shape == MovieShape::kTwoFiles && why.detail.find("not-negotiated") != std::string::npos;
    } else if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ELEMENT) {
      if (gst_is_missing_plugin_message(m)) why.missing_decoder = true;
    } else if (GST_MESSAGE_SRC(m) == GST_OBJECT(p->pipeline_)) {
      ready = true;
    }
    gst_message_unref(m);
  }
  gst_object_unref(bus);
  if (!ready) return nullptr;  // the destructor stops what was started
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (!w.sink_fed && !w.eye_fed[0]) {
      why.detail = "the movie has no picture stream";
      why.missing_decoder = true;
      return nullptr;
    }
    p->volume_ = w.volume;
    // Time counts from the earliest time stamp of the movie's streams, as other players count it
    // (in MPEG program and transport streams the pipeline's zero lies well before it).
    p->first_frame_ = p->sink_->first_frame_time().value_or(0);
    p->origin_ = std::min(p->first_frame_, w.first_stamp.value_or(p->first_frame_));
  }
  why = PipelineFailure();
  return p;
}

MoviePipeline::~MoviePipeline() {
  if (pipeline_) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
  }
  // The sink goes after the pipeline: its streaming threads have stopped by now.
  sink_.reset();
}

}  // namespace tavora
