/*
 * Fills in the position and message of the preprocessor's errors. The constructors here lead to
 * one that formats the message, and a failed condition also folds the text of its underlying error
 * into its own.
 */
#include "ondrel/exceptions.h"

#include "ondrel/lib.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel {

namespace {

std::string positionMessage(Position position, const std::string& text) {
  return zorvik::format("{0}: character {1} : {2}", position.line + 1, position.column + 1, text);
}

}  // namespace

PreprocessException::PreprocessException(const Ondrel& processor, const std::string& text)
    : PreprocessException(processor, processor.position(), text) {}

// With an earlier position, line and col describe that place while charIndex still holds the
// processor's current value.
PreprocessException::PreprocessException(const Ondrel& processor, Position position,
                                         const std::string& text)
    : std::runtime_error(std::string()),  // the message lives in message_
      line(position.line),
      col(position.column),
      charIndex(processor.charIndex),
      message_(positionMessage(position, text)) {}

}  // namespace ondrel

namespace ondrel {

namespace {

// Rethrowing is how the type behind the pointer is found, so the pointer must not be null.
// PreprocessException has to be caught before its base std::exception, or its text would come from
// what() and end at a zero byte.
std::string messageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const zorvik::Error& e) {
    return e.message();
  } catch (const PreprocessException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

// The base is initialised before the members, so messageOf reads the cause before it is moved
// from. The message quotes the expression escaped, while the member keeps it raw.
ConditionalExpressionException::ConditionalExpressionException(const Ondrel& processor,
                                                               const std::string& expression,
                                                               std::exception_ptr cause)
    : PreprocessException(processor,
                          zorvik::format("Invalid conditional expression '{}': {}",
                                         zorvik::escapeControls(expression), messageOf(cause))),
      cause(std::move(cause)),
      expression(expression) {}

}  // namespace ondrel
