// Loading the condition grammar's table as the program does at start-up: one read of the
// file, the records decoded in place, the whole table checked, the DFA tabulated.
//   build/bench/table_bench [--benchmark_filter=...]
// BM_LoadTableFile includes opening and reading the file; BM_LoadTableBytes starts from the
// bytes in memory.

#include <benchmark/benchmark.h>

#include <vector>

#include "pellory/file.h"
#include "pellory/lang.h"
#include "pellory/pellory.h"
#include "zorvik/readfile.h"

namespace {

void BM_LoadTableFile(benchmark::State& state) {
  for (auto _ : state) {
    auto lang = pellory::Pellory::loadLanguageFile(PELLORY_EXPR_CGT);
    benchmark::DoNotOptimize(lang->lalrTable.data());
  }
}

void BM_LoadTableBytes(benchmark::State& state) {
  const std::string file = zorvik::readWholeFile(PELLORY_EXPR_CGT, uint64_t{1} << 26);
  const std::vector<uint8_t> bytes(file.begin(), file.end());
  for (auto _ : state) {
    pellory::GoldLanguage lang("expr.cgt", pellory::GoldFile::fromBytes(bytes));
    benchmark::DoNotOptimize(lang.lalrTable.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_LoadTableFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTableBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
