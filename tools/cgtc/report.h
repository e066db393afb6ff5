#pragma once
// The text report for a grammar's author: symbols, rules, character sets, DFA states and
// LALR states with their items, look-aheads and actions, conflicts marked.

#include <string>

#include "cgtc/cgt_tables.h"
#include "cgtc/grammar.h"
#include "cgtc/lalr.h"

namespace cgtc {

/// The report of `tables`, built from `grammar` and `lalr`; deterministic like the tables.
std::string writeReport(const Grammar& grammar, const LalrTables& lalr, const CgtTables& tables);

/// A byte set as the report shows it: runs as ranges, printable bytes as themselves and
/// others as {#n}, e.g. "0-9A-Z_a-z" or "{#9}-{#13} ".
std::string describeByteSet(const ByteSet& set);

}  // namespace cgtc
