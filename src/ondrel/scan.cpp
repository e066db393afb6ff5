#include "ondrel/scan.h"

#include "ondrel/charclass.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ondrel {

// note [SIMD scan]
// Most input bytes are plain: in their lexical state they change nothing and come out as
// themselves (selected text) or as a blank unless they are whitespace (unselected text).
// Only a few bytes per state stop a run (note [plain runs] in lib_states.cpp), so the run
// loop asks for the end of the run and hands the whole run to one copy or one blank.
//
// Finding the end: sixteen bytes are loaded at a time and compared with each stop byte and
// with the line feed; the two compare results become two 16-bit masks. The first set bit
// of the stop mask is the run's end. The line feeds before it are counted from the feed
// mask in the same step (a population count of the bits below the end), and the highest of
// those bits gives the last line feed, which is all that positions need (the current line's
// number and where it began). Two loads make one step of 32 bytes on long runs. A tail
// shorter than a vector is scanned by loading the last sixteen bytes of the range again
// and dropping the bits of the bytes already seen, so no load ever leaves the range; a
// range shorter than a vector goes byte by byte.
//
// Blanking: whitespace is the bytes 9..13 and 28..32, two ranges of five, each tested with
// one subtraction and an unsigned minimum. A lane keeps its byte where it is whitespace and
// takes a blank elsewhere. The tail is blanked by storing the last sixteen bytes again:
// blanking is idempotent, so bytes blanked twice stay right.
//
// The scalar forms do the same byte by byte with a table; a test runs both on the same
// inputs, and the run loop cannot tell them apart.

const char* findRunEndScalar(const RunStops& stops, const char* p, const char* end,
                             LineFeeds& feeds) {
  for (; p < end; ++p) {
    char c = *p;
    if (stops.isStop[static_cast<unsigned char>(c)]) break;
    if (c == '\n') {
      ++feeds.count;
      feeds.last = p;
    }
  }
  return p;
}

void blankRunScalar(char* p, char* end) {
  for (; p < end; ++p) {
    if (!isWhitespace(*p)) *p = ' ';
  }
}

#if defined(__SSE2__)

namespace {

struct StopVectors {
  __m128i s0, s1, s2, s3, feed;
  explicit StopVectors(const RunStops& stops)
      : s0(lane(stops, 0)), s1(lane(stops, 1)), s2(lane(stops, 2)), s3(lane(stops, 3)),
        feed(lane(stops, 4)) {}
  static __m128i lane(const RunStops& stops, size_t i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(stops.lanes[i].data()));
  }

  __m128i stopLanes(__m128i x) const {
    __m128i a = _mm_or_si128(_mm_cmpeq_epi8(x, s0), _mm_cmpeq_epi8(x, s1));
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

inline __m128i whitespaceLanes(__m128i x) {
  const __m128i four = _mm_set1_epi8(4);
  __m128i low = _mm_sub_epi8(x, _mm_set1_epi8(9));    // 9..13 -> 0..4
  __m128i high = _mm_sub_epi8(x, _mm_set1_epi8(28));  // 28..32 -> 0..4
  __m128i inLow = _mm_cmpeq_epi8(_mm_min_epu8(low, four), low);
  __m128i inHigh = _mm_cmpeq_epi8(_mm_min_epu8(high, four), high);
  return _mm_or_si128(inLow, inHigh);
}

inline void blankVector(char* p) {
  __m128i x = load(p);
  __m128i ws = whitespaceLanes(x);
  __m128i out = _mm_or_si128(_mm_and_si128(ws, x), _mm_andnot_si128(ws, _mm_set1_epi8(' ')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
}

// The sum of the sixteen byte counters of `counts`.
inline uint64_t sumBytes(__m128i counts) {
  __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// The last line feed of [start, stop), which holds at least one.
const char* lastFeed(const char* start, const char* stop) {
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

}  // namespace

const char* findRunEnd(const RunStops& stops, const char* p, const char* end, LineFeeds& feeds) {
  if (p < end && stops.isStop[static_cast<unsigned char>(*p)]) return p;
  const char* start = p;
  const char* stop = end;
  const char* last = nullptr;  // the last line feed, when found in the final vector
  uint64_t count = 0;
  StopVectors v(stops);
  // Line feeds of whole steps are counted in byte lanes, summed before a lane can overflow.
  __m128i counts = _mm_setzero_si128();
  unsigned steps = 0;
  bool counted = false;  // some step added to `counts`
  while (end - p >= 32) {
    __m128i x = load(p), y = load(p + 16);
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
        count += bitCount(f);
        last = p + (31 - __builtin_clz(f));
      }
      stop = p + at;
      goto found;
    }
    counted = true;
    counts = _mm_sub_epi8(_mm_sub_epi8(counts, fx), fy);
    if (++steps == 127) {
      count += sumBytes(counts);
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
      __m128i x = load(p);
      unsigned s = v.stopMask(x), f = v.feedMask(x);
      if (s != 0) {
        unsigned at = static_cast<unsigned>(__builtin_ctz(s));
        f &= (1u << at) - 1;
        stop = p + at;
      }
      if (f != 0) {
        count += bitCount(f);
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
    __m128i x = load(base);
    unsigned s = v.stopMask(x) & fresh, f = v.feedMask(x) & fresh;
    if (s != 0) {
      unsigned at = static_cast<unsigned>(__builtin_ctz(s));
      f &= (1u << at) - 1;
      stop = base + at;
    }
    if (f != 0) {
      count += bitCount(f);
      last = base + (31 - __builtin_clz(f));
    }
  }
found:
  if (counted) count += sumBytes(counts);
  if (count != 0) {
    feeds.count += count;
    feeds.last = last != nullptr ? last : lastFeed(start, stop);
  }
  return stop;
}

void blankRun(char* p, char* end) {
  if (end - p < 16) return blankRunScalar(p, end);
  char* last = end - 16;
  for (; p < last; p += 16) blankVector(p);
  blankVector(last);
}

bool scanUsesSse2() { return true; }

#else

const char* findRunEnd(const RunStops& stops, const char* p, const char* end, LineFeeds& feeds) {
  return findRunEndScalar(stops, p, end, feeds);
}

void blankRun(char* p, char* end) { blankRunScalar(p, end); }

bool scanUsesSse2() { return false; }

#endif

}  // namespace ondrel
