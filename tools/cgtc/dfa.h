#pragma once
// The deterministic tokeniser automaton: built from the NFA by subset construction, then
// minimised.

#include <array>
#include <cstdint>
#include <vector>

#include "cgtc/diagnostics.h"
#include "cgtc/grammar.h"
#include "cgtc/nfa.h"
#include "pellory/cgtformat.h"

namespace cgtc {

struct DfaState {
  int acceptSymbol = -1;  // the grammar symbol accepted here, or -1
  std::vector<int> next;  // per byte class: the next state, or -1 for no edge
};

struct Dfa {
  std::array<uint16_t, 256> byteClass{};  // every byte's class; bytes of one class behave alike
  int classCount = 0;                     // classes are numbered by their lowest byte
  std::vector<DfaState> states;           // state 0 is the start state
  bool tooLarge = false;                  // the construction stopped at kMaxDfaBuildStates
};

/// The most states the subset construction makes before it gives up: twice what a table
/// file holds, so that a grammar whose minimal automaton fits is never refused for the
/// redundant states of the unminimised one, while a grammar whose automaton explodes
/// (patterns like {AB}* 'a' {AB} {AB} ...) stops early, in bounded memory.
inline constexpr size_t kMaxDfaBuildStates = 2 * pellory::kCgtMaxCount;

/// Subset construction over byte classes, states numbered breadth-first. Two patterns
/// that accept the same text are an error naming both and the shortest such text; a
/// pattern that accepts the empty text is an error too. Past `maxStates` states the
/// construction stops with an error and an automaton marked tooLarge. Errors go to `diags`.
Dfa nfaToDfa(const Nfa& nfa, const Grammar& grammar, Diagnostics& diags,
             size_t maxStates = kMaxDfaBuildStates);

/// The minimal automaton accepting the same tokens: states that can never accept are
/// dropped (the start state stays), equivalent states merged; numbered breadth-first from
/// the start state, edges taken in byte order. See note [DFA minimisation].
Dfa minimiseDfa(const Dfa& dfa);

/// The state reached from `state` on `byte`, or -1.
inline int dfaStep(const Dfa& dfa, int state, unsigned char byte) {
  return dfa.states[static_cast<size_t>(state)].next[dfa.byteClass[byte]];
}

}  // namespace cgtc
