#pragma once
// The whole grammar compiler as one call: grammar text in, table file bytes out.

#include <string>
#include <string_view>

#include "cgtc/cgt_tables.h"
#include "cgtc/diagnostics.h"

namespace cgtc {

struct CompileResult {
  explicit CompileResult(std::string fileName) : diagnostics(std::move(fileName)) {}

  Diagnostics diagnostics;  // every error and warning, in the order the passes found them
  CgtTables tables;         // the tables, complete when there are no errors
  std::string table;        // the table file's bytes; empty when there are errors
  std::string report;       // the text report, when asked for and the tables were built

  /// True when the grammar compiled without errors.
  bool ok() const { return !diagnostics.hasErrors(); }
};

/// Compiles the grammar `text`, naming `fileName` in messages: parse, analyse, then the
/// DFA (regexToNfa, nfaToDfa, minimiseDfa, groupDfaEdges) and the LALR tables (buildLalr),
/// and writeCgt. Syntax errors stop the compilation before analysis, analysis errors
/// before the tables; the DFA and the LALR tables are both built, so that terminal
/// clashes and conflicts are reported together. With `wantReport`, a report is written
/// whenever the tables were built, also when they have conflicts.
CompileResult compileGrammar(std::string_view text, const std::string& fileName,
                             bool wantReport = false);

}  // namespace cgtc
