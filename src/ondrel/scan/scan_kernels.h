#pragma once
// The twins of the scans that run over whole stretches (scan.h): one set per instruction
// level, for the dispatch in scan.cpp and for the tests that hold them against each other.

#include "ondrel/scan/scan.h"

namespace ondrel {

struct ScanKernels {
  void (*blankRun)(char* p, char* end, const char* room);
  LineBreaks (*countLineBreaks)(const char* p, const char* end, int next);
  StretchFacts (*scanStretch)(const char* p, const char* end, int next);
};

/// The scans of an available level.
const ScanKernels& scanKernels(ScanLevel level);

/// The level named by `forced` ("scalar", "sse2" or "avx2") when it is available, else the
/// highest available one (also for a null `forced` or any other text). The program picks
/// its level so at start-up, from ONDREL_SCAN_LEVEL: a measurement aid (note [scan levels]).
ScanLevel pickScanLevel(const char* forced);

namespace scan_detail {
extern const ScanKernels kScalarKernels;
#if defined(__SSE2__)
extern const ScanKernels kSse2Kernels;
#endif
#if ONDREL_SCAN_AVX2
extern const ScanKernels kAvx2Kernels;
#endif
}  // namespace scan_detail

}  // namespace ondrel
