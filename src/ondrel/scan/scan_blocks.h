#pragma once
// The stop masks of 64-byte blocks, one form per instruction level (BlockLevel), for the
// run loop (note [block masks] in run_loop.cpp). Every function is inline: the loop is
// compiled once per form, with the form's functions inside it.

#include <cstdint>

#include "ondrel/scan/scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ondrel {

/// The stop bytes of one lexical state, as template arguments (unused slots repeat the
/// first), so that each level's mask compares against constants.
template <char kA, char kB = kA, char kC = kA, char kD = kA>
struct BlockStops {
  static constexpr bool has(char x) { return x == kA || x == kB || x == kC || x == kD; }
};

namespace scan_detail {

// Two stop bytes that differ in one bit are found with one compare: or-ing that bit into
// every byte makes both the same ('"' 0x22 and '#' 0x23 both read 0x23). The four stops
// are paired so that as many pairs as can be are such.
constexpr bool oneBit(char x, char y) {
  auto d = static_cast<unsigned char>(x ^ y);
  return d != 0 && (d & (d - 1)) == 0;
}
constexpr int mergedPairs(char a, char b, char c, char d) {
  return (oneBit(a, b) ? 1 : 0) + (oneBit(c, d) ? 1 : 0);
}
// 0: (a b)(c d), 1: (a c)(b d), 2: (a d)(b c).
constexpr int bestPairing(char a, char b, char c, char d) {
  int first = mergedPairs(a, b, c, d), second = mergedPairs(a, c, b, d),
      third = mergedPairs(a, d, b, c);
  return first >= second && first >= third ? 0 : second >= third ? 1 : 2;
}

}  // namespace scan_detail

// note [range blanks]
// Each form also blanks a range, for blankRun and for the ranges the run loop noted (note
// [blanks deferred] in run_loop.cpp), in its own width: every step one vector, its lanes
// past the range written back as they were, so that a range of any length takes its steps
// and one branch that ends them (the AVX2 blankRun, scan_avx2.cpp, has the same shape).
// The bytes up to `room` may be read and written back so; nearer the end of what the
// reader holds, the bytes go one at a time.

/// Byte by byte: bit i of stops() is set when byte i of the 64 at `p` is a stop.
struct ScalarBlocks {
  static void blankRange(char* from, char* to, const char*) { blankRunScalar(from, to); }

  template <char kA, char kB, char kC, char kD>
  static uint64_t stops(BlockStops<kA, kB, kC, kD> set, const char* p) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(set.has(p[i])) << i;
    return mask;
  }
};

#if defined(__SSE2__)

/// Four vectors of sixteen bytes.
struct Sse2Blocks {
  static inline void blankRange(char* from, char* to, const char* room) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    char* q = from;
    for (; q < to && room - q >= 16; q += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const auto left = static_cast<char>(to - q < 16 ? to - q : 16);
      auto is = [x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
      const __m128i space =
          _mm_or_si128(_mm_or_si128(is(' '), is('\n')), _mm_or_si128(is('\t'), is('\r')));
      const __m128i blanked = _mm_andnot_si128(space, _mm_cmplt_epi8(lanes, _mm_set1_epi8(left)));
      const __m128i out =
          _mm_or_si128(_mm_andnot_si128(blanked, x), _mm_and_si128(blanked, _mm_set1_epi8(' ')));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), out);
    }
    if (q < to) blankRunScalar(q, to);
  }

  template <char kA, char kB, char kC, char kD>
  __attribute__((always_inline)) static inline uint64_t stops(BlockStops<kA, kB, kC, kD>,
                                                              const char* p) {
    constexpr int pairing = scan_detail::bestPairing(kA, kB, kC, kD);
    constexpr char kP = kA, kQ = pairing == 0 ? kB : pairing == 1 ? kC : kD;
    constexpr char kR0 = pairing == 0 ? kC : kB, kS0 = pairing == 2 ? kC : kD;
    // A byte of the second pair that the first has (the padding) is left out of it.
    constexpr char kR = kR0 == kP || kR0 == kQ ? kS0 : kR0;
    constexpr char kS = kS0 == kP || kS0 == kQ ? kR : kS0;
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      __m128i hit = pair<kP, kQ>(x);
      if constexpr (kR != kP && kR != kQ) hit = _mm_or_si128(hit, pair<kR, kS>(x));
      mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return mask;
  }

 private:
  // The lanes equal to kX or kY (note in scan_detail::oneBit).
  template <char kX, char kY>
  __attribute__((always_inline)) static inline __m128i pair(__m128i x) {
    if constexpr (kX == kY) {
      return _mm_cmpeq_epi8(x, _mm_set1_epi8(kX));
    } else if constexpr (scan_detail::oneBit(kX, kY)) {
      return _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(static_cast<char>(kX ^ kY))),
                            _mm_set1_epi8(static_cast<char>(kX | kY)));
    } else {
      return _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(kX)),
                          _mm_cmpeq_epi8(x, _mm_set1_epi8(kY)));
    }
  }
};

#endif

}  // namespace ondrel
