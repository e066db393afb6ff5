#pragma once
// The tables of a compiled grammar table file, as plain records ready to be written.

#include <string>
#include <vector>

#include "cgtc/char_sets.h"
#include "pellory/base.h"

namespace cgtc {

struct CgtSymbol {
  std::string name;              // UTF-8; written as UTF-16
  pellory::GoldSymbolType kind;  // what the symbol is
};

struct CgtRule {
  int head;               // symbol index of the nonterminal produced
  std::vector<int> body;  // symbol indices of the right-hand side
};

struct CgtDfaEdge {
  int charSet;  // index in CgtTables::charSets
  int target;   // index in CgtTables::dfaStates
};

struct CgtDfaState {
  bool accept = false;            // the state accepts a token
  int acceptSymbol = -1;          // the symbol accepted; -1 when the state does not accept
  std::vector<CgtDfaEdge> edges;  // ordered by the lowest byte of their sets
};

/// LALR action kinds: the table format's own (the grammar engine's GoldLALRAction::Type).
using ActionKind = pellory::GoldLALRAction::Type;

struct CgtAction {
  int symbol;       // look-ahead terminal, or for Goto the nonterminal just produced
  ActionKind kind;  // what the parser does
  int target;       // state for Shift and Goto, rule for Reduce, 0 for Accept
};

struct CgtLalrState {
  std::vector<CgtAction> actions;  // ordered by symbol index
};

struct CgtTables {
  std::string name, version, author, about;  // the grammar's parameters (UTF-8)
  bool caseSensitive = false;                // as the grammar declared it
  int startSymbol = 0;                       // symbol index of the start nonterminal
  int initialDfaState = 0;                   // always 0: states are numbered from the start
  int initialLalrState = 0;                  // likewise
  std::vector<CgtSymbol> symbols;      // EOF, Error, whitespace, comments, terminals, nonterminals
  std::vector<ByteSet> charSets;       // written as their member bytes, ascending
  std::vector<CgtRule> rules;          // in the grammar's order of alternatives
  std::vector<CgtDfaState> dfaStates;  // breadth-first from the start state
  std::vector<CgtLalrState> lalrStates;  // breadth-first from the initial state
};

}  // namespace cgtc
