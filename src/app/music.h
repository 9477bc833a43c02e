// Background music for slide shows: one sound file played over and over until closed.
#pragma once

#include <memory>
#include <string>

class QTimer;
typedef struct _GstElement GstElement;

namespace tavora {

// Plays a sound file in a loop through GStreamer. Music is a nicety: whatever goes wrong (no file,
// no decoder, no sound device, an error half way through) ends it silently.
// Needs gst_init and a running Qt event loop on the thread that uses it.
class BackgroundMusic {
 public:
  // `audio_sink` describes where the sound goes as a GStreamer bin description, e.g.
  // "fakesink sync=true" for machines without sound; empty means the default device.
  explicit BackgroundMusic(std::string audio_sink = {});
  ~BackgroundMusic();
  BackgroundMusic(const BackgroundMusic&) = delete;
  BackgroundMusic& operator=(const BackgroundMusic&) = delete;

  // Closes whatever was playing, then plays `path` from its start. False, with nothing open, when
  // the file is missing, holds no sound that can be decoded, or there is no sound device.
  bool Open(const std::string& path);
  // Both do nothing when nothing is open.
  void Pause();
  void Resume();
  // Stops and frees the player; harmless when nothing is open.
  void Close();

  bool is_open() const { return pipeline_ != nullptr; }
  bool playing() const { return pipeline_ != nullptr && !paused_; }
  // How many times the music has started over from the beginning since it was opened.
  int loops() const { return loops_; }

 private:
  void PollBus();
  void Restart();

  std::string audio_sink_;
  GstElement* pipeline_ = nullptr;
  bool paused_ = false;
  int loops_ = 0;
  std::unique_ptr<QTimer> bus_timer_;
};

}  // namespace tavora
