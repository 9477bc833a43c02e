/*
 * Keeps the frame-picking state a seek needs and the arithmetic for where each attempt starts. Arm
 * records a pending target. Flushed makes that target live when the matching flush arrives.
 * OnFrame and OnEnd then hold back at most one frame, until a later frame or the stream's end
 * shows it was the last at or before the target.
 */
#include "movie/exact_seek.h"

#include <algorithm>

namespace tavora {

namespace {

constexpr int64_t kLeastLeadNs = 100'000'000;
constexpr int kLongestDoubling = 20;  // about a day back from the first lead

}  // namespace

void FramePick::Arm(int64_t target, uint32_t seek) {
  armed_ = target;
  armed_seek_ = seek;
}

void FramePick::Flushed(uint32_t seek) {
  holding_ = false;
  target_.reset();
  // A flush from any other seek leaves target_ empty, so every frame then passes.
  if (armed_ && seek == armed_seek_) target_ = armed_;
  first_.reset();
  picked_.reset();
}

FramePick::Action FramePick::OnFrame(int64_t start) {
  if (!target_) return Action::kPass;
  if (!first_) first_ = start;
  // Each frame at or before the target replaces the one held. The first frame after the target
  // ends picking.
  if (start <= *target_) {
    holding_ = true;
    held_start_ = start;
    return Action::kHold;
  }
  target_.reset();
  if (holding_) {
    holding_ = false;
    picked_ = held_start_;
    return Action::kSendHeldThenPass;
  }
  picked_ = start;
  return Action::kPass;
}

bool FramePick::OnEnd() {
  if (!target_) return false;
  target_.reset();
  if (!holding_) return false;
  holding_ = false;
  picked_ = held_start_;
  return true;
}

int64_t SeekLanding::StartOfAttempt() const {
  const int64_t first_lead = std::max(kLeastLeadNs, 2 * std::max<int64_t>(frame, 0));
  const int doublings = std::clamp(attempt, 0, kLongestDoubling);
  // Example: 40 ms frames give a first lead of 100 ms, since 80 ms is less. Attempt 3 reaches 800
  // ms back.
  const int64_t lead = first_lead << doublings;
  return std::max(movie_start, target - lead);
}

bool SeekLanding::NeedsAnotherAttempt(std::optional<int64_t> first,
                                      std::optional<int64_t> picked) const {
  const int64_t start = StartOfAttempt();
  if (start <= movie_start || attempt >= kLongestDoubling) return false;
  if (!first || *first > target) return true;
  return picked && *picked == start;
}

}  // namespace tavora
