#include "ondrel/exceptions.h"

#include "ondrel/lib.h"
#include "zorvik/format.h"

namespace ondrel {

namespace {

std::string positionMessage(Position position, const std::string& text) {
  return zorvik::format("{0}: character {1} : {2}", position.line + 1, position.column + 1,
                        text);
}

}  // namespace

PreprocessException::PreprocessException(const Ondrel& processor, const std::string& text)
    : PreprocessException(processor, processor.position(), text) {}

PreprocessException::PreprocessException(const Ondrel& processor, Position position,
                                         const std::string& text)
    : std::runtime_error(positionMessage(position, text)),
      line(position.line),
      col(position.column),
      charIndex(processor.charIndex) {}

}  // namespace ondrel

namespace ondrel {

namespace {

std::string messageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

ConditionalExpressionException::ConditionalExpressionException(const Ondrel& processor,
                                                               const std::string& expression,
                                                               std::exception_ptr cause)
    : PreprocessException(processor, zorvik::format("Invalid conditional expression '{}': {}",
                                                    expression, messageOf(cause))),
      cause(std::move(cause)),
      expression(expression) {}

}  // namespace ondrel
