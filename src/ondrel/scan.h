#pragma once
// The scan under the run loop: find the end of a run of plain bytes and blank a run in place;
// and, for positions, count line breaks and spot bytes above 127. See note [SIMD scan] in
// scan.cpp.

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// AVX2 twins of the whole-stretch scans, compiled with target attributes and used where the
// processor has AVX2 (scan_avx2.cpp).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define ONDREL_SCAN_AVX2 1
#else
#define ONDREL_SCAN_AVX2 0
#endif

namespace ondrel {

/// The bytes that end a plain run in one lexical state: one to four of them (unused slots
/// repeat the first), and the same set as a table for the scalar path.
struct RunStops {
  alignas(16) std::array<std::array<char, 16>, 4> lanes;  // each stop byte sixteen times
  std::array<char, 4> bytes;     // the stop bytes, padded by repeating bytes[0]
  std::array<bool, 256> isStop;  // isStop[b]: b is one of `bytes`
  int count;                     // 1: only bytes[0]; 2: bytes[0] and [1]; 4: all four

  constexpr RunStops(char a, char b, char c, char d)
      : lanes{}, bytes{a, b, c, d}, isStop{},
        count(b == a && c == a && d == a ? 1 : c == a && d == a ? 2 : 4) {
    for (size_t i = 0; i < 16; ++i) {
      for (size_t k = 0; k < 4; ++k) lanes[k][i] = bytes[k];
    }
    for (char x : bytes) isStop[static_cast<unsigned char>(x)] = true;
  }
};

/// Replaces every byte of [p, end) that is not whitespace by a blank. The bytes from `end`
/// up to `room` (>= end) may be read and written back unchanged, which lets short runs
/// go in one vector.
void blankRun(char* p, char* end, const char* room);

/// The line breaks of a text as haxe counts them: a line feed, a carriage return, or the
/// two as one ("\r\n").
struct LineBreaks {
  uint64_t count = 0;              // how many end in the range
  const char* lastEnd = nullptr;   // one past the last of them, nullptr when there is none
};

/// The line breaks that end in [p, end). `next` is the byte after `end` (0..255), or -1
/// when the text ends there: a carriage return at end - 1 is a break of its own unless a
/// line feed follows it.
LineBreaks countLineBreaks(const char* p, const char* end, int next);

/// What positions need of a stretch of input, in one pass: its line breaks (as
/// countLineBreaks counts them) and whether a byte is above 127.
struct StretchFacts {
  LineBreaks breaks;
  bool high = false;
};
StretchFacts scanStretch(const char* p, const char* end, int next);

/// The portable forms of findRunEnd (below), blankRun, countLineBreaks and scanStretch,
/// byte by byte; the same results on every input.
const char* findRunEndScalar(const RunStops& stops, const char* p, const char* end);
void blankRunScalar(char* p, char* end);
LineBreaks countLineBreaksScalar(const char* p, const char* end, int next);
bool hasHighByteScalar(const char* p, const char* end);
StretchFacts scanStretchScalar(const char* p, const char* end, int next);

/// True when the scans use SSE2.
bool scanUsesSse2();

/// Which vector instructions a set of scans, and the run loop, use (note [scan levels]).
enum class ScanLevel { Scalar, Sse2, Avx2 };
/// True when this build has the level's scans and this processor runs them.
bool scanLevelAvailable(ScanLevel level);
/// The level the program uses: the highest available one, picked at start-up.
ScanLevel activeScanLevel();

// findRunEnd: the first byte of [p, end) that is in `stops`, or `end`. Uses the vector path
// where the machine has one; inline, since the run loop calls it for every run.
#if defined(__SSE2__)

namespace scan_detail {

template <int kCount>
struct StopVectors {
  __m128i s0, s1, s2, s3;
  explicit StopVectors(const RunStops& stops)
      : s0(lane(stops, 0)), s1(lane(stops, 1)), s2(lane(stops, 2)), s3(lane(stops, 3)) {}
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
};

inline __m128i load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace scan_detail

/// See note [SIMD scan] in scan.cpp. `kCount` is stops.count.
template <int kCount>
__attribute__((always_inline)) inline const char* findRunEnd(const RunStops& stops, const char* p,
                                                           const char* end) {
  if (p < end && stops.isStop[static_cast<unsigned char>(*p)]) return p;
  const char* start = p;
  scan_detail::StopVectors<kCount> v(stops);
  while (end - p >= 32) {
    __m128i sx = v.stopLanes(scan_detail::load(p)), sy = v.stopLanes(scan_detail::load(p + 16));
    if (_mm_movemask_epi8(_mm_or_si128(sx, sy)) != 0) {
      unsigned s = static_cast<unsigned>(_mm_movemask_epi8(sx)) |
                   static_cast<unsigned>(_mm_movemask_epi8(sy)) << 16;
      return p + __builtin_ctz(s);
    }
    p += 32;
  }
  if (end - p >= 16) {
    // One more vector, then the tail.
    unsigned s = v.stopMask(scan_detail::load(p));
    if (s != 0) return p + __builtin_ctz(s);
    p += 16;
  }
  if (p == end) return end;
  if (end - start < 16) return findRunEndScalar(stops, p, end);
  // The last sixteen bytes again, without those already seen.
  const char* base = end - 16;
  unsigned fresh = ~((1u << (p - base)) - 1) & 0xffff;
  unsigned s = v.stopMask(scan_detail::load(base)) & fresh;
  return s != 0 ? base + __builtin_ctz(s) : end;
}

#else

template <int kCount>
inline const char* findRunEnd(const RunStops& stops, const char* p, const char* end) {
  return findRunEndScalar(stops, p, end);
}

#endif

/// findRunEnd for any `stops`.
inline const char* findRunEnd(const RunStops& stops, const char* p, const char* end) {
  switch (stops.count) {
    case 1: return findRunEnd<1>(stops, p, end);
    case 2: return findRunEnd<2>(stops, p, end);
    default: return findRunEnd<4>(stops, p, end);
  }
}

}  // namespace ondrel
