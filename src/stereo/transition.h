// The one-second animated change from the current stereo pair to the next one. Every frame is
// computed once per view, so the composition shows it in any stereo method like an ordinary
// pair. Frame pixels of exactly the key colour are see-through: the next picture shows there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "image/image.h"
#include "image/picture_loader.h"
#include "platform/shell.h"

namespace tavora {

// The see-through colour, as its bytes in an Image (blue, green, red) and as a surface colour.
constexpr uint8_t kKeyBlue = 0, kKeyGreen = 1, kKeyRed = 2;
constexpr Rgb kKeyRgb = MakeRgb(kKeyRed, kKeyGreen, kKeyBlue);

// The picture scaled to fit bw x bh (fitted-size rule, nearest pixel) and centred on the key
// colour. None when an input is missing or no surface can be had ("Cannot make a BitMaps" is
// then shown).
Image LetterboxImage(Shell* shell, const Image& image, int bw, int bh);

// Both pictures letterboxed into the larger width by the larger height of the two. 1 when both
// were made, else 0; whichever was made is kept in its output.
int PrepareTransitionPair(Shell* shell, const Image& current, const Image& next, Image& out_current,
                          Image& out_next);

// The frame operations. Each returns a new 24-bit Image of the first picture's size (none when it
// cannot be made or a 24-bit input is missing) and leaves its inputs alone. Rows are DIB rows,
// counted from the bottom.

// The picture moved by step x W x dx / 100 columns and step x H x dy / 100 rows (a positive dy
// moves it up on the screen), on the key colour.
Image SlideFrame(const Image& image, int step, int dx, int dy);
// The picture tilted by angle (tenths of a degree, clamped to +-89.9) about one edge: variants 2
// and 3 about the bottom and top edge, 0 and 1 about the left and right edge.
Image PerspectiveFrame(const Image& image, int angle, int variant);
// Each channel c x (100 - step) / 100 + n x step / 100, both terms truncated; step is clamped to
// 0..100.
Image DissolveFrame(const Image& current, const Image& next, int step);
// The picture wrapped onto a disc: a W x W Image, key colour outside the disc.
Image GlobeMap(const Image& image);
// The map shrunk to (100 - step) percent and centred over the picture's size; at step 100 and
// above nothing of it is left.
Image GlobeFrame(const Image& image, const Image& map, int step);
// The picture rolling up from the left onto a cylinder; key colour left of the roll.
Image RollerFrame(const Image& image, int step);
// The frame with its key-coloured pixels replaced by the next picture's pixels at the same place
// (key colour stays where the next picture has no pixel).
Image KeyComposite(const Image& frame, const Image& next);

// Whether a "next" step should go through a transition rather than show the next pair at once.
bool TransitionWanted(int transition_type, int panorama_scroll, const ImagePair& current);

// What one timer tick did.
enum class TransitionTick {
  kIdle,      // no transition runs
  kDropped,   // a step was still being computed; nothing done
  kFrame,     // a step was computed: compose frame_left() and frame_right()
  kFinished,  // step 100 ran: the next pair is now the current pair; compose it
};

// The step protocol of one transition at a time. It holds the letterboxed copies, the globe maps
// and the last frame pair; the current and next pairs stay the caller's and are passed in. The
// caller runs a 10 ms timer while running() and composes what Tick reports.
class Transition {
 public:
  // Milliseconds of a monotonic clock, and the random source (the program's TransitionRandom when
  // not given).
  explicit Transition(std::function<int64_t()> clock_ms = {}, std::function<int()> rand = {});
  ~Transition() = default;
  Transition(const Transition&) = delete;
  Transition& operator=(const Transition&) = delete;

  // Starts a transition of this type (above 0): draws the pick for Random (never the previous
  // one) and the two numbers that choose the direction and variant, and starts the clock.
  // Leftovers of an earlier transition are freed.
  void Start(int transition_type);
  // The 10 ms tick: the step follows the clock, so slow frames skip steps; from step 100 on the
  // transition finishes.
  TransitionTick Tick(ImagePair& current, ImagePair& next, Shell* shell);
  // One step, 0..99, or 100 to finish: the next pair is moved into the current one, the next
  // pair is emptied and every Image of the transition is freed. Nothing while none runs or
  // while a step is being computed.
  void Step(int step, ImagePair& current, ImagePair& next, Shell* shell);
  // Ends a running transition at once, handing the next pair over (Step(100)). False when none
  // runs. Asked while a step is being computed, it happens as that step ends.
  bool Finish(ImagePair& current, ImagePair& next, Shell* shell);
  // Drops a running transition without handing over: its own Images are freed; the current and
  // next pairs are left to the caller.
  void Abandon();

  bool running() const { return running_; }
  bool busy() const { return busy_; }
  int transition_type() const { return type_; }
  // Slide 1, Perspective 2, Dissolve 3, Globe 4, Roller 5, directed slides 11..14; others draw
  // nothing.
  int effect() const;
  int pick() const { return pick_; }
  int last_step() const { return last_step_; }
  int64_t start_ms() const { return start_ms_; }

  // The frame pair of the last step; null Images when none was made.
  const Image& frame_left() const { return frame_[0]; }
  const Image& frame_right() const { return frame_[1]; }
  // Letterboxed copies, globe maps and frames currently allocated.
  size_t images_held() const;

 private:
  void FreeImages();
  void HandOver(ImagePair& current, ImagePair& next);
  void PrepareViews(const ImagePair& current, const ImagePair& next, Shell* shell);
  void ComputeFrames(int effect, int step);

  std::function<int64_t()> clock_;
  std::function<int()> rand_;

  int type_ = 0;
  int pick_ = 0;
  int previous_pick_ = 100;  // no pick yet: any first pick is accepted
  int r1_ = 0, r2_ = 0;
  int64_t start_ms_ = 0;
  int last_step_ = 0;
  bool busy_ = false;
  bool running_ = false;
  bool finish_asked_ = false;
  bool abandon_asked_ = false;

  // Per view (0 left, 1 right): letterboxed current and next, globe map, frame.
  Image current_box_[2], next_box_[2], map_[2], frame_[2];
};

}  // namespace tavora
