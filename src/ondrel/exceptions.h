#pragma once
// The errors of the preprocessor. Each carries the position of the character being handled;
// the message is always "{line}: character {col} : {text}", built in one place.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ondrel {

class Ondrel;

using LineStarts = std::vector<uint64_t>;

class PreprocessException : public std::runtime_error {
 public:
  /// Records `processor`'s position and builds the message around `text`.
  PreprocessException(const Ondrel& processor, const std::string& text);

  int32_t line;       // the processor's 0-based line at the error
  int32_t col;        // column: charIndex minus the last line mark below it
  uint64_t charIndex;  // the processor's charIndex at the error
  std::shared_ptr<const LineStarts> lineStarts;  // the processor's line marks, shared

  /// The column rule: charIndex minus the last mark smaller than it (the first mark when
  /// none is), kept in 32 bits.
  static int32_t columnOf(const LineStarts& marks, uint64_t charIndex);
};

/// An inconsistency of the preprocessor itself; its text begins "Internal Error: ".
class InternalPreprocessException : public PreprocessException {
 public:
  InternalPreprocessException(const Ondrel& processor, const std::string& text)
      : PreprocessException(processor, "Internal Error: " + text) {}
};

/// The input ended inside a comment, literal, directive or condition.
class UnexpectedEOFException : public PreprocessException {
 public:
  /// `stateDisplayName` as stateName() gives it.
  UnexpectedEOFException(const Ondrel& processor, const std::string& stateDisplayName)
      : PreprocessException(processor, "Unexpected EOF inside '" + stateDisplayName + "'") {}
};

}  // namespace ondrel
