// Any bytes as a compiled grammar table. Loading either gives a language or throws the
// load error, and never holds more memory than the file's size justifies (counted through
// the sanitizer allocator's hooks); a table that loads is then run: the tokeniser and the parser on
// a few texts, which may fail with an error but must not crash.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ondrel/condition/condition.h"
#include "ondrel/condition/defines.h"
#include "ondrel/exceptions.h"
#include "ondrel/lib.h"
#include "pellory/file.h"
#include "pellory/lang.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "zorvik/error.h"

namespace {

// Heap bytes in use and their peak while `counting` is set, from the sanitizer
// allocator's hooks (the fuzz build always has AddressSanitizer).
bool counting = false;
size_t liveBytes = 0;
size_t peakBytes = 0;

void onMalloc(const volatile void*, size_t size) {
  if (!counting) return;
  liveBytes += size;
  if (liveBytes > peakBytes) peakBytes = liveBytes;
}

void onFree(const volatile void* p) {
  if (!counting || p == nullptr) return;
  size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
  liveBytes = size > liveBytes ? 0 : liveBytes - size;
}

// What a table file of `size` bytes may make the loader hold. The reader keeps only the rows
// whose records came (at most one per 8 bytes, a few dozen bytes each) and one byte per
// entry the counts announce (at most 5 * 32,767); a table that loads gets its DFA as a byte
// table, 1 KB per DFA state for a record of at least 14 bytes, which is the largest cost per
// byte. The condition grammar's table, 14.8 KB, holds about 65 KB.
size_t memoryJustifiedBy(size_t size) { return 96 * size + (2u << 20); }

const char* const kTexts[] = {"", " (AB && !CD) || x.y ", "a\r\n/* b */ // c\n$",
                              "(version(\"4.1.0\") <= haxe_ver) == -1.5e3 'q'"};

const char* const kConditions[] = {" A",
                                   " !my_flag",
                                   " (A && !B || C)",
                                   " (n >= 5 && x == \"abc\")",
                                   " (v < version(\"1.3.0\"))",
                                   " (x > 3)",
                                   " (-n < 2 || 'a' != b)",
                                   " (A B)",
                                   " ((A)",
                                   " (1 + 2)",
                                   " (x == version(\"z\"))",
                                   " (f(1, a.b) || A.b != '${x}')",
                                   " (~A... 1.b => a.b!)"};

// Which way a path answers `text`: "true", "false", "evaluation" or "syntax".
std::string treeOutcome(ondrel::Ondrel& processor, const std::string& text) {
  try {
    return processor.evaluateConditionByTree(text, true) ? "true" : "false";
  } catch (const ondrel::ConditionalExpressionException&) {
  }
  try {
    processor.evaluateConditionByTree(text, false);
  } catch (const ondrel::ConditionalExpressionException&) {
    return "syntax";
  }
  return "evaluation";
}

// Both condition paths over `lang`, when it maps to the evaluator's operations.
void compareConditionPaths(std::shared_ptr<const pellory::GoldLanguage> lang) {
  try {
    ondrel::initialiseConditions(std::move(lang));
  } catch (const zorvik::Error&) {
    return;  // not a condition grammar
  }
  ondrel::ConditionEngine& engine = ondrel::conditionEngine();
  if (!engine.fastPath) return;
  ondrel::Ondrel processor;
  processor.defines = {"A", "C", "x=abc", "v=1.2.3", "n=5", "my-flag", "b="};
  processor.indexDefines();
  ondrel::DefineTable defines(processor.defines);
  ondrel::ConditionMachine machine;
  std::vector<int32_t> states;
  using Outcome = ondrel::FastConditionPath::Outcome;
  for (const char* text : kConditions) {
    Outcome outcome = engine.fastPath->run(text, defines, machine, states);
    const char* fast = outcome == Outcome::True      ? "true"
                       : outcome == Outcome::False   ? "false"
                       : outcome == Outcome::Invalid ? "syntax"
                                                     : "evaluation";
    std::string tree = treeOutcome(processor, text);
    if (tree != fast) {
      std::fprintf(stderr, "condition '%s': the fast path says %s, the tree %s\n", text, fast,
                   tree.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  liveBytes = peakBytes = 0;
  counting = true;
  std::shared_ptr<const pellory::GoldLanguage> lang;
  try {
    lang = std::make_shared<const pellory::GoldLanguage>("fuzz.cgt",
                                                         pellory::GoldFile::fromBytes(bytes));
  } catch (const zorvik::Error&) {
  }
  counting = false;
  if (peakBytes > memoryJustifiedBy(size)) {
    std::fprintf(stderr, "loading %zu bytes held %zu bytes of memory\n", size, peakBytes);
    std::abort();
  }
  if (!lang) return 0;
  pellory::GoldLexer lexer;
  pellory::GoldParser parser;
  for (const char* text : kTexts) {
    try {
      parser.parse(lexer.lex(text, *lang, ""), *lang, "", &lexer);
    } catch (const zorvik::Error&) {
    }
  }
  compareConditionPaths(lang);
  return 0;
}
