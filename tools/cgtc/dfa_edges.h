#pragma once
// Turns the DFA's per-byte-class transitions into the table file's form: edges labelled
// with character sets.

#include <vector>

#include "cgtc/cgt_tables.h"
#include "cgtc/dfa.h"

namespace cgtc {

struct DfaTables {
  std::vector<ByteSet> charSets;    // each distinct set once, numbered in order of first use
  std::vector<CgtDfaState> states;  // one per DFA state, same numbering
};

/// One edge per (state, target) pair, holding every byte that leads there; edges ordered
/// by their lowest byte, character sets numbered in the order states and edges first use
/// them, so the same DFA always gives the same tables.
DfaTables groupDfaEdges(const Dfa& dfa);

}  // namespace cgtc
