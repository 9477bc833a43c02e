/*
 * Animates the change from the current image pair to the next, with a separate frame for each
 * view. Start picks an effect and two random parameters and records the start time. Each Tick
 * turns the elapsed milliseconds into a step from 0 to 100, ten milliseconds per step. Step
 * prepares the views' boxed copies once, computes both views' frames for that step in parallel,
 * and at step 100 moves the next pair into the current one. A busy_ flag turns away re-entry from
 * inside a step: a Finish or Abandon asked meanwhile is stored and carried out when the step ends.
 */
#include "stereo/transition.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/parallel.h"
#include "stereo/transition_effects.h"
#include "stereo/transition_random.h"

namespace tavora {

using namespace transition_detail;

// The next pair is not checked here; only the current pair's two pictures, a positive type and no
// panorama scrolling are required.
bool TransitionWanted(int transition_type, int panorama_scroll, const ImagePair& current) {
  return current.left && current.right && transition_type > 0 && panorama_scroll == 0;
}

// Either function may be passed empty. The clock then reads steady_clock in milliseconds, which
// never runs backward, and the randomness falls back to TransitionRandom.
Transition::Transition(std::function<int64_t()> clock_ms, std::function<int()> rand)
    : clock_(std::move(clock_ms)), rand_(std::move(rand)) {
  if (!clock_) {
    clock_ = [] {
      return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count());
    };
  }
  if (!rand_) rand_ = &TransitionRandom;
}

// Type 1 chooses at random, with picks 0-4 giving effects 1-5. Any other type maps to type - 1, so
// 12 gives effect 11. An effect that ComputeFrames has no case for draws no frame.
int Transition::effect() const {
  return type_ == 1 ? pick_ + 1 : type_ - 1;
}

size_t Transition::images_held() const {
  size_t n = 0;
  for (int v = 0; v < 2; ++v)
    n += bool(current_box_[v]) + bool(next_box_[v]) + bool(map_[v]) + bool(frame_[v]);
  return n;
}

void Transition::Start(int transition_type) {
  FreeImages();
  // A source stuck on the previous pick would never let go; after many tries take the next one.
  int pick = 0;
  for (int tries = 0;; ++tries) {
    // The double modulo keeps a negative draw within 0-4, so -7 gives 3. A repeat of the previous
    // pick is drawn again, up to 1000 times.
    pick = ((rand_() % 5) + 5) % 5;
    if (pick != previous_pick_) break;
    if (tries >= 1000) {
      pick = (previous_pick_ + 1) % 5;
      break;
    }
  }
  previous_pick_ = pick;
  pick_ = pick;
  r1_ = rand_();
  r2_ = rand_();
  type_ = transition_type;
  last_step_ = 0;
  start_ms_ = clock_();
  busy_ = false;
  finish_asked_ = false;
  abandon_asked_ = false;
  running_ = true;
}

TransitionTick Transition::Tick(ImagePair& current, ImagePair& next, Shell* shell) {
  if (!running_) return TransitionTick::kIdle;
  // Re-entered from inside a step (a message box, a slow map): dropped, whatever the step.
  if (busy_) return TransitionTick::kDropped;
  const int64_t elapsed = std::max<int64_t>(clock_() - start_ms_, 0);
  // At ten milliseconds per step, 537 ms elapsed gives step 53. Anything past a second gives 100,
  // which triggers the handover.
  const int step = int(std::min<int64_t>(elapsed / 10, 100));
  Step(step, current, next, shell);
  return step < 100 ? TransitionTick::kFrame : TransitionTick::kFinished;
}

bool Transition::Finish(ImagePair& current, ImagePair& next, Shell* shell) {
  if (!running_) return false;
  // During a step, the finish is only noted and is done when the step ends; true still reports
  // that it will happen.
  if (busy_) {
    finish_asked_ = true;
    return true;
  }
  Step(100, current, next, shell);
  return true;
}

void Transition::Abandon() {
  if (busy_) {
    abandon_asked_ = true;
    return;
  }
  FreeImages();
  running_ = false;
  last_step_ = 0;
}

void Transition::FreeImages() {
  for (int v = 0; v < 2; ++v) {
    current_box_[v].Reset();
    next_box_[v].Reset();
    map_[v].Reset();
    frame_[v].Reset();
  }
}

void Transition::HandOver(ImagePair& current, ImagePair& next) {
  FreeImages();
  current.left = std::move(next.left);
  current.right = std::move(next.right);
  // Both next slots are reset explicitly, so next is empty whatever a moved-from Image holds.
  next.left.Reset();
  next.right.Reset();
  running_ = false;
  last_step_ = 0;
}

void Transition::PrepareViews(const ImagePair& current, const ImagePair& next, Shell* shell) {
  const Image* cur[2] = {&current.left, &current.right};
  const Image* nxt[2] = {&next.left, &next.right};
  bool wanted[2];
  // A view is prepared only while both its boxes are empty. The work is therefore done once per
  // transition, and a view with one box made is not prepared again.
  for (int v = 0; v < 2; ++v) wanted[v] = !current_box_[v] && !next_box_[v];
  if (!wanted[0] && !wanted[1]) return;
  // One view per core; the messages wait for the caller's thread.
  ParallelRows(2, ViewCost(current.left), [&](int first, int last) {
    for (int v = first; v < last; ++v)
      if (wanted[v])
        PrepareTransitionPair(nullptr, *cur[v], *nxt[v], current_box_[v], next_box_[v]);
  });
  for (int v = 0; v < 2; ++v) {
    // No message is shown for a view whose source picture is missing; otherwise there is one
    // message per box that failed.
    if (!wanted[v] || !*cur[v] || !*nxt[v]) continue;
    const int failed = !current_box_[v] + !next_box_[v];
    for (int i = 0; i < failed; ++i)
      ShowMessage(shell, "Cannot make a BitMaps", "Error", MessageIcon::kWarning);
  }
}

void Transition::ComputeFrames(int effect, int step) {
  bool built_map[2] = {false, false};
  ParallelRows(2, ViewCost(current_box_[0]), [&](int first, int last) {
    for (int v = first; v < last; ++v) {
      const Image& cur = current_box_[v];
      const Image& nxt = next_box_[v];
      Image& frame = frame_[v];
      bool made = false;
      if (cur && nxt) {
        switch (effect) {
          case 5:
            made = RollerInto(frame, cur, &nxt, step);
            break;
          case 4:
            if (!map_[v]) {
              map_[v] = GlobeMap(cur);
              built_map[v] = true;
            }
            made = GlobeInto(frame, cur, map_[v], &nxt, step);
            break;
          case 3:
            made = DissolveInto(frame, cur, nxt, step);
            break;
          case 2: {
            const int sign = ((r1_ % 2) + 2) % 2 == 1 ? 1 : -1;
            made = PerspectiveInto(frame, cur, &nxt, sign * step * 9, ((r2_ % 4) + 4) % 4);
            break;
          }
          case 1:
          case 11:
          case 12:
          case 13:
          case 14: {
            // dx and dy in 0-2 give a direction of -1 to 1 each. Example: r1 4 and r2 7 give (1,
            // 1), which would stand still, so dx becomes 2 and the slide runs (1, 0). Types 12 to
            // 15 fix the directions (1,0), (-1,0), (0,1) and (0,-1).
            int dx = ((r1_ % 3) + 3) % 3, dy = ((r2_ % 3) + 3) % 3;
            if (dx == 1 && dy == 1) dx = 2;  // never stand still
            if (effect == 11) dx = 2, dy = 1;
            if (effect == 12) dx = 0, dy = 1;
            if (effect == 13) dx = 1, dy = 2;
            if (effect == 14) dx = 1, dy = 0;
            made = SlideInto(frame, cur, &nxt, step, dx - 1, dy - 1);
            break;
          }
          default:
            break;
        }
      }
      // A view without a frame draws nothing this step.
      if (!made) frame.Reset();
    }
  });
  // The map takes long to build; the animation starts after it.
  if (built_map[0] || built_map[1]) start_ms_ = clock_();
}

void Transition::Step(int step, ImagePair& current, ImagePair& next, Shell* shell) {
  // Outside a transition there is nothing to hand over: the pairs are left alone.
  if (!running_ || busy_) return;
  busy_ = true;
  last_step_ = step;
  // Step 100 hands over without computing a frame.
  if (step >= 100) {
    HandOver(current, next);
    busy_ = false;
    return;
  }
  PrepareViews(current, next, shell);
  ComputeFrames(effect(), std::max(step, 0));
  busy_ = false;
  // A deferred finish wins over a deferred abandon. Abandon runs only after busy_ is cleared, so
  // it frees the images at once.
  if (finish_asked_) {
    finish_asked_ = false;
    HandOver(current, next);
  } else if (abandon_asked_) {
    abandon_asked_ = false;
    Abandon();
  }
}

}  // namespace tavora
