#include "app/music.h"

#include <gst/gst.h>

#include <QTimer>
#include <cstring>
#include <utility>

#include "platform/paths.h"

namespace tavora {
namespace {

// The bus is read on a Qt timer rather than through a GLib bus watch: a watch only fires when
// Qt happens to run on GLib's main loop (not with QT_NO_GLIB or a Qt built without it), and it
// calls back through a raw pointer that must be unhooked by hand. The timer dies with its owner,
// and the bus keeps messages queued in between, so nothing is lost; 50 ms of extra silence at
// the loop point is not noticeable in background music.
constexpr int kBusPollMs = 50;

// Local files preroll in milliseconds; this only guards against a sink or file that hangs.
constexpr GstClockTime kPrerollTimeout = 10 * GST_SECOND;

bool FactoryIs(GstElement* element, const char* name) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory &&
         std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), name) == 0;
}

// autoaudiosink falls back to a silent stand-in when it finds no working device.
gint IsStandInForMissingDevice(gconstpointer value, gconstpointer) {
  GstElement* element = GST_ELEMENT(g_value_get_object(static_cast<const GValue*>(value)));
  if (!FactoryIs(element, "fakesink") && !FactoryIs(element, "fakeaudiosink")) return 1;
  GstObject* parent = gst_object_get_parent(GST_OBJECT(element));
  const bool stand_in =
      parent && GST_IS_ELEMENT(parent) && FactoryIs(GST_ELEMENT(parent), "autoaudiosink");
  if (parent) gst_object_unref(parent);
  return stand_in ? 0 : 1;
}

bool HasSoundDevice(GstElement* pipeline) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
  GValue found = G_VALUE_INIT;
  const bool stand_in = gst_iterator_find_custom(it, IsStandInForMissingDevice, &found, nullptr);
  if (stand_in) g_value_unset(&found);
  gst_iterator_free(it);
  return !stand_in;
}

void Discard(GstElement* pipeline) {
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

}  // namespace

BackgroundMusic::BackgroundMusic(std::string audio_sink)
    : audio_sink_(std::move(audio_sink)), bus_timer_(std::make_unique<QTimer>()) {
  bus_timer_->setInterval(kBusPollMs);
  bus_timer_->callOnTimeout([this] { PollBus(); });
}

BackgroundMusic::~BackgroundMusic() {
  Close();
}

bool BackgroundMusic::Open(const std::string& path) {
  Close();
  // playbin would fail on a missing file too, but only after building and starting a pipeline.
  if (!IsRegularFile(path)) return false;
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) return false;
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  if (!uri) return false;

  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (!pipeline) {
    g_free(uri);
    return false;
  }
  gst_object_ref_sink(pipeline);
  g_object_set(pipeline, "uri", uri, nullptr);
  g_free(uri);
  // Sound only: a music file that happens to carry pictures must not open a video window.
  gst_util_set_object_arg(G_OBJECT(pipeline), "flags", "audio+soft-volume");
  // Even with pictures switched off, playbin asks the system's video outputs whether they take a
  // picture stream it meets, loading and starting them (some crash on machines without a screen).
  // A stand-in that is never linked keeps it from looking.
  g_object_set(pipeline, "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
  if (!audio_sink_.empty()) {
    GstElement* sink = gst_parse_bin_from_description(audio_sink_.c_str(), TRUE, nullptr);
    if (!sink) {
      Discard(pipeline);
      return false;
    }
    g_object_set(pipeline, "audio-sink", sink, nullptr);  // takes the floating reference
  }

  // Prerolling is where a missing decoder or an unusable sink shows; waiting for it lets Open
  // answer truthfully instead of failing later on the bus.
  if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(pipeline, nullptr, nullptr, kPrerollTimeout) !=
          GST_STATE_CHANGE_SUCCESS) {
    Discard(pipeline);
    return false;
  }
  gint audio_streams = 0;
  g_object_get(pipeline, "n-audio", &audio_streams, nullptr);
  if (audio_streams <= 0 || !HasSoundDevice(pipeline)) {
    Discard(pipeline);
    return false;
  }

  gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    Discard(pipeline);
    return false;
  }
  pipeline_ = pipeline;
  paused_ = false;
  loops_ = 0;
  bus_timer_->start();
  return true;
}

void BackgroundMusic::Pause() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  paused_ = true;
}

void BackgroundMusic::Resume() {
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  paused_ = false;
}

void BackgroundMusic::Close() {
  bus_timer_->stop();
  if (!pipeline_) return;
  Discard(pipeline_);
  pipeline_ = nullptr;
  paused_ = false;
}

void BackgroundMusic::Restart() {
  ++loops_;
  if (gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0))
    return;
  // A stream that cannot seek can still be started over by rewinding the whole pipeline.
  gst_element_set_state(pipeline_, GST_STATE_READY);
  gst_element_set_state(pipeline_, paused_ ? GST_STATE_PAUSED : GST_STATE_PLAYING);
}

void BackgroundMusic::PollBus() {
  if (!pipeline_) return;
  GstBus* bus = gst_element_get_bus(pipeline_);
  bool failed = false;
  // Popping everything also drops the state and tag chatter nobody reads, so the queue stays short.
  while (GstMessage* message = gst_bus_pop(bus)) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    gst_message_unref(message);
    if (type == GST_MESSAGE_ERROR) {
      failed = true;
      break;
    }
    if (type == GST_MESSAGE_EOS) Restart();
  }
  gst_object_unref(bus);
  if (failed) Close();
}

}  // namespace tavora
