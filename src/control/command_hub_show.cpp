// The hub's side of what is shown: the slide show and the titles, transitions, window events,
// the panorama scroll and painting.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "control/command_hub.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "stereo/stereo_method.h"

namespace tavora {

// ---- Slide show and titles ----

void CommandHub::ToggleSlideShow() {
  // The flag flips before ShowTitles, which reads it to add or drop the interval suffix in the
  // same call.
  view_.slide_show_on = view_.slide_show_on ? 0 : 1;
  ShowTitles();
  if (view_.slide_show_on) {
    // Posting kNext steps at once rather than after a full interval; the timer then paces the
    // steps that follow.
    shell_.PostCommand(CommandId::kNext);
    StartSlideShowTimer();
  } else {
    shell_.KillTimer(kTimerSlideShow);
  }
}

// The interval is kept in tenths of a second, so once bounded, times 100 gives milliseconds: 25
// tenths becomes a 2500 ms period.
void CommandHub::StartSlideShowTimer() {
  // A zero interval would make the timer fire without pause, a huge one overflow the period.
  shell_.StartTimer(kTimerSlideShow, SlideShowIntervalIn(view_.slide_show_interval) * 100);
}

// Ends the show from outside without posting a step, unlike turning it off through
// ToggleSlideShow, which also posts nothing but flips the flag.
void CommandHub::StopSlideShow() {
  shell_.KillTimer(kTimerSlideShow);
  view_.slide_show_on = 0;
  ShowTitles();
}

// While a movie is shown, OnTimer posts no step. Its end therefore steps on at once and restarts
// the timer, so the next picture gets a full interval.
void CommandHub::MovieEndedInSlideShow() {
  if (!view_.slide_show_on) return;
  shell_.PostCommand(CommandId::kNext);
  StartSlideShowTimer();
}

void CommandHub::SetTitle(std::string title) {
  current_title_ = std::move(title);
  ShowTitles();
}

void CommandHub::ShowTitles() {
  // High quality outranks the slide show. current_title_ still changes meanwhile, so the right
  // title returns when the mode goes off.
  if (view_.high_quality) {
    shell_.SetWindowTitle("High Quality Mode");
  } else if (view_.slide_show_on) {
    shell_.SetWindowTitle(current_title_ + SlideShowSuffix(view_.slide_show_interval));
  } else {
    shell_.SetWindowTitle(current_title_);
  }
}

std::string CommandHub::SingleTitle(std::string_view file, int index, int count) {
  // index is 0-based and the text counts from 1: index 0 of 12 passes 1 and 12.
  return StringFormat<2569>(file, index + 1, count, "");
}

std::string CommandHub::PairTitle(std::string_view left, std::string_view right, int index,
                                  int count, bool same_kind) {
  return StringFormat<2568>(left, right, index + 1, count, same_kind ? "" : "Error!");
}

std::string CommandHub::AskRightTitle(std::string_view left_path) {
  // Only the last path component of the left file goes into the text.
  return StringFormat<2685>(LastComponent(left_path));
}

std::string CommandHub::SlideShowSuffix(int interval_tenths) {
  // Tenths split into whole seconds and one decimal: 25 passes 2 and 5.
  return StringFormat<2593>(interval_tenths / 10, interval_tenths % 10);
}

void CommandHub::EndTransition() {
  if (!view_.transition_running) return;
  shell_.KillTimer(kTimerTransition);
  // Finish hands the next pair over into current. The timer is killed first so no tick reaches a
  // finished transition.
  transition_->Finish(slots_.current, slots_.next, &shell_);
  view_.transition_running = 0;
  view_.geometry_changed = 1;
}

void CommandHub::AbandonTransition() {
  if (!view_.transition_running) return;
  shell_.KillTimer(kTimerTransition);
  // Abandon leaves next where it is; the caller frees it.
  transition_->Abandon();
  view_.transition_running = 0;
  view_.geometry_changed = 1;
}

void CommandHub::UseTransitionSources(std::function<int64_t()> clock_ms,
                                      std::function<int()> rand) {
  // A new Transition replaces the old one, so anything the old one held is gone.
  transition_ = std::make_unique<Transition>(std::move(clock_ms), std::move(rand));
}

void CommandHub::TransitionTicked() {
  switch (transition_->Tick(slots_.current, slots_.next, &shell_)) {
    case TransitionTick::kFrame:
      RequestRepaint();
      break;
    case TransitionTick::kFinished:
    // Finished or idle both stop the timer and clear the flag. Redraw then restarts the panorama,
    // which a starting transition had stopped.
    case TransitionTick::kIdle:
      shell_.KillTimer(kTimerTransition);
      view_.transition_running = 0;
      view_.geometry_changed = 1;
      Redraw();
      break;
    case TransitionTick::kDropped:
      // A dropped tick changes nothing and keeps the timer running.
      break;
  }
}

// ---- Window events ----

void CommandHub::Resize(int width, int height) {
  // Sizes under 10 are taken as 100, so 0 x 480 becomes 100 x 480.
  view_.client = ClientRect{0, 0, width < 10 ? 100 : width, height < 10 ? 100 : height};
  view_.geometry_changed = 1;
  Redraw();
}

void CommandHub::OnTimer(int id, int64_t now_ms) {
  if (id == kTimerPanorama) {
    Tick(now_ms);
  } else if (id == kTimerTransition) {
    TransitionTicked();
  } else if (id == kTimerSlideShow) {
    // Closing the 360 viewer on a tick is the viewer's part. A movie plays to its end
    // (kMovieEndedInSlideShow). While a message waits for the user the show holds still, so boxes
    // do not pile up; it goes on with the next tick after the box is closed.
    if (!view_.movie_shown && !view_.transition_running && !shell_.ModalShown())
      shell_.PostCommand(CommandId::kNext);
  } else if (auto it = timers_connected_.find(id); it != timers_connected_.end() && it->second) {
    it->second();
  }
}

void CommandHub::Tick(int64_t now_ms) {
  if (!view_.panorama_run) return;
  // The start comes from the first tick after StartPanorama, so start 1000 and now 1015 gives 15
  // ms. The max keeps a clock that steps back from giving a negative elapsed time.
  if (panorama_start_ms_ < 0) panorama_start_ms_ = now_ms;
  view_.panorama_elapsed_ms = std::max<int64_t>(now_ms - panorama_start_ms_, 0);
  RequestRepaint();
}

void CommandHub::KeyPressed() {
  StopPanorama();
}

bool CommandHub::PointerOverClient() {
  // Outside full screen the cursor is left to the window.
  if (!view_.full_screen) return false;
  shell_.SetCursorHidden(true);
  return true;
}

// ---- Drawing ----

void CommandHub::ShowNextPictures(bool forward) {
  // Without both next pictures nothing changes and current stays shown.
  if (!slots_.next.left || !slots_.next.right) return;
  if (forward && !view_.movie_shown &&
      TransitionWanted(view_.transition_type, view_.panorama_scroll, slots_.current)) {
    // The panorama stops so its timer does not draw under the transition. The return keeps next in
    // place, because each tick works on both pairs.
    StopPanorama();
    transition_->Start(view_.transition_type);
    view_.transition_running = 1;
    shell_.StartTimer(kTimerTransition, 10);
    return;
  }
  slots_.current = std::move(slots_.next);
  // Next is emptied so a later call without a new load returns early; movie_shown is cleared so
  // Paint draws the pair.
  slots_.next = ImagePair{};
  view_.movie_shown = 0;
  Redraw();
}

void CommandHub::Redraw() {
  // Scrolling needs no movie, a nonzero scroll setting, a scrolling method and both pictures.
  // StartPanorama resets the elapsed time, so even a running scroll restarts.
  if (!view_.movie_shown && view_.panorama_scroll != 0 && ScrollsPanorama(view_.stereo_type) &&
      slots_.current.left && slots_.current.right) {
    StartPanorama();
  } else {
    StopPanorama();
  }
  RequestRepaint();
}

void CommandHub::RequestRepaint() {
  shell_.RequestRepaint();
  // The stereo output is asked only while it is open.
  if (stereo_output_->is_open()) stereo_output_->Redraw();
}

void CommandHub::StartPanorama() {
  view_.panorama_run = 1;
  view_.panorama_elapsed_ms = 0;
  // A start of -1 makes Tick take the start from its first tick.
  panorama_start_ms_ = -1;
  shell_.StartTimer(kTimerPanorama, kPanoramaTickMs);
}

void CommandHub::StopPanorama() {
  if (!view_.panorama_run) return;
  view_.panorama_run = 0;
  shell_.KillTimer(kTimerPanorama);
}

void CommandHub::Paint(Surface& target) {
  // A movie draws its own frames, and an invalid target gets nothing.
  if (view_.movie_shown || !target.valid()) return;
  if (view_.transition_running) {
    // Until a step has made its frames the window keeps what it shows.
    const Image& left = transition_->frame_left();
    const Image& right = transition_->frame_right();
    if (left && right) PresentPair(presentation_, target, view_, picture_, &left, &right);
    return;
  }
  const Image* left = slots_.current.left ? &slots_.current.left : nullptr;
  const Image* right = slots_.current.right ? &slots_.current.right : nullptr;
  // With no pair the area goes black, so an old picture does not stay.
  if (!left || !right) {
    FillRect(target, 0, 0, target.width(), target.height(), MakeRgb(0, 0, 0));
    return;
  }
  PresentPair(presentation_, target, view_, picture_, left, right);
}

}  // namespace tavora
