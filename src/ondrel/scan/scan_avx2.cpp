// The AVX2 twins of the whole-stretch scans (note [scan levels] in scan.cpp): the SSE2
// forms with vectors of 32 bytes and a population-count instruction. Every function here
// carries its target attribute, so nothing else in the program is compiled for AVX2, and
// they are only called where the processor has it.

#include "ondrel/scan/scan_kernels.h"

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

// As the SSE2 form, 32 bytes a step (note [range blanks] in scan_blocks.h).
ONDREL_AVX2 void blankRunAvx2(char* p, char* end, const char* room) {
  const __m256i lanes =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  char* q = p;
  for (; q < end && room - q >= 32; q += 32) {
    const __m256i x = load(q);
    const auto left = static_cast<char>(end - q < 32 ? end - q : 32);
    const __m256i space =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')),
                                        _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n'))),
                        _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\t')),
                                        _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r'))));
    const __m256i inRange = _mm256_cmpgt_epi8(_mm256_set1_epi8(left), lanes);
    const __m256i blanked = _mm256_andnot_si256(space, inRange);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q),
                        _mm256_blendv_epi8(x, _mm256_set1_epi8(' '), blanked));
  }
  if (q < end) blankRunScalar(q, end);
}

// 64 bytes a step: the breaks of the step are counted with one population count, and the
// step that last had one is remembered; where its last break ends is worked out once, at
// the end. Carriage returns cost a branch only in the steps that hold one. A carriage
// return is a break unless a line feed follows it, in the next lane or as the first byte
// of the next step.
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

// The sum of the 32 byte counters of `counts`, each at most 255.
ONDREL_AVX2 inline uint64_t sumBytes(__m256i counts) {
  __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
  __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(half)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
}

// One past the last line feed of [p, end), which holds one.
ONDREL_AVX2 inline const char* lastFeedEnd(const char* p, const char* end) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const char* q = end;
  while (q - p >= 32) {
    q -= 32;
    uint32_t m = maskOf(_mm256_cmpeq_epi8(load(q), feed));
    if (m != 0) return q + (32 - __builtin_clz(m));
  }
  while (q > p) {
    if (*--q == '\n') return q + 1;
  }
  return nullptr;
}

// As the SSE2 form: line feeds counted in byte lanes, carriage returns and high bytes only
// noted; a stretch with a carriage return is counted again, exactly. 128 bytes a step, the
// four vectors' feeds added up before they join the counters, so that the loop's own
// bookkeeping is paid once per four loads.
ONDREL_AVX2 StretchFacts scanStretchAvx2(const char* p, const char* end, int next) {
  StretchFacts facts;
  const char* start = p;
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i ret = _mm256_set1_epi8('\r');
  __m256i counts = _mm256_setzero_si256(), returns = _mm256_setzero_si256();
  __m256i highs = _mm256_setzero_si256();
  unsigned steps = 0;
  uint64_t feeds = 0;
  for (; end - p >= 128; p += 128) {
    __m256i x0 = load(p), x1 = load(p + 32), x2 = load(p + 64), x3 = load(p + 96);
    __m256i f01 = _mm256_add_epi8(_mm256_cmpeq_epi8(x0, feed), _mm256_cmpeq_epi8(x1, feed));
    __m256i f23 = _mm256_add_epi8(_mm256_cmpeq_epi8(x2, feed), _mm256_cmpeq_epi8(x3, feed));
    counts = _mm256_sub_epi8(counts, _mm256_add_epi8(f01, f23));  // up to 4 a lane a step
    __m256i r01 = _mm256_or_si256(_mm256_cmpeq_epi8(x0, ret), _mm256_cmpeq_epi8(x1, ret));
    __m256i r23 = _mm256_or_si256(_mm256_cmpeq_epi8(x2, ret), _mm256_cmpeq_epi8(x3, ret));
    returns = _mm256_or_si256(returns, _mm256_or_si256(r01, r23));
    highs =
        _mm256_or_si256(highs, _mm256_or_si256(_mm256_or_si256(x0, x1), _mm256_or_si256(x2, x3)));
    if (++steps == 63) {
      feeds += sumBytes(counts);
      counts = _mm256_setzero_si256();
      steps = 0;
    }
  }
  for (; end - p >= 32; p += 32) {  // at most three, which keeps each lane below 256
    __m256i x = load(p);
    counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(x, feed));
    returns = _mm256_or_si256(returns, _mm256_cmpeq_epi8(x, ret));
    highs = _mm256_or_si256(highs, x);
  }
  feeds += sumBytes(counts);
  bool anyReturn = !_mm256_testz_si256(returns, returns);
  facts.high = maskOf(highs) != 0;
  for (; p < end; ++p) {
    feeds += *p == '\n';
    anyReturn |= *p == '\r';
    facts.high |= static_cast<unsigned char>(*p) > 127;
  }
  if (anyReturn) {
    facts.breaks = countLineBreaksAvx2(start, end, next);
  } else if (feeds != 0) {
    facts.breaks.count = feeds;
    facts.breaks.lastEnd = lastFeedEnd(start, end);
  }
  return facts;
}

}  // namespace

namespace scan_detail {
const ScanKernels kAvx2Kernels{blankRunAvx2, countLineBreaksAvx2, scanStretchAvx2};
}  // namespace scan_detail

}  // namespace ondrel

#endif
