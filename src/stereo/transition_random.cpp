#include "stereo/transition_random.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <random>

namespace tavora {

namespace {

struct Generator {
  std::mutex lock;
  std::optional<std::minstd_rand> engine;
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

}  // namespace

uint32_t FreshTransitionSeed() {
  uint32_t entropy = 0;
  try {
    entropy = std::random_device{}();
  } catch (...) {
    // No entropy source: the clock alone still differs from run to run.
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return entropy ^ uint32_t(now) ^ uint32_t(uint64_t(now) >> 32);
}

void SeedTransitionRandom(uint32_t seed) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  g.engine.emplace(seed);
}

int TransitionRandom() {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  if (!g.engine) g.engine.emplace(FreshTransitionSeed());
  // minstd_rand yields 1 .. 2^31 - 2; the picks only need a non-negative int.
  return int((*g.engine)() & 0x7FFFFFFF);
}

}  // namespace tavora
