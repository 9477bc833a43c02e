// The grab sink: the end of every movie pipeline. A bin that turns decoded frames the way the
// stream says they are shown (its orientation tag, its pixel aspect) into BGR or (unless only RGB
// is wanted) BT.601 or BT.709 limited-range YUY2, hands each frame that is due to a handler on the
// streaming thread, and holds it until the next one arrives so the window can copy it. Frames
// prerolled while paused (after a seek or a frame step) are handed over at once. After a seek it
// picks the frame shown at the seek's target (see FramePick).
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "movie/exact_seek.h"
#include "stereo/movie_frame.h"

namespace tavora {

// What the composition takes of a decoded stream: YUY2 in the stream's own matrix where that is
// BT.601 or BT.709 in limited range (the conversion to it is then a copy), else BGR made with the
// stream's own matrix and range (the converter's direct path from planar YUV to YUY2 checks only
// the matrix, so it would keep a full range, and its way between matrices is slower than BGR).
enum class Intake { kYuy2Bt601, kYuy2Bt709, kBgr };
Intake IntakeOf(GstPad* pad);
// The caps of an intake: format and colorimetry.
const char* IntakeCaps(Intake intake);

class GrabSink {
 public:
  using Handler = std::function<void(const GrabbedFrame& frame)>;
  // sync: frames wait for their time on the pipeline's clock (false: as fast as they come).
  GrabSink(bool rgb_only, bool sync, Handler handler);
  ~GrabSink();
  GrabSink(const GrabSink&) = delete;
  GrabSink& operator=(const GrabSink&) = delete;

  // The bin (sink pad "sink"); the pipeline it is added to takes its own reference.
  GstElement* element() const { return bin_; }
  // The sink proper, where frame steps are sent.
  GstElement* appsink() const { return appsink_; }

  // The frame time of the negotiated stream in 100 ns units; 0 when it gives no frame rate.
  uint32_t frame_time() const;
  // The duration of one frame in ns from the negotiated frame rate; none without one.
  std::optional<int64_t> frame_duration_ns() const;
  // The stream time of the frame held (ns); none before the first frame.
  std::optional<int64_t> held_stream_time() const;
  // Runs `use` with the frame held, under the sink's lock; false when there is none.
  bool WithHeldFrame(const std::function<void(const GrabbedFrame& frame)>& use) const;
  // Hands the held frame to the handler again (a paused movie's view changed).
  void Redraw();
  // Takes only this intake from now on (before the first frame).
  void TakeOnly(Intake intake);
  // How many frames reached the handler.
  uint64_t frames() const;

  // The flushes of the seek numbered `seek` pick the frame shown at `target` (stream time, ns).
  void ArmPick(int64_t target, uint32_t seek);
  // What the last picking seek found: its first frame and the frame picked (stream times).
  std::optional<int64_t> first_after_seek() const;
  std::optional<int64_t> picked() const;
  // The stream time of the first frame that came through, none before it.
  std::optional<int64_t> first_frame_time() const;

 private:
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
  static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
  void Take(GstSample* sample);
  // Hands the sample's frame to the handler.
  void Hand(GstSample* sample);
  static GstPadProbeReturn OnPick(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  GstPadProbeReturn Pick(GstPad* pad, GstPadProbeInfo* info);
  // Sends the frame held back on (outside the pick's lock; it may wait there while paused).
  void SendHeld(GstPad* pad);

  Handler handler_;
  GstElement* bin_ = nullptr;
  GstElement* appsink_ = nullptr;
  mutable std::mutex lock_;
  GstSample* held_ = nullptr;
  uint64_t frames_ = 0;
  mutable std::mutex pick_lock_;  // over the pick, the frame held back and the first time
  FramePick pick_;
  GstBuffer* held_back_ = nullptr;
  std::optional<int64_t> first_frame_time_;
};

// The stream time of a buffer on a pad (from the pad's segment); none when it has no time.
std::optional<int64_t> StreamTimeOf(GstPad* pad, GstBuffer* buffer);

// The frame a sample carries, as the composition reads it; false when it cannot be read.
// `map` must stay mapped while the frame is used (the caller unmaps it).
bool MapGrabbedFrame(GstSample* sample, GstMapInfo& map, GrabbedFrame& frame);

}  // namespace tavora
