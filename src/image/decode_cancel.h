// A decode that is no longer wanted stops early: the thread that decodes names the flag that says
// so, and the decoders look at it as they go (between scans, rows or strips). A decode given up
// fails like a damaged file; whoever set the flag throws its result away.
#pragma once

#include <atomic>

namespace tavora {

// For as long as it lives, decodes on this thread give up once `flag` is set.
class ScopedDecodeCancel {
 public:
  explicit ScopedDecodeCancel(const std::atomic<bool>& flag);
  ~ScopedDecodeCancel();
  ScopedDecodeCancel(const ScopedDecodeCancel&) = delete;
  ScopedDecodeCancel& operator=(const ScopedDecodeCancel&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// True when the decode under way on this thread is no longer wanted.
bool DecodeCancelled();

}  // namespace tavora
