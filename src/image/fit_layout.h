// What the fitting code shares between its reduction and its enlargement: where the fitted
// picture lands, and how a worker says it ran out of memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavora::fit_detail {

// Where the fitted picture lands in the result. The fitted size may exceed the box by a pixel or
// more where the per-mille comparison truncates, so only the part inside the box is computed.
struct Layout {
  int w = 0, h = 0;    // source
  int fw = 0, fh = 0;  // fitted
  const uint8_t* src = nullptr;
  size_t src_stride = 0;
  uint8_t* dst = nullptr;
  size_t dst_stride = 0;
  int64_t ox = 0, oy = 0;  // result column and row of fitted column 0 and row 0 (may be < 0)
  int c0 = 0, c1 = 0;      // fitted columns inside the box, [c0, c1)
  int r0 = 0, r1 = 0;      // fitted rows inside the box, [r0, r1), counted from the bottom
  // Source rows held: all of them (0), or the last `ring` rows handed in, row j at j % ring.
  int64_t ring = 0;

  uint8_t* Out(int r, int c) const {
    return dst + size_t(oy + r) * dst_stride + size_t(ox + c) * 3;
  }
  const uint8_t* SourceRow(int64_t j) const {
    return src + size_t(ring ? j % ring : j) * src_stride;
  }
};

// Set when a worker could not get its scratch memory.
struct Failure {
  std::atomic<bool> failed{false};
};

// Bilinear enlargement of the whole source (ring 0) into the layout's visible rows and columns,
// on both cores.
void Enlarge(const Layout& L, Failure& failure);

// The same made a few rows at a time, as the source rows they read come in.
class Enlarger {
 public:
  // Throws std::bad_alloc when memory is short.
  explicit Enlarger(const Layout& L);
  ~Enlarger();
  Enlarger(const Enlarger&) = delete;
  Enlarger& operator=(const Enlarger&) = delete;

  // Visible rows [first, last) counted from the bottom; the source rows they read must be in.
  void MakeRows(int first, int last);
  // The lowest source row that visible rows from `first` up read.
  static int64_t LowestSourceRow(const Layout& L, int first);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavora::fit_detail
