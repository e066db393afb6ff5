// text_bench: the text form's time on a file, for comparing scan levels. It reads FILE once,
// then preprocesses a fresh copy of it in memory (Ondrel::preprocessString) ROUNDS times
// and prints the median MB/s of the calls alone (the copies and the read are not timed).
//
//   text_bench FILE ROUNDS [DEFINE...]        e.g. text_bench in.hx 9 js js_es=6
//
// The level is the program's own pick: run it under ONDREL_SCAN_LEVEL=scalar|sse2|avx2
// (note [scan levels] in src/ondrel/scan/scan.cpp) to time one level, and alternate the
// runs of two levels to compare them on a busy machine. Exits 1 when the file cannot be
// read or the text has an error.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ondrel/condition/condition.h"
#include "ondrel/lib.h"
#include "pellory/pellory.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: text_bench FILE ROUNDS [DEFINE...]\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "text_bench: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text = read.str();
  const int rounds = std::max(1, std::atoi(argv[2]));
  const std::vector<std::string> defines(argv + 3, argv + argc);
  try {
    pellory::Pellory::langDir() = ONDREL_LANG_DIR;
    ondrel::initialiseConditions();
    std::vector<double> seconds;
    size_t kept = 0;
    for (int i = 0; i < rounds; ++i) {
      std::string copy = text;
      auto start = std::chrono::steady_clock::now();
      std::string out = ondrel::Ondrel::preprocessString(std::move(copy), defines);
      seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      kept += out.size() == text.size() ? 1 : 0;
    }
    if (kept != static_cast<size_t>(rounds)) {
      std::fputs("text_bench: the output's length differs from the input's\n", stderr);
      return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    double median = seconds[seconds.size() / 2];
    std::printf("%.1f\n", static_cast<double>(text.size()) / (1 << 20) / median);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "text_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
