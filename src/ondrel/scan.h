#pragma once
// The scan under the run loop: find the end of a run of plain bytes, counting the line feeds
// on the way, and blank a run in place. See note [SIMD scan] in scan.cpp.

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ondrel {

/// The bytes that end a plain run in one lexical state: one to four of them (unused slots
/// repeat the first), and the same set as a table for the scalar path.
struct RunStops {
  alignas(16) std::array<std::array<char, 16>, 5> lanes;  // each stop byte, then the line
                                                          // feed, sixteen times: the vectors
  std::array<char, 4> bytes;     // the stop bytes, padded by repeating bytes[0]
  std::array<bool, 256> isStop;  // isStop[b]: b is one of `bytes`
  int count;                     // 1: only bytes[0]; 2: bytes[0] and [1]; 4: all four

  constexpr RunStops(char a, char b, char c, char d)
      : lanes{}, bytes{a, b, c, d}, isStop{},
        count(b == a && c == a && d == a ? 1 : c == a && d == a ? 2 : 4) {
    for (size_t i = 0; i < 16; ++i) {
      for (size_t k = 0; k < 4; ++k) lanes[k][i] = bytes[k];
      lanes[4][i] = '\n';
    }
    for (char x : bytes) isStop[static_cast<unsigned char>(x)] = true;
  }
};

/// The line feeds a scan passed over.
struct LineFeeds {
  uint64_t count = 0;              // how many
  const char* last = nullptr;      // the last one, or nullptr when there was none
};

/// Replaces every byte of [p, end) that is not whitespace by a blank. The bytes from `end`
/// up to `room` (>= end) may be read and written back unchanged, which lets short runs
/// go in one vector.
void blankRun(char* p, char* end, const char* room);

/// The portable forms of findRunEnd (below) and blankRun, byte by byte; the same results
/// on every input.
const char* findRunEndScalar(const RunStops& stops, const char* p, const char* end,
                             LineFeeds& feeds);
void blankRunScalar(char* p, char* end);

/// True when findRunEnd and blankRun use SSE2.
bool scanUsesSse2();

// findRunEnd: the first byte of [p, end) that is in `stops`, or `end`; adds the line feeds
// before it to `feeds`. Uses the vector path where the machine has one; inline, since the
// run loop calls it for every run.
#if defined(__SSE2__)

namespace scan_detail {

template <int kCount>
struct StopVectors {
  __m128i s0, s1, s2, s3, feed;
  explicit StopVectors(const RunStops& stops)
      : s0(lane(stops, 0)), s1(lane(stops, 1)), s2(lane(stops, 2)), s3(lane(stops, 3)),
        feed(lane(stops, 4)) {}
  static __m128i lane(const RunStops& stops, size_t i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(stops.lanes[i].data()));
  }

  __m128i stopLanes(__m128i x) const {
    if constexpr (kCount == 1) return _mm_cmpeq_epi8(x, s0);
    __m128i a = _mm_or_si128(_mm_cmpeq_epi8(x, s0), _mm_cmpeq_epi8(x, s1));
    if constexpr (kCount == 2) return a;
    __m128i b = _mm_or_si128(_mm_cmpeq_epi8(x, s2), _mm_cmpeq_epi8(x, s3));
    return _mm_or_si128(a, b);
  }
  unsigned stopMask(__m128i x) const {
    return static_cast<unsigned>(_mm_movemask_epi8(stopLanes(x)));
  }
  unsigned feedMask(__m128i x) const {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, feed)));
  }
};

inline __m128i load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bits set in `x`, without needing a population-count instruction.
inline unsigned bitCount(unsigned x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0fu;
  return (x * 0x01010101u) >> 24;
}

// The sum of the sixteen byte counters of `counts`.
inline uint64_t sumBytes(__m128i counts) {
  __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// The last line feed of [start, stop), which holds at least one.
inline const char* lastFeed(const char* start, const char* stop) {
  const __m128i feed = _mm_set1_epi8('\n');
  size_t n = static_cast<size_t>(stop - start);
  while (n >= 16) {
    n -= 16;
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(start + n), feed)));
    if (mask != 0) return start + n + (31 - __builtin_clz(mask));
  }
  while (n > 0) {
    --n;
    if (start[n] == '\n') return start + n;
  }
  return nullptr;
}

}  // namespace scan_detail

/// See note [SIMD scan] in scan.cpp. `kCount` is stops.count.
template <int kCount>
__attribute__((always_inline)) inline const char* findRunEnd(const RunStops& stops, const char* p,
                                                           const char* end, LineFeeds& feeds) {
  if (p < end && stops.isStop[static_cast<unsigned char>(*p)]) return p;
  const char* start = p;
  const char* stop = end;
  const char* last = nullptr;  // the last line feed, when found in the final vector
  uint64_t count = 0;
  scan_detail::StopVectors<kCount> v(stops);
  // Line feeds of whole steps are counted in byte lanes, summed before a lane can overflow.
  __m128i counts = _mm_setzero_si128();
  unsigned steps = 0;
  bool counted = false;  // some step added to `counts`
  while (end - p >= 32) {
    __m128i x = scan_detail::load(p), y = scan_detail::load(p + 16);
    __m128i sx = v.stopLanes(x), sy = v.stopLanes(y);
    __m128i fx = _mm_cmpeq_epi8(x, v.feed), fy = _mm_cmpeq_epi8(y, v.feed);
    if (_mm_movemask_epi8(_mm_or_si128(sx, sy)) != 0) {
      unsigned s = static_cast<unsigned>(_mm_movemask_epi8(sx)) |
                   static_cast<unsigned>(_mm_movemask_epi8(sy)) << 16;
      unsigned f = static_cast<unsigned>(_mm_movemask_epi8(fx)) |
                   static_cast<unsigned>(_mm_movemask_epi8(fy)) << 16;
      unsigned at = static_cast<unsigned>(__builtin_ctz(s));
      f &= (1u << at) - 1;
      if (f != 0) {
        count += scan_detail::bitCount(f);
        last = p + (31 - __builtin_clz(f));
      }
      stop = p + at;
      goto found;
    }
    counted = true;
    counts = _mm_sub_epi8(_mm_sub_epi8(counts, fx), fy);
    if (++steps == 127) {
      count += scan_detail::sumBytes(counts);
      counts = _mm_setzero_si128();
      steps = 0;
    }
    p += 32;
  }
  {
    const char* base = p;
    unsigned fresh = 0xffff;
    if (end - p >= 16) {
      // One more vector, then the tail.
      __m128i x = scan_detail::load(p);
      unsigned s = v.stopMask(x), f = v.feedMask(x);
      if (s != 0) {
        unsigned at = static_cast<unsigned>(__builtin_ctz(s));
        f &= (1u << at) - 1;
        stop = p + at;
      }
      if (f != 0) {
        count += scan_detail::bitCount(f);
        last = p + (31 - __builtin_clz(f));
      }
      if (s != 0) goto found;
      p += 16;
    }
    if (p == end) goto found;
    if (end - start < 16) {
      LineFeeds tail;
      stop = findRunEndScalar(stops, p, end, tail);
      count += tail.count;
      if (tail.last != nullptr) last = tail.last;
      goto found;
    }
    // The last sixteen bytes again, without those already seen.
    base = end - 16;
    fresh = ~((1u << (p - base)) - 1) & 0xffff;
    __m128i x = scan_detail::load(base);
    unsigned s = v.stopMask(x) & fresh, f = v.feedMask(x) & fresh;
    if (s != 0) {
      unsigned at = static_cast<unsigned>(__builtin_ctz(s));
      f &= (1u << at) - 1;
      stop = base + at;
    }
    if (f != 0) {
      count += scan_detail::bitCount(f);
      last = base + (31 - __builtin_clz(f));
    }
  }
found:
  if (counted) count += scan_detail::sumBytes(counts);
  if (count != 0) {
    feeds.count += count;
    feeds.last = last != nullptr ? last : scan_detail::lastFeed(start, stop);
  }
  return stop;
}

#else

template <int kCount>
inline const char* findRunEnd(const RunStops& stops, const char* p, const char* end,
                              LineFeeds& feeds) {
  return findRunEndScalar(stops, p, end, feeds);
}

#endif

/// findRunEnd for any `stops`.
inline const char* findRunEnd(const RunStops& stops, const char* p, const char* end,
                              LineFeeds& feeds) {
  switch (stops.count) {
    case 1: return findRunEnd<1>(stops, p, end, feeds);
    case 2: return findRunEnd<2>(stops, p, end, feeds);
    default: return findRunEnd<4>(stops, p, end, feeds);
  }
}

}  // namespace ondrel
