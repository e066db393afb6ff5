// The AVX2 twins of the whole-stretch scans (note [scan levels] in scan.cpp): the SSE2
// forms with vectors of 32 bytes and a population-count instruction. Every function here
// carries its target attribute, so nothing else in the program is compiled for AVX2, and
// they are only called where the processor has it.

#include "ondrel/scan_kernels.h"

#if ONDREL_SCAN_AVX2

#include <immintrin.h>

#define ONDREL_AVX2 __attribute__((target("avx2,popcnt")))

namespace ondrel {

namespace {

ONDREL_AVX2 inline __m256i load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ONDREL_AVX2 inline uint32_t maskOf(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lanes));
}

// Tab, line feed, carriage return and space: haxe's whitespace.
ONDREL_AVX2 inline __m256i whitespaceLanes(__m256i x) {
  __m256i tabOrFeed = _mm256_sub_epi8(x, _mm256_set1_epi8(9));  // 9, 10 -> 0, 1
  __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(tabOrFeed, _mm256_set1_epi8(1)), tabOrFeed);
  __m256i other = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r')),
                                  _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')));
  return _mm256_or_si256(low, other);
}

ONDREL_AVX2 inline void blankVector(char* p) {
  __m256i x = load(p);
  __m256i out = _mm256_blendv_epi8(_mm256_set1_epi8(' '), x, whitespaceLanes(x));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
}

// As the SSE2 form: the tail is blanked by storing the last 32 bytes again (blanking is
// idempotent); a run shorter than a vector goes to the SSE2 form, which takes it in one
// vector where the buffer has room.
ONDREL_AVX2 void blankRunAvx2(char* p, char* end, const char* room) {
  if (end - p < 32) return scan_detail::kSse2Kernels.blankRun(p, end, room);
  char* last = end - 32;
  for (; p < last; p += 32) blankVector(p);
  blankVector(last);
}

// 64 bytes a step: the breaks of the step are counted with one population count, and the
// step that last had one is remembered; where its last break ends is worked out once, at
// the end. Carriage returns cost a branch only in the steps that hold one. A carriage return is a break unless a line feed follows it, in the
// next lane or as the first byte of the next step.
ONDREL_AVX2 LineBreaks countLineBreaksAvx2(const char* p, const char* end, int next) {
  LineBreaks breaks;
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i ret = _mm256_set1_epi8('\r');
  uint64_t count = 0;
  const char* lastStep = nullptr;
  uint64_t lastEnds = 0;
  for (; end - p >= 64; p += 64) {
    __m256i x = load(p), y = load(p + 32);
    uint64_t ends = maskOf(_mm256_cmpeq_epi8(x, feed)) |
                    static_cast<uint64_t>(maskOf(_mm256_cmpeq_epi8(y, feed))) << 32;
    __m256i rx = _mm256_cmpeq_epi8(x, ret), ry = _mm256_cmpeq_epi8(y, ret);
    __m256i anyReturn = _mm256_or_si256(rx, ry);
    if (!_mm256_testz_si256(anyReturn, anyReturn)) {  // rare outside Windows files
      uint64_t returns = maskOf(rx) | static_cast<uint64_t>(maskOf(ry)) << 32;
      int after = end - p > 64 ? static_cast<unsigned char>(p[64]) : next;
      uint64_t feedAfter = (ends >> 1) | (static_cast<uint64_t>(after == '\n') << 63);
      ends |= returns & ~feedAfter;
    }
    count += static_cast<uint64_t>(__builtin_popcountll(ends));
    lastStep = ends != 0 ? p : lastStep;
    lastEnds = ends != 0 ? ends : lastEnds;
  }
  breaks.count = count;
  if (lastStep != nullptr) breaks.lastEnd = lastStep + (64 - __builtin_clzll(lastEnds));
  LineBreaks tail = scan_detail::kSse2Kernels.countLineBreaks(p, end, next);
  breaks.count += tail.count;
  if (tail.lastEnd != nullptr) breaks.lastEnd = tail.lastEnd;
  return breaks;
}

ONDREL_AVX2 bool hasHighByteAvx2(const char* p, const char* end) {
  for (; end - p >= 128; p += 128) {
    __m256i a = _mm256_or_si256(load(p), load(p + 32));
    __m256i b = _mm256_or_si256(load(p + 64), load(p + 96));
    if (maskOf(_mm256_or_si256(a, b)) != 0) return true;
  }
  return scan_detail::kSse2Kernels.hasHighByte(p, end);
}

}  // namespace

namespace scan_detail {
const ScanKernels kAvx2Kernels{blankRunAvx2, countLineBreaksAvx2, hasHighByteAvx2};
}  // namespace scan_detail

}  // namespace ondrel

#endif
