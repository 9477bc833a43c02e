/*
 * A thread-local pointer names the flag; each scope saves the pointer before it and restores it on
 * exit, so nested scopes unwind in order.
 */
#include "image/decode_cancel.h"

namespace tavora {
namespace {

thread_local const std::atomic<bool>* cancel_flag = nullptr;

}  // namespace

ScopedDecodeCancel::ScopedDecodeCancel(const std::atomic<bool>& flag) : previous_(cancel_flag) {
  cancel_flag = &flag;
}

ScopedDecodeCancel::~ScopedDecodeCancel() {
  cancel_flag = previous_;
}

bool DecodeCancelled() {
  return cancel_flag && cancel_flag->load(std::memory_order_relaxed);
}

}  // namespace tavora
