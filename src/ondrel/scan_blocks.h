#pragma once
// The stop masks of 64-byte blocks, one set per instruction level, for the run loop (note
// [block masks] in lib_states.cpp). Every function is inline: the loop is compiled once per
// level, with the level's functions inside it.

#include <cstdint>

#include "ondrel/scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if ONDREL_SCAN_AVX2
#include <immintrin.h>
#endif

namespace ondrel {

/// The stop bytes of one lexical state, as template arguments (unused slots repeat the
/// first), so that each level's mask compares against constants.
template <char kA, char kB = kA, char kC = kA, char kD = kA>
struct BlockStops {
  static constexpr bool has(char x) { return x == kA || x == kB || x == kC || x == kD; }
};

/// Byte by byte: bit i of stops() is set when byte i of the 64 at `p` is a stop.
struct ScalarBlocks {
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
  template <char kA, char kB, char kC, char kD>
  __attribute__((always_inline)) static inline uint64_t stops(BlockStops<kA, kB, kC, kD>,
                                                              const char* p) {
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      __m128i hit = _mm_cmpeq_epi8(x, _mm_set1_epi8(kA));
      if constexpr (kB != kA) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(kB)));
      if constexpr (kC != kA) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(kC)));
      if constexpr (kD != kA) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(kD)));
      mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return mask;
  }
};

#endif

#if ONDREL_SCAN_AVX2

// The run loop's AVX2 form carries the same attribute (lib_states.cpp).
#define ONDREL_AVX2_TARGET __attribute__((target("avx2,popcnt,bmi")))

/// Two vectors of 32 bytes.
struct Avx2Blocks {
  template <char kA, char kB, char kC, char kD>
  ONDREL_AVX2_TARGET __attribute__((always_inline)) static inline uint64_t stops(
      BlockStops<kA, kB, kC, kD>, const char* p) {
    uint64_t mask = 0;
    for (int i = 0; i < 2; ++i) {
      __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
      __m256i hit = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(kA));
      if constexpr (kB != kA) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(kB)));
      if constexpr (kC != kA) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(kC)));
      if constexpr (kD != kA) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(kD)));
      mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit))) << (32 * i);
    }
    return mask;
  }
};

#endif

}  // namespace ondrel
