#pragma once
// The LALR(1) parse tables of a grammar.

#include <vector>

#include "cgtc/cgt_tables.h"
#include "cgtc/diagnostics.h"
#include "cgtc/grammar.h"
#include "cgtc/symbol_set.h"
#include "pellory/cgtformat.h"

namespace cgtc {

struct LalrItem {
  int production;  // index in Grammar::productions, or LalrTables::augmentedProduction
  int dot;         // how many symbols of the body lie before the dot
};

enum class ConflictKind { ShiftReduce, ReduceReduce, AcceptReduce };

struct LalrConflict {
  ConflictKind kind;  // which two actions compete
  int state;          // the LALR state
  int symbol;         // the look-ahead terminal they compete for
  int kept;           // the production of the reduce kept in the table (ReduceReduce), else -1
  int rejected;       // the production of the reduce that lost
};

struct LalrState {
  std::vector<LalrItem> items;        // kernel items first (sorted), then the closure's
  size_t kernelSize = 0;              // how many of `items` are kernel items
  std::vector<SymbolSet> lookaheads;  // per kernel item: its LALR(1) look-ahead terminals
  std::vector<CgtAction> actions;     // by symbol index; one per symbol
};

struct LalrTables {
  int augmentedProduction = 0;    // the added production "S' ::= <start>", after the grammar's own
  std::vector<LalrState> states;  // state 0 is the initial state
  std::vector<LalrConflict> conflicts;  // every conflict found; the table keeps the first action
  bool tooLarge = false;                // the LR(0) automaton outgrew a table file; no states
};

/// LALR(1) tables for `grammar` (which must be free of analysis errors); see note
/// [LALR lookahead propagation]. States are numbered breadth-first from the initial state,
/// successors in symbol order. Every shift-reduce and reduce-reduce conflict is recorded
/// in `diags` as an error naming the state, the look-ahead and the rules, at the rule's line.
/// Past `maxStates` states the construction stops with an error, before any look-ahead is
/// computed, and the tables are marked tooLarge.
LalrTables buildLalr(const Grammar& grammar, Diagnostics& diags,
                     size_t maxStates = pellory::kCgtMaxCount);

}  // namespace cgtc
