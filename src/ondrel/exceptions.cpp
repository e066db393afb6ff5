#include "ondrel/exceptions.h"

#include "ondrel/lib.h"
#include "zorvik/format.h"

namespace ondrel {

int32_t PreprocessException::columnOf(const LineStarts& marks, uint64_t charIndex) {
  uint64_t mark = marks.empty() ? 0 : marks.front();
  for (size_t i = marks.size(); i-- > 0;) {
    if (marks[i] < charIndex) {
      mark = marks[i];
      break;
    }
  }
  return static_cast<int32_t>(static_cast<uint32_t>(charIndex - mark));
}

namespace {

std::string positionMessage(const Ondrel& processor, const std::string& text) {
  int64_t line = static_cast<int64_t>(processor.line) + 1;
  int64_t col = static_cast<int64_t>(
                    PreprocessException::columnOf(*processor.lineStarts, processor.charIndex)) +
                1;
  return zorvik::format("{0}: character {1} : {2}", line, col, text);
}

}  // namespace

PreprocessException::PreprocessException(const Ondrel& processor, const std::string& text)
    : std::runtime_error(positionMessage(processor, text)),
      line(processor.line),
      col(columnOf(*processor.lineStarts, processor.charIndex)),
      charIndex(processor.charIndex),
      lineStarts(processor.lineStarts) {}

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
