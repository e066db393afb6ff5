#pragma once
// The scan under the run loop: find the end of a run of plain bytes, counting the line feeds
// on the way, and blank a run in place. See note [SIMD scan] in scan.cpp.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ondrel {

/// The bytes that end a plain run in one lexical state: one to four of them (unused slots
/// repeat the first), and the same set as a table for the scalar path.
struct RunStops {
  alignas(16) std::array<std::array<char, 16>, 5> lanes;  // each stop byte, then the line
                                                          // feed, sixteen times: the vectors
  std::array<char, 4> bytes;     // the stop bytes, padded by repeating bytes[0]
  std::array<bool, 256> isStop;  // isStop[b]: b is one of `bytes`

  constexpr RunStops(char a, char b, char c, char d) : lanes{}, bytes{a, b, c, d}, isStop{} {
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

/// The first byte of [p, end) that is in `stops`, or `end`; adds the line feeds before it to
/// `feeds`. Uses the vector path where the machine has one.
const char* findRunEnd(const RunStops& stops, const char* p, const char* end, LineFeeds& feeds);
/// Replaces every byte of [p, end) that is not whitespace by a blank.
void blankRun(char* p, char* end);

/// The portable forms of the two, byte by byte; the same results on every input.
const char* findRunEndScalar(const RunStops& stops, const char* p, const char* end,
                             LineFeeds& feeds);
void blankRunScalar(char* p, char* end);

/// True when findRunEnd and blankRun use SSE2.
bool scanUsesSse2();

}  // namespace ondrel
