// Splits row ranges over the machine's cores. Work is split only where each part writes its own
// rows, so the result is byte-identical to a single-threaded run.
#pragma once

#include <functional>

namespace tavora {

// Calls body(begin, end) for disjoint ranges covering [0, count) and returns when all are done.
// Small jobs (count * cost_per_item below a threshold) run on the calling thread.
void ParallelRows(int count, long cost_per_item, const std::function<void(int, int)>& body);

// Forces single-threaded operation (benchmarks compare both).
void SetParallelEnabled(bool enabled);

// Keeps the calling thread's row work on that thread. A background worker uses it so that it
// never holds the helper thread while the window's drawing waits for it.
void SetParallelRowsOnThisThread(bool enabled);

}  // namespace tavora
