#pragma once
// The nondeterministic automaton of all token patterns of a grammar, over bytes.

#include <vector>

#include "cgtc/char_sets.h"
#include "cgtc/diagnostics.h"
#include "cgtc/grammar.h"

namespace cgtc {

struct NfaState {
  std::vector<int> epsilon;  // states reached without reading a byte
  int edgeSet = -1;          // index in Nfa::sets of the bytes of the one byte edge, or -1
  int edgeTarget = -1;       // the state that edge leads to
  int acceptSymbol = -1;     // the grammar symbol whose pattern ends here, or -1
};

struct Nfa {
  std::vector<NfaState> states;  // state 0 is the start: epsilon edges to every pattern
  std::vector<ByteSet> sets;     // the byte sets of the edges, each stored once
};

/// Thompson's construction for every pattern of `grammar`, in pattern order. Letters take
/// both cases when the grammar is not case-sensitive. Byte 0 cannot be stored in a table's
/// character set: it is left out of every edge, with a warning in `diags` where a pattern
/// names it. Evaluates the postfix patterns with an explicit stack (no recursion).
Nfa regexToNfa(const Grammar& grammar, Diagnostics& diags);

}  // namespace cgtc
