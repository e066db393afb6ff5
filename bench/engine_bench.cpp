// Times the tokeniser and the parser on large texts, and the condition path on the
// conditions of a Haxe project, with the allocations each condition makes:
//   pellory_bench GRAMMAR.cgt                 large texts through the tree path
//   pellory_bench --conditions LANGDIR [N]    N rounds of typical conditions (default 100000)
// Kept out of the test suite; run it by hand on a Release build. For instructions per
// condition, run the second form under `perf stat -e instructions:u` with two values of N.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "ondrel/condition/condition.h"
#include "ondrel/lib.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "pellory/pellory.h"
#include "zorvik/toplevel.h"

// Every allocation of the process is counted. (The replacements pair malloc with free;
// GCC cannot see that they replace the global operators.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<uint64_t> allocations{0};
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Tokenises and parses `text` twice (the second run reuses the memory the first one freed)
// and prints the times of each step.
void measure(const char* label, const std::string& text, const pellory::GoldLanguage& lang) {
  for (int round = 1; round <= 2; ++round) {
    pellory::GoldLexer lexer;
    pellory::GoldParser parser;
    Clock::time_point start = Clock::now();
    const auto& tokens = lexer.lex(text, lang, "");
    double lexed = millisecondsSince(start);
    start = Clock::now();
    parser.parse(tokens, lang, "", &lexer);
    double parsed = millisecondsSince(start);
    start = Clock::now();
    int32_t end = parser.parseTree->srcIndexEnd();
    double derived = millisecondsSince(start);
    start = Clock::now();
    parser.parseTree.reset();
    parser.tokenStack.clear();
    lexer.lex("", lang, "");
    double freed = millisecondsSince(start);
    std::printf(
        "%-28s round %d: %8zu bytes, lex %7.1f ms, parse %7.1f ms, end %7.1f ms "
        "(%d), free %7.1f ms\n",
        label, round, text.size(), lexed, parsed, derived, end, freed);
  }
}

// Conditions as the standard library writes them, with the defines of a js build.
int measureConditions(const char* langDir, long rounds) {
  pellory::Pellory::langDir() = langDir;
  ondrel::initialiseConditions();
  const std::vector<std::string> boolean = {" js ",
                                            " !sys ",
                                            " (js && !debug)",
                                            " (neko || cpp || cs || java || hl || lua)",
                                            " (target.sys && !(flash || js))",
                                            " !(macro)"};
  const std::vector<std::string> values = {" (haxe_ver >= 4)", " (js && js_es >= 6)",
                                           " (haxe >= version(\"4.1.0\"))",
                                           " (target.name == \"js\")"};
  ondrel::Ondrel processor;
  processor.defines = {"js", "js_es=5", "haxe_ver=4.205", "haxe=4.2.5", "haxe4", "target.name=js"};
  bool withValues = std::getenv("CONDITIONS_BOOLEAN_ONLY") == nullptr;
  std::vector<std::string> conditions = boolean;
  if (withValues) conditions.insert(conditions.end(), values.begin(), values.end());
  for (const std::string& c : conditions) processor.evaluateCondition(c);  // warm up
  uint64_t before = allocations.load();
  Clock::time_point start = Clock::now();
  long truths = 0;
  for (long round = 0; round < rounds; ++round) {
    for (const std::string& c : conditions) truths += processor.evaluateCondition(c);
  }
  double ms = millisecondsSince(start);
  double count = double(rounds) * double(conditions.size());
  std::printf(
      "%zu conditions x %ld rounds: %.1f ns and %.2f allocations per condition (%ld true)\n",
      conditions.size(), rounds, count > 0 ? ms * 1e6 / count : 0.0,
      count > 0 ? double(allocations.load() - before) / count : 0.0, truths);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--conditions") == 0) {
    try {
      return measureConditions(argv[2], argc > 3 ? std::atol(argv[3]) : 100000);
    } catch (...) {
      return zorvik::reportTopLevel(std::current_exception());
    }
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "Usage: pellory_bench GRAMMAR.cgt | pellory_bench --conditions LANGDIR [N]\n");
    return 1;
  }
  try {
    pellory::GoldLanguage lang(argv[1]);
    constexpr size_t kDepth = 1000000;
    measure("nested parentheses", std::string(kDepth, '(') + "A" + std::string(kDepth, ')'), lang);
    measure("nested negations", std::string(kDepth, '!') + "A", lang);
    std::string wide;
    for (int i = 0; i < 200000; ++i) wide += "target.sys_name && !(DEBUG || flash9) || ";
    measure("long flat condition", wide + "end", lang);
    measure("short condition", "js && !debug", lang);
  } catch (...) {
    return zorvik::reportTopLevel(std::current_exception());
  }
  return 0;
}
