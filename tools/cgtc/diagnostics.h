#pragma once
// The compiler's messages: every pass adds what it finds here, so that all problems of a
// grammar are reported in one run.

#include <string>
#include <vector>

namespace cgtc {

/// A place in the grammar text; line and column count from 1, line 0 means "no place".
struct SourcePos {
  int line = 0;  // 1-based line, 0 for things the grammar text does not spell out
  int col = 0;   // 1-based column in bytes
};

enum class Severity { Error, Warning };

struct Diagnostic {
  Severity severity;    // errors fail the compilation, warnings do not
  SourcePos pos;        // where the problem is
  std::string message;  // the text without the place
};

class Diagnostics {
 public:
  explicit Diagnostics(std::string fileName) : fileName_(std::move(fileName)) {}

  /// Records an error at `pos`.
  void error(SourcePos pos, std::string message);
  /// Records a warning at `pos`.
  void warning(SourcePos pos, std::string message);

  /// True once any error was recorded.
  bool hasErrors() const { return errorCount_ > 0; }
  /// Every message, in the order recorded.
  const std::vector<Diagnostic>& all() const { return all_; }
  /// The grammar file's name as the messages show it.
  const std::string& fileName() const { return fileName_; }

  /// "file:line:col: message", "file:line:col: warning: message", or "file: message" when
  /// the diagnostic has no place.
  std::string describe(const Diagnostic& d) const;
  /// describe() of every message, each followed by a line feed, in the order of their
  /// places in the grammar text (a stable sort); messages without a place come last.
  std::string describeAll() const;

 private:
  std::string fileName_;
  std::vector<Diagnostic> all_;
  int errorCount_ = 0;
};

}  // namespace cgtc
