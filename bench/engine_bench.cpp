// Times the tokeniser and the parser on large texts: pellory_bench GRAMMAR.cgt
// Kept out of the test suite; run it by hand on a Release build.

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "zorvik/toplevel.h"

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
    std::printf("%-28s round %d: %8zu bytes, lex %7.1f ms, parse %7.1f ms, end %7.1f ms "
                "(%d), free %7.1f ms\n",
                label, round, text.size(), lexed, parsed, derived, end, freed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: pellory_bench GRAMMAR.cgt (the condition grammar)\n");
    return 1;
  }
  try {
    pellory::GoldLanguage lang(argv[1]);
    constexpr size_t kDepth = 1000000;
    measure("nested parentheses", std::string(kDepth, '(') + "A" + std::string(kDepth, ')'),
            lang);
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
