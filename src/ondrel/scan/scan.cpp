#include "ondrel/scan/scan.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ondrel/scan/charclass.h"
#include "ondrel/scan/scan_blocks.h"
#include "ondrel/scan/scan_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ondrel {

// note [SIMD scan]
// Most input bytes are plain: in their lexical state they change nothing and come out as
// themselves (selected text) or as a blank unless they are whitespace (unselected text).
// The run loop finds where a run of them ends in the stop masks of 64-byte blocks (note
// [block masks] in run_loop.cpp) and blanks the unselected ones a range at a time (note
// [blanks deferred] there). What it needs besides, over ranges and whole
// stretches, is here.
//
// Blanking: whitespace is tab, line feed, carriage return and space, as haxe has it; a lane
// keeps its byte where it is one of them or lies past the range, and takes a blank
// elsewhere. Every step is one whole vector, for a range of any length; within a vector of
// the end of what the reader holds the bytes go one at a time (note [range blanks] in
// scan_blocks.h).
//
// Line breaks: sixteen lanes of byte counters, each adding the breaks that end at it, a
// line feed or a carriage return whose next byte (the same lane of a load one byte on) is
// none; the last break is looked for only once, backwards from the end (the AVX2 twin
// counts a step of 64 bytes with one population count instead). The run loop counts no
// lines: positions are worked out only when a message needs one, or once per stretch of
// the reader's window (note [positions] in lib_position.cpp), where one pass counts the
// line feeds and notes carriage returns and bytes above 127.
//
// The scalar forms do the same byte by byte; a test runs every level on the same inputs,
// and the run loop cannot tell them apart.

void blankRunScalar(char* p, char* end) {
  for (; p < end; ++p) {
    if (!isWhitespace(*p)) *p = ' ';
  }
}

LineBreaks countLineBreaksScalar(const char* p, const char* end, int next) {
  LineBreaks breaks;
  for (; p < end; ++p) {
    int after = p + 1 < end ? static_cast<unsigned char>(p[1]) : next;
    if (*p == '\n' || (*p == '\r' && after != '\n')) {
      ++breaks.count;
      breaks.lastEnd = p + 1;
    }
  }
  return breaks;
}

bool hasHighByteScalar(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) > 127) return true;
  }
  return false;
}

StretchFacts scanStretchScalar(const char* p, const char* end, int next) {
  return StretchFacts{countLineBreaksScalar(p, end, next), hasHighByteScalar(p, end)};
}

#if defined(__SSE2__)

namespace {

inline __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One step shape for every length (note [range blanks] in scan_blocks.h).
void blankRunSse2(char* p, char* end, const char* room) { Sse2Blocks::blankRange(p, end, room); }

// The sum of the sixteen byte counters of `counts`.
inline uint64_t sumBytes(__m128i counts) {
  __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// One past the last line break that ends in [p, end), or nullptr: the highest line feed or
// carriage return, sixteen bytes at a time from the end. A carriage return found so is a
// break of its own unless it is the last byte and `next` is a line feed, since a line feed
// after it would have been found first.
const char* lastBreakEnd(const char* p, const char* end, int next) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i ret = _mm_set1_epi8('\r');
  const char* q = end;
  while (q - p >= 16) {
    q -= 16;
    __m128i x = load(q);
    auto m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, feed), _mm_cmpeq_epi8(x, ret))));
    while (m != 0) {
      int i = 31 - __builtin_clz(m);
      const char* at = q + i;
      if (*at == '\n' || at + 1 < end || next != '\n') return at + 1;
      m &= ~(1u << i);
    }
  }
  while (q > p) {
    --q;
    if (*q == '\n' || (*q == '\r' && (q + 1 < end ? q[1] : next) != '\n')) return q + 1;
  }
  return nullptr;
}

LineBreaks countLineBreaksSse2(const char* p, const char* end, int next) {
  LineBreaks breaks;
  const char* start = p;
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i ret = _mm_set1_epi8('\r');
  // Each lane counts the breaks that end at it: a line feed, or a carriage return whose
  // next byte (the same lane of the vector one byte on) is none. Summed before a lane can
  // overflow.
  __m128i counts = _mm_setzero_si128();
  unsigned steps = 0;
  for (; end - p > 16; p += 16) {
    __m128i x = load(p);
    __m128i feedAfter = _mm_cmpeq_epi8(load(p + 1), feed);
    __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(x, feed), _mm_andnot_si128(feedAfter, _mm_cmpeq_epi8(x, ret)));
    counts = _mm_sub_epi8(counts, ends);
    if (++steps == 255) {
      breaks.count += sumBytes(counts);
      counts = _mm_setzero_si128();
      steps = 0;
    }
  }
  breaks.count += sumBytes(counts) + countLineBreaksScalar(p, end, next).count;
  if (breaks.count != 0) breaks.lastEnd = lastBreakEnd(start, end, next);
  return breaks;
}

// Line feeds are counted in byte lanes; carriage returns and high bytes only noted. A
// stretch that holds a carriage return is counted again, exactly: rare enough, and it
// keeps the common pass to one load and a few operations per sixteen bytes.
StretchFacts scanStretchSse2(const char* p, const char* end, int next) {
  StretchFacts facts;
  const char* start = p;
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i ret = _mm_set1_epi8('\r');
  __m128i counts = _mm_setzero_si128(), returns = _mm_setzero_si128();
  __m128i highs = _mm_setzero_si128();
  unsigned steps = 0;
  uint64_t feeds = 0;
  for (; end - p >= 16; p += 16) {
    __m128i x = load(p);
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(x, feed));
    returns = _mm_or_si128(returns, _mm_cmpeq_epi8(x, ret));
    highs = _mm_or_si128(highs, x);
    if (++steps == 255) {
      feeds += sumBytes(counts);
      counts = _mm_setzero_si128();
      steps = 0;
    }
  }
  feeds += sumBytes(counts);
  bool anyReturn = _mm_movemask_epi8(returns) != 0;
  facts.high = _mm_movemask_epi8(highs) != 0;
  for (; p < end; ++p) {
    feeds += *p == '\n';
    anyReturn |= *p == '\r';
    facts.high |= static_cast<unsigned char>(*p) > 127;
  }
  if (anyReturn) {
    facts.breaks = countLineBreaksSse2(start, end, next);
  } else if (feeds != 0) {
    facts.breaks.count = feeds;
    facts.breaks.lastEnd = lastBreakEnd(start, end, next);
  }
  return facts;
}

}  // namespace

namespace scan_detail {
const ScanKernels kSse2Kernels{blankRunSse2, countLineBreaksSse2, scanStretchSse2};
}  // namespace scan_detail

#endif

namespace scan_detail {
const ScanKernels kScalarKernels{[](char* p, char* end, const char*) { blankRunScalar(p, end); },
                                 countLineBreaksScalar, scanStretchScalar};
}  // namespace scan_detail

// note [scan levels]
// The scans that run over whole stretches (blanking, line breaks, a stretch's facts) have a
// twin per instruction level: byte by byte, SSE2 (every x86 build here), and AVX2 with
// population counts (scan_avx2.cpp: compiled with target attributes "avx2,popcnt", so the
// build itself needs no AVX2, and used only where the processor reports both). The level
// is picked once, at start-up, from what the processor reports, or from ONDREL_SCAN_LEVEL
// ("scalar", "sse2", "avx2"), which names a level to time against another on the same
// build and is ignored when the processor lacks it or the name is none of these.
//
// The run loop's block masks have two forms (BlockLevel): byte by byte, and SSE2, which
// it runs at every level but the scalar one (Ondrel::blockLevel). An AVX2 form of the loop
// was measured against the SSE2 one, both over the AVX2 scans: 3 to 5 % faster on
// Haxe-like text and on dense directives through the streams, 6 to 13 % in memory, short
// of what a third copy of the loop has to earn (10 % on both). Tests hold every level and
// every form against the byte-by-byte one.

bool scanLevelAvailable(ScanLevel level) {
  switch (level) {
    case ScanLevel::Scalar: return true;
    case ScanLevel::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case ScanLevel::Avx2:
#if ONDREL_SCAN_AVX2
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
      return false;
#endif
  }
  return false;
}

const ScanKernels& scanKernels(ScanLevel level) {
  switch (level) {
#if ONDREL_SCAN_AVX2
    case ScanLevel::Avx2: return scan_detail::kAvx2Kernels;
#endif
#if defined(__SSE2__)
    case ScanLevel::Sse2: return scan_detail::kSse2Kernels;
#endif
    default: return scan_detail::kScalarKernels;
  }
}

ScanLevel pickScanLevel(const char* forced) {
  if (forced != nullptr) {
    for (auto [name, level] :
         {std::pair{"scalar", ScanLevel::Scalar}, std::pair{"sse2", ScanLevel::Sse2},
          std::pair{"avx2", ScanLevel::Avx2}}) {
      if (std::strcmp(forced, name) == 0 && scanLevelAvailable(level)) return level;
    }
  }
  for (ScanLevel level : {ScanLevel::Avx2, ScanLevel::Sse2}) {
    if (scanLevelAvailable(level)) return level;
  }
  return ScanLevel::Scalar;
}

namespace {

const ScanLevel kActiveLevel = pickScanLevel(std::getenv("ONDREL_SCAN_LEVEL"));
const ScanKernels& kActive = scanKernels(kActiveLevel);

}  // namespace

ScanLevel activeScanLevel() { return kActiveLevel; }

std::vector<ScanLevel> availableScanLevels() {
  std::vector<ScanLevel> levels;
  for (ScanLevel level : {ScanLevel::Avx2, ScanLevel::Sse2, ScanLevel::Scalar}) {
    if (scanLevelAvailable(level)) levels.push_back(level);
  }
  return levels;
}

BlockLevel activeBlockLevel() {
  return kActiveLevel == ScanLevel::Scalar ? BlockLevel::Scalar : availableBlockLevels().front();
}

std::vector<BlockLevel> availableBlockLevels() {
#if defined(__SSE2__)
  return {BlockLevel::Sse2, BlockLevel::Scalar};
#else
  return {BlockLevel::Scalar};
#endif
}

void blankRun(char* p, char* end, const char* room) { kActive.blankRun(p, end, room); }
LineBreaks countLineBreaks(const char* p, const char* end, int next) {
  return kActive.countLineBreaks(p, end, next);
}
StretchFacts scanStretch(const char* p, const char* end, int next) {
  return kActive.scanStretch(p, end, next);
}

}  // namespace ondrel
