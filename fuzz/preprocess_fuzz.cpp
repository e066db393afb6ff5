// Any bytes through the preprocessor with any define list. A run either throws one
// PreprocessException or returns an output that keeps the input's length, its whitespace in
// place and every byte the input's or a blank; and every byte whose fate the independent
// model (selection_model.h) can tell comes out as the model says: selected text copied,
// directives and unselected text blank apart from whitespace. The fast paths (plain runs,
// directives read in place) give what byte-at-a-time processing gives: the same output or
// the same error, in every form of the run loop (BlockLevel).
//
// Input layout: the first byte is the length of the define section that follows (cut to
// what there is); its lines are the define entries ("NAME" or "NAME=VALUE"); the rest is
// the text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ondrel/lib.h"
#include "selection_model.h"
#include "support/shape.h"

namespace {

[[noreturn]] void fail(const char* what, size_t at) {
  std::fprintf(stderr, "%s at byte %zu of the text\n", what, at);
  std::abort();
}

// The run with every byte through its state's handler; the error's message in `error`.
std::string byteAtATime(const std::string& input, const std::vector<std::string>& defines,
                        std::string& error) {
  ondrel::Ondrel processor;
  processor.buffer.load(input);
  processor.defines = defines;
  processor.plainRuns = false;
  try {
    return processor.preprocess(false);
  } catch (const ondrel::PreprocessException& e) {
    error = e.what();
  }
  return {};
}

// The run loop's other forms than the one the program picks here (preprocessString runs
// that one): the same output and error as byte at a time.
void checkOtherBlockLevels(const std::string& input, const std::vector<std::string>& defines,
                           const std::string& slow, const std::string& slowError) {
  static const std::vector<ondrel::BlockLevel> levels = ondrel::availableBlockLevels();
  for (ondrel::BlockLevel level : levels) {
    if (level == ondrel::activeBlockLevel()) continue;
    ondrel::Ondrel processor;
    processor.buffer.load(input);
    processor.defines = defines;
    processor.blockLevel = level;
    std::string output, error;
    try {
      output = processor.preprocess(false);
    } catch (const ondrel::PreprocessException& e) {
      error = e.what();
    }
    if (error != slowError || (error.empty() && output != slow)) {
      std::fprintf(stderr, "block level %d differs from byte at a time\n", static_cast<int>(level));
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::loadConditionGrammar();
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t defineLength = data[0] < bytes.size() ? data[0] : bytes.size();
  std::vector<std::string> defines = fuzzsupport::splitLines(bytes.substr(0, defineLength));
  std::string input(bytes.substr(defineLength));

  std::string output, error, slowError;
  try {
    output = ondrel::Ondrel::preprocessString(input, defines);
  } catch (const ondrel::PreprocessException& e) {
    error = e.what();
  }
  std::string slow = byteAtATime(input, defines, slowError);
  checkOtherBlockLevels(input, defines, slow, slowError);
  if (error != slowError) fail("an error other than byte at a time", 0);
  if (!error.empty()) return 0;
  if (slow != output) {
    size_t at = 0;
    while (at < slow.size() && at < output.size() && slow[at] == output[at]) ++at;
    fail("output differs from byte at a time", at);
  }
  size_t misplaced = ondrel::firstMisplacedByte(input, output);
  if (misplaced != std::string_view::npos) fail("output out of shape", misplaced);
  fuzzmodel::Defines model(defines);
  size_t wrong = fuzzmodel::firstWrongByte(input, output, fuzzmodel::modelVerdicts(input, model));
  if (wrong != std::string_view::npos) fail("output differs from the model", wrong);
  return 0;
}
