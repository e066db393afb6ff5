#pragma once
// The errors of the preprocessor. Each carries the position of the character being handled;
// the message is always "{line}: character {col} : {text}", built in one place. Input text
// that a message quotes is escaped (zorvik::escapeControls), so the message is one line.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "zorvik/text.h"

namespace ondrel {

class Ondrel;

/// A place in the input as messages name it: the line (0-based; "#line" renumbers it) and
/// the characters before it on its line (0-based), a UTF-8 sequence counting once.
struct Position {
  int64_t line = 0;
  int64_t column = 0;
};

class PreprocessException : public std::runtime_error {
 public:
  /// Records `processor`'s position and builds the message around `text`.
  PreprocessException(const Ondrel& processor, const std::string& text);
  /// The same at `position`, a place the processor has passed.
  PreprocessException(const Ondrel& processor, Position position, const std::string& text);

  /// The whole message with its length; what() would end it at a zero byte.
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  int64_t line;        // the 0-based line at the error
  int64_t col;         // the 0-based column at the error, in characters
  uint64_t charIndex;  // the processor's charIndex at the error

 private:
  std::string message_;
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

/// A word after '#' that is not a directive.
class InvalidDirectiveException : public PreprocessException {
 public:
  InvalidDirectiveException(const Ondrel& processor, const std::string& word)
      : PreprocessException(
            processor, "Invalid preprocessor directive '" + zorvik::escapeControls(word) + "'") {}
};

/// #else, #elseif or #end with no open block, or after the block's #else.
class NoMatchingIfException : public PreprocessException {
 public:
  NoMatchingIfException(const Ondrel& processor, const std::string& word, bool insideElse)
      : PreprocessException(processor, "'" + zorvik::escapeControls(word) +
                                           "' without matching '#if'" +
                                           (insideElse ? ", directly inside an '#else'" : "")) {}
};

/// The input ended with blocks still open.
class UnterminatedIfException : public PreprocessException {
 public:
  explicit UnterminatedIfException(const Ondrel& processor)
      : PreprocessException(processor, "Unterminated '#if'") {}
};

/// An #error directive in selected text, with the text of the string that follows it or,
/// for a bare one, "Not implemented for current platform".
class ErrorDirectiveException : public PreprocessException {
 public:
  static constexpr const char* kBareText = "Not implemented for current platform";

  /// `text` as it stands; a line break or other control byte in it is escaped by the caller.
  ErrorDirectiveException(const Ondrel& processor, Position position, const std::string& text)
      : PreprocessException(processor, position, text) {}
};

/// "#line" in selected text without a line number after it.
class LineDirectiveException : public PreprocessException {
 public:
  LineDirectiveException(const Ondrel& processor, const std::string& found)
      : PreprocessException(processor, "Expected a line number after '#line', found '" +
                                           zorvik::escapeControls(found) + "'") {}
};

/// A condition that does not parse; `cause` is the grammar engine's error.
class ConditionalExpressionException : public PreprocessException {
 public:
  /// `cause` must hold the caught error; its message follows the condition text.
  ConditionalExpressionException(const Ondrel& processor, const std::string& expression,
                                 std::exception_ptr cause);

  std::exception_ptr cause;  // the error raised while the condition was tokenised or parsed
  std::string expression;    // the condition text exactly as it was handed over
};

}  // namespace ondrel
