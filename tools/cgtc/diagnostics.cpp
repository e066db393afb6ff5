/*
 * Stores the messages of all passes in one list and turns them into text on request. Sorting works
 * on pointers to the entries, so the recorded order stays as it was.
 */
#include "cgtc/diagnostics.h"

#include <algorithm>
#include <climits>

#include "zorvik/format.h"

namespace cgtc {

void Diagnostics::error(SourcePos pos, std::string message) {
  all_.push_back({Severity::Error, pos, std::move(message)});
  // Only errors are counted, so warnings leave hasErrors() false.
  ++errorCount_;
}

void Diagnostics::warning(SourcePos pos, std::string message) {
  all_.push_back({Severity::Warning, pos, std::move(message)});
}

std::string Diagnostics::describe(const Diagnostic& d) const {
  std::string where =
      d.pos.line > 0 ? zorvik::format("{}:{}:{}", fileName_, d.pos.line, d.pos.col) : fileName_;
  const char* kind = d.severity == Severity::Warning ? "warning: " : "";
  return zorvik::format("{}: {}{}", where, kind, d.message);
}

std::string Diagnostics::describeAll() const {
  // In the order of the grammar text, whichever pass found them; those without a place last.
  std::vector<const Diagnostic*> sorted;
  for (const Diagnostic& d : all_) sorted.push_back(&d);
  auto key = [](const Diagnostic* d) {
    return std::make_pair(d->pos.line > 0 ? d->pos.line : INT_MAX, d->pos.col);
  };
  // Messages at the same line and column keep the order in which they were recorded.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const Diagnostic* a, const Diagnostic* b) { return key(a) < key(b); });
  std::string out;
  for (const Diagnostic* d : sorted) out += describe(*d) + "\n";
  return out;
}

}  // namespace cgtc
