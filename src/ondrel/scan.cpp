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
// Finding the end: sixteen bytes are loaded at a time and compared with each of the four
// stop bytes and with the line feed; the compare results become bit masks, bit i for byte
// i. The first set bit of the stop mask is the run's end. Long runs go 32 bytes a step and
// test only whether any lane of either vector stops; the line feeds of such a step are
// counted in the same loads, by subtracting the compare results (0 or -1 per lane) from
// sixteen byte counters, which are summed (one _mm_sad_epu8) before a lane can overflow
// and once at the end. In the step that holds the stop, the feeds below it are counted
// from the feed mask (a population count of the bits below the stop). Positions need only
// the line count and where the last line began, so the last line feed is the highest bit
// of the last feed mask that had one, or, when the final step held none, the first line
// feed found going back from the stop, sixteen bytes at a time. A byte that is itself a stop
// ends the run before any vector is loaded, which keeps empty runs cheap. A tail shorter
// than a vector is scanned by loading the last sixteen bytes of the range again and
// dropping the bits of the bytes already seen, so no load ever leaves the range; a range
// shorter than a vector goes byte by byte.
//
// findRunEnd is inline (scan.h): the run loop calls it for every run, and most runs are
// short.
//
// Blanking: whitespace is the bytes 9..13 and 28..32, two ranges of five, each tested with
// one subtraction and an unsigned minimum. A lane keeps its byte where it is whitespace and
// takes a blank elsewhere. The tail is blanked by storing the last sixteen bytes again:
// blanking is idempotent, so bytes blanked twice stay right. A run shorter than a vector
// is blanked in one vector where the buffer holds sixteen bytes from its start: the lanes
// past the run are written back as they were.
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

inline __m128i load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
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

}  // namespace

void blankRun(char* p, char* end, const char* room) {
  if (end - p < 16) {
    if (room - p < 16) return blankRunScalar(p, end);
    // One vector; the lanes past the run keep their bytes.
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i inRun = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(end - p)));
    __m128i x = load(p);
    __m128i keep = _mm_or_si128(whitespaceLanes(x), _mm_andnot_si128(inRun, _mm_set1_epi8(-1)));
    __m128i out = _mm_or_si128(_mm_and_si128(keep, x), _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    return;
  }
  char* last = end - 16;
  for (; p < last; p += 16) blankVector(p);
  blankVector(last);
}

bool scanUsesSse2() { return true; }

#else

void blankRun(char* p, char* end, const char*) { blankRunScalar(p, end); }

bool scanUsesSse2() { return false; }

#endif

}  // namespace ondrel
