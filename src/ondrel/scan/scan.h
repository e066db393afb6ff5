#pragma once
// The scans under the run loop: blank a run in place; and, for positions, count line breaks
// and spot bytes above 127. See note [SIMD scan] in scan.cpp; the ends of runs come from
// the block masks of scan_blocks.h.

#include <cstddef>
#include <cstdint>
#include <vector>

// AVX2 twins of the whole-stretch scans, compiled with target attributes and used where the
// processor has AVX2 (scan_avx2.cpp).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define ONDREL_SCAN_AVX2 1
#else
#define ONDREL_SCAN_AVX2 0
#endif

namespace ondrel {

/// Replaces every byte of [p, end) that is not whitespace by a blank. The bytes from `end`
/// up to `room` (>= end) may be read and written back unchanged, which lets short runs
/// go in one vector.
void blankRun(char* p, char* end, const char* room);

/// The line breaks of a text as haxe counts them: a line feed, a carriage return, or the
/// two as one ("\r\n").
struct LineBreaks {
  uint64_t count = 0;             // how many end in the range
  const char* lastEnd = nullptr;  // one past the last of them, nullptr when there is none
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

/// The portable forms of blankRun, countLineBreaks and scanStretch, byte by byte; the same
/// results on every input.
void blankRunScalar(char* p, char* end);
LineBreaks countLineBreaksScalar(const char* p, const char* end, int next);
bool hasHighByteScalar(const char* p, const char* end);
StretchFacts scanStretchScalar(const char* p, const char* end, int next);

/// Which vector instructions the whole-stretch scans use (note [scan levels]).
enum class ScanLevel { Scalar, Sse2, Avx2 };
/// True when this build has the level's scans and this processor runs them.
bool scanLevelAvailable(ScanLevel level);
/// The level the program uses: the highest available one, picked at start-up (or the one
/// ONDREL_SCAN_LEVEL names, see pickScanLevel in scan_kernels.h).
ScanLevel activeScanLevel();
/// The available levels, the highest first; the last is the byte-by-byte one (for tests).
std::vector<ScanLevel> availableScanLevels();

/// The forms of the block masks, and so of the run loop: byte by byte, and SSE2 where the
/// build has it (note [scan levels] in scan.cpp).
enum class BlockLevel { Scalar, Sse2 };
/// The form the program runs: the scalar one at the scalar scan level, else the highest.
BlockLevel activeBlockLevel();
/// The forms this build has, the highest first; every processor that runs the build runs
/// them all.
std::vector<BlockLevel> availableBlockLevels();

}  // namespace ondrel
