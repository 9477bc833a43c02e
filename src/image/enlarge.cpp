// Bilinear enlargement in 8-bit fixed point. Every step between two samples is
// floor(f x p / 255) + floor((255 - f) x q / 255), the rule the pictures have always been
// enlarged with; it is computed here on 16-bit lanes, sixteen or thirty-two bytes at a time.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "image/fit_layout.h"
#include "platform/parallel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVORA_ENLARGE_X86 1
#endif

namespace tavora::fit_detail {

namespace {

// Enlargement steps: 16384 stands for one source pixel.
constexpr int kStepBits = 14;

// floor(x / 255) for 0 <= x <= 65025: ((x + 1) x 257) >> 16 is exact over that range, and every
// intermediate fits an unsigned 16-bit lane.
inline uint32_t Div255(uint32_t x) {
  return ((x + 1) * 257) >> 16;
}

inline uint8_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  return uint8_t(Div255(f * p) + Div255((255 - f) * q));
}

#if TAVORA_ENLARGE_X86
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Mix on sixteen 16-bit lanes of p, q and f.
__attribute__((target("avx2"))) inline __m256i Mix16(__m256i p, __m256i q, __m256i f) {
  const __m256i one = _mm256_set1_epi16(1), k = _mm256_set1_epi16(257);
  const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(255), f);
  return _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(p, f), one), k),
                          _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(q, g), one), k));
}

// Mix over n bytes, thirty-two a step; returns the bytes done. The lanes are unpacked and packed
// again within each 128-bit half, so the bytes come back in their order.
__attribute__((target("avx2"))) int MixWide(const uint8_t* p, const uint8_t* q, const uint8_t* f,
                                            uint8_t weight, uint8_t* out, int n) {
  const __m256i z = _mm256_setzero_si256();
  const __m256i fixed = _mm256_set1_epi16(weight);
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
    const __m256i qv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + j));
    __m256i f_lo = fixed, f_hi = fixed;
    if (f) {
      const __m256i fv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + j));
      f_lo = _mm256_unpacklo_epi8(fv, z);
      f_hi = _mm256_unpackhi_epi8(fv, z);
    }
    const __m256i lo = Mix16(_mm256_unpacklo_epi8(pv, z), _mm256_unpacklo_epi8(qv, z), f_lo);
    const __m256i hi = Mix16(_mm256_unpackhi_epi8(pv, z), _mm256_unpackhi_epi8(qv, z), f_hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_packus_epi16(lo, hi));
  }
  return j;
}

inline __m128i Mix8(__m128i p, __m128i q, __m128i f) {
  const __m128i one = _mm_set1_epi16(1), k = _mm_set1_epi16(257);
  const __m128i g = _mm_sub_epi16(_mm_set1_epi16(255), f);
  return _mm_add_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(p, f), one), k),
                       _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(q, g), one), k));
}
#endif

// out[j] = Mix(p[j], q[j], f[j]) for j < n, or with every weight `weight` when f is null.
void MixBytes(const uint8_t* p, const uint8_t* q, const uint8_t* f, uint8_t weight, uint8_t* out,
              int n) {
  int j = 0;
#if TAVORA_ENLARGE_X86
  if (HasAvx2()) j = MixWide(p, q, f, weight, out, n);
  const __m128i z = _mm_setzero_si128();
  const __m128i fixed = _mm_set1_epi16(weight);
  for (; j + 16 <= n; j += 16) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i qv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + j));
    __m128i f_lo = fixed, f_hi = fixed;
    if (f) {
      const __m128i fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + j));
      f_lo = _mm_unpacklo_epi8(fv, z);
      f_hi = _mm_unpackhi_epi8(fv, z);
    }
    const __m128i lo = Mix8(_mm_unpacklo_epi8(pv, z), _mm_unpacklo_epi8(qv, z), f_lo);
    const __m128i hi = Mix8(_mm_unpackhi_epi8(pv, z), _mm_unpackhi_epi8(qv, z), f_hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; j < n; ++j) out[j] = Mix(p[j], q[j], f ? f[j] : weight);
}

// Per visible column: where its source pixel starts and how far it lies towards the next one.
struct ColumnPlan {
  static constexpr int kGroup = 5;  // columns whose pixels one 16-byte shuffle picks out
  std::vector<uint32_t> offset;     // byte offset of source column x
  std::vector<uint8_t> weight;      // the fraction, once per channel byte
  int blended = 0;                  // leading columns with x < w - 1 (x grows with the column)
  int wide = 0;                     // leading columns whose two pixels may be read 4 bytes wide
  // Leading groups of kGroup columns whose left pixels lie within the 15 bytes from the group's
  // first (so their right pixels lie within the 15 after that), with the shuffle that picks them.
  int groups = 0;
  std::vector<uint8_t> masks;

  explicit ColumnPlan(const Layout& L) {
    const int64_t step_x = int64_t(L.w) * (1 << kStepBits) / L.fw;
    const int ncols = L.c1 - L.c0;
    offset.resize(size_t(ncols));
    weight.resize(size_t(ncols) * 3);
    for (int i = 0; i < ncols; ++i) {
      const int64_t X = int64_t(L.c0 + i) * step_x;
      const int64_t x = X >> kStepBits;
      offset[size_t(i)] = uint32_t(x * 3);
      std::memset(&weight[size_t(i) * 3], int((X >> 6) & 255), 3);
      if (x < L.w - 1) blended = i + 1;
    }
    // The right pixel's 4-byte read ends at offset + 7; a row holds src_stride bytes.
    while (wide < blended && offset[size_t(wide)] + 7 <= L.src_stride) ++wide;
    // A group's right pixels are read 16 bytes wide from its first offset + 3.
    for (int first = 0; first + kGroup <= blended; first += kGroup, ++groups) {
      const uint32_t base = offset[size_t(first)];
      if (offset[size_t(first + kGroup - 1)] - base > 12 || base + 19 > L.src_stride) break;
      for (int k = 0; k < kGroup; ++k)
        for (int c = 0; c < 3; ++c)
          masks.push_back(uint8_t(offset[size_t(first + k)] - base + uint32_t(c)));
      masks.push_back(0x80);  // the sixteenth byte, overwritten by the next group
    }
  }
};

#if TAVORA_ENLARGE_X86
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// The left and right pixels of the plan's groups, a group a step; returns the columns done.
__attribute__((target("ssse3"))) int GatherGroups(const uint8_t* s, const ColumnPlan& plan,
                                                  uint8_t* l, uint8_t* r) {
  // Held in locals: the byte stores below could alias the plan's vectors for the compiler.
  const uint32_t* const offset = plan.offset.data();
  const uint8_t* const masks = plan.masks.data();
  const int groups = plan.groups;
  int i = 0;
  for (int g = 0; g < groups; ++g, i += ColumnPlan::kGroup) {
    const uint8_t* base = s + offset[i];
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 16 * g));
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l + 3 * i), _mm_shuffle_epi8(left, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 3 * i), _mm_shuffle_epi8(right, mask));
  }
  return i;
}
#endif

// Makes rows of the result, in any order, keeping the two source rows last interpolated across:
// they are pure functions of the row, so rows made by several makers, each with its own cache,
// are the same bytes. The last source column and row are not interpolated: they give the source
// pixel itself.
class RowMaker {
 public:
  // Throws std::bad_alloc when there is no memory for the cache.
  RowMaker(const Layout& L, const ColumnPlan& plan) : L_(L), plan_(plan) {
    // Room past the last column for the wide stores of the gathers.
    for (auto* row : {&cache_[0], &cache_[1], &left_, &right_})
      row->resize(size_t(plan.blended) * 3 + 16);
  }

  // Visible rows [first, last), counted from the bottom; made from the top down, the order in
  // which a decoder's rows come in, so that a maker fed in chunks reuses its cache across them.
  void Make(int first, int last) {
    const int64_t step_y = StepY(L_);
    const int blended = plan_.blended;
    const int ncols = L_.c1 - L_.c0;
    for (int k = last - 1; k >= first; --k) {
      const int r = L_.r0 + k;
      const int64_t Y = int64_t(r) * step_y;
      const int64_t y = Y >> kStepBits;
      const uint8_t* s = L_.SourceRow(y);
      uint8_t* out = L_.Out(r, L_.c0);
      int i = 0;
      if (y < L_.h - 1) {
        const uint8_t* top = Horizontal(y);
        const uint8_t* bottom = Horizontal(y + 1);
        MixBytes(bottom, top, nullptr, uint8_t((Y & 16383) >> 6), out, blended * 3);
        i = blended;
      }
      for (; i < ncols; ++i) std::memcpy(out + size_t(i) * 3, s + plan_.offset[size_t(i)], 3);
    }
  }

  static int64_t StepY(const Layout& L) { return int64_t(L.h) * (1 << kStepBits) / L.fh; }

 private:
  // Source row y interpolated across: each column's left and right pixels gathered side by side,
  // then mixed by the column's fraction.
  const uint8_t* Horizontal(int64_t y) {
    std::vector<uint8_t>& row = cache_[y & 1];
    if (cached_[y & 1] == y) return row.data();
    cached_[y & 1] = y;
    const uint8_t* s = L_.SourceRow(y);
    uint8_t* l = left_.data();
    uint8_t* r = right_.data();
    int i = 0;
#if TAVORA_ENLARGE_X86
    if (HasSsse3()) i = GatherGroups(s, plan_, l, r);
#endif
    for (; i < plan_.wide; ++i) {
      std::memcpy(l + 3 * i, s + plan_.offset[size_t(i)], 4);
      std::memcpy(r + 3 * i, s + plan_.offset[size_t(i)] + 3, 4);
    }
    for (; i < plan_.blended; ++i) {
      std::memcpy(l + 3 * i, s + plan_.offset[size_t(i)], 3);
      std::memcpy(r + 3 * i, s + plan_.offset[size_t(i)] + 3, 3);
    }
    MixBytes(r, l, plan_.weight.data(), 0, row.data(), plan_.blended * 3);
    return row.data();
  }

  const Layout& L_;
  const ColumnPlan& plan_;
  std::vector<uint8_t> cache_[2], left_, right_;
  int64_t cached_[2] = {-1, -1};
};

}  // namespace

void Enlarge(const Layout& L, Failure& failure) {
  const ColumnPlan plan(L);
  ParallelRows(L.r1 - L.r0, long(L.c1 - L.c0) * 3, [&](int first, int last) {
    try {
      RowMaker(L, plan).Make(first, last);
    } catch (const std::bad_alloc&) {
      failure.failed = true;
    }
  });
}

struct Enlarger::State {
  Layout L;
  ColumnPlan plan;
  RowMaker rows;
  explicit State(const Layout& layout) : L(layout), plan(L), rows(L, plan) {}
};

Enlarger::Enlarger(const Layout& L) : state_(std::make_unique<State>(L)) {}
Enlarger::~Enlarger() = default;

void Enlarger::MakeRows(int first, int last) {
  state_->rows.Make(first, last);
}

int64_t Enlarger::LowestSourceRow(const Layout& L, int first) {
  return (int64_t(L.r0 + first) * RowMaker::StepY(L)) >> kStepBits;
}

}  // namespace tavora::fit_detail
