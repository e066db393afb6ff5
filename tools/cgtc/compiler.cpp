#include "cgtc/compiler.h"

#include <algorithm>

#include "cgtc/cgt_writer.h"
#include "cgtc/dfa.h"
#include "cgtc/dfa_edges.h"
#include "cgtc/grammar.h"
#include "cgtc/grammar_parser.h"
#include "cgtc/lalr.h"
#include "cgtc/nfa.h"
#include "cgtc/report.h"
#include "zorvik/format.h"

namespace cgtc {

namespace {

// Every number of a table file is a signed 16-bit field.
constexpr size_t kMaxTableNumber = 32767;

CgtTables assembleTables(const Grammar& g, DfaTables dfa, const LalrTables& lalr) {
  CgtTables t;
  t.name = g.name;
  t.version = g.version;
  t.author = g.author;
  t.about = g.about;
  t.caseSensitive = g.caseSensitive;
  t.startSymbol = g.startSymbol;
  for (const Symbol& s : g.symbols) t.symbols.push_back({s.name, s.kind});
  for (const Production& p : g.productions) t.rules.push_back({p.head, p.body});
  t.charSets = std::move(dfa.charSets);
  t.dfaStates = std::move(dfa.states);
  for (const LalrState& s : lalr.states) t.lalrStates.push_back({s.actions});
  return t;
}

void checkTableLimits(const CgtTables& t, Diagnostics& diags) {
  auto check = [&](size_t count, const char* what) {
    if (count > kMaxTableNumber)
      diags.error({}, zorvik::format("the grammar needs {} {}; a table file holds at most {}", count, what,
                                     kMaxTableNumber));
  };
  check(t.symbols.size(), "symbols");
  check(t.charSets.size(), "character sets");
  check(t.rules.size(), "rules");
  check(t.dfaStates.size(), "DFA states");
  check(t.lalrStates.size(), "LALR states");
  size_t longestRule = 0, mostActions = 0;
  for (const CgtRule& r : t.rules) longestRule = std::max(longestRule, r.body.size());
  for (const CgtLalrState& s : t.lalrStates) mostActions = std::max(mostActions, s.actions.size());
  // A record's field count is a 16-bit number too.
  check(4 + longestRule, "fields for its longest rule record");
  check(3 + 4 * mostActions, "fields for its largest LALR state record");
}

}  // namespace

CompileResult compileGrammar(std::string_view text, const std::string& fileName, bool wantReport) {
  CompileResult result(fileName);
  Diagnostics& diags = result.diagnostics;
  GrammarText declarations = parseGrammar(text, diags);
  if (diags.hasErrors()) return result;
  Grammar grammar = analyseGrammar(declarations, diags);
  if (diags.hasErrors()) return result;

  Dfa dfa = minimiseDfa(nfaToDfa(regexToNfa(grammar, diags), grammar, diags));
  LalrTables lalr = buildLalr(grammar, diags);
  result.tables = assembleTables(grammar, groupDfaEdges(dfa), lalr);
  checkTableLimits(result.tables, diags);
  if (wantReport) result.report = writeReport(grammar, lalr, result.tables);
  if (!diags.hasErrors()) result.table = writeCgt(result.tables);
  return result;
}

}  // namespace cgtc
