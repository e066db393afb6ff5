/*
 * Turns grammar text into table file bytes by running the passes in order and deciding after each
 * group whether to go on. One Diagnostics object collects the findings of the whole run, and its
 * error state is what stops a pass or holds back the bytes. Size limits are checked in two steps,
 * first on the grammar and then on the finished tables, so that writeCgt is never reached with a
 * count that exceeds them.
 */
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
#include "pellory/cgtformat.h"
#include "zorvik/format.h"

namespace cgtc {

namespace {

constexpr size_t kMaxTableNumber = pellory::kCgtMaxCount;

// Takes the DFA by value so that its large vectors can be moved. The grammar and the LALR tables
// are only read, because writeReport still needs them afterwards.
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

// The limit itself is allowed: 32767 passes and 32768 is an error. The empty position gives a
// message with the file name but no line, since no single declaration is at fault.
void checkLimit(size_t count, const char* what, Diagnostics& diags) {
  if (count > kMaxTableNumber)
    diags.error({}, zorvik::format("the grammar needs {} {}; a table file holds at most {}", count,
                                   what, kMaxTableNumber));
}

// What the grammar alone decides, checked before anything is built.
void checkGrammarLimits(const Grammar& g, Diagnostics& diags) {
  checkLimit(g.symbols.size(), "symbols", diags);
  checkLimit(g.productions.size(), "rules", diags);
  // Checking the longest rule covers the shorter ones. A body of 32800 symbols, for example, gives
  // a record of 32804 fields, which is over the limit although the grammar has a single rule.
  size_t longestRule = 0;
  for (const Production& p : g.productions) longestRule = std::max(longestRule, p.body.size());
  // A record's field count is a 16-bit number too.
  checkLimit(pellory::GoldEntryTypes::Rules.storedFieldCount(longestRule),
             "fields for its longest rule record", diags);
}

// The rest, once the tables are built (their constructions stop at their own state limits).
void checkTableLimits(const CgtTables& t, Diagnostics& diags) {
  checkLimit(t.charSets.size(), "character sets", diags);
  // This counts states after minimisation, so an automaton that was larger than the limit before
  // can still pass.
  checkLimit(t.dfaStates.size(), "DFA states", diags);
  checkLimit(t.lalrStates.size(), "LALR states", diags);
  size_t mostEdges = 0, mostActions = 0;
  for (const CgtDfaState& s : t.dfaStates) mostEdges = std::max(mostEdges, s.edges.size());
  for (const CgtLalrState& s : t.lalrStates) mostActions = std::max(mostActions, s.actions.size());
  checkLimit(pellory::GoldEntryTypes::DFAStates.storedFieldCount(mostEdges),
             "fields for its largest DFA state record", diags);
  checkLimit(pellory::GoldEntryTypes::LALRStates.storedFieldCount(mostActions),
             "fields for its largest LALR state record", diags);
}

}  // namespace

CompileResult compileGrammar(std::string_view text, const std::string& fileName, bool wantReport) {
  CompileResult result(fileName);
  Diagnostics& diags = result.diagnostics;
  GrammarText declarations = parseGrammar(text, diags);
  if (diags.hasErrors()) return result;
  Grammar grammar = analyseGrammar(declarations, diags);
  if (diags.hasErrors()) return result;
  // Limit errors do not stop the compilation here, so clashes and conflicts still appear in the
  // same run.
  checkGrammarLimits(grammar, diags);

  Dfa dfa = nfaToDfa(regexToNfa(grammar, diags), grammar, diags);
  LalrTables lalr = buildLalr(grammar, diags);
  // A construction that stopped at its state limit has reported it; nothing more is built.
  if (dfa.tooLarge || lalr.tooLarge) return result;
  // A DFA that stopped early has no states, while minimiseDfa expects a start state 0; the return
  // above must stay ahead of this call.
  result.tables = assembleTables(grammar, groupDfaEdges(minimiseDfa(dfa)), lalr);
  checkTableLimits(result.tables, diags);
  // Written before errors are considered, because a report is most useful for a grammar with
  // conflicts.
  if (wantReport) result.report = writeReport(grammar, lalr, result.tables);
  // Warnings do not hold back the table. Errors do, including those the limit check has just
  // added.
  if (!diags.hasErrors()) result.table = writeCgt(result.tables);
  return result;
}

}  // namespace cgtc
