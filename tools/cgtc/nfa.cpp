/*
 * Turns the token patterns of a grammar into one automaton by joining small fragments with epsilon
 * edges. Each pattern is evaluated from its postfix form on a stack of fragments, then hooked to
 * the shared start state and marked with its symbol at its end state. States and byte sets are
 * referred to by index throughout, since the vectors that hold them grow during the work. A
 * builder serves for one run, which moves its automaton out.
 */
#include "cgtc/nfa.h"

#include <map>

namespace cgtc {

namespace {

struct Fragment {
  int start;
  int end;  // the one state with no outgoing edges yet
};

class NfaBuilder {
 public:
  NfaBuilder(const Grammar& grammar, Diagnostics& diags) : grammar_(grammar), diags_(diags) {}

  Nfa run() {
    // Must be created before any pattern is built, so that it gets index 0.
    newState();  // the start state
    for (const TerminalPattern& pattern : grammar_.patterns) {
      Fragment f = build(pattern);
      nfa_.states[0].epsilon.push_back(f.start);
      nfa_.states[f.end].acceptSymbol = pattern.symbol;
    }
    return std::move(nfa_);
  }

 private:
  int newState() {
    nfa_.states.emplace_back();
    return static_cast<int>(nfa_.states.size()) - 1;
  }
  void epsilon(int from, int to) { nfa_.states[from].epsilon.push_back(to); }

  // Case folding and the removal of byte 0 come before the lookup, so sets that end up equal share
  // an index: without case sensitivity, 'a' and 'A' both become the same two-byte set. A set
  // holding just byte 0 becomes empty, and its edge can then never be taken.
  int setIndex(ByteSet bytes, SourcePos pos) {
    if (!grammar_.caseSensitive) bytes = withBothCases(bytes);
    if (bytes.test(0)) {
      bytes.reset(0);
      diags_.warning(pos, "byte 0 cannot be stored in a table's character set and is left out");
    }
    std::string key = bytes.to_string();
    auto [it, fresh] = setIndexByKey_.emplace(key, static_cast<int>(nfa_.sets.size()));
    if (fresh) nfa_.sets.push_back(bytes);
    return it->second;
  }

  Fragment byteEdge(const ByteSet& bytes, SourcePos pos) {
    int from = newState(), to = newState();
    nfa_.states[from].edgeSet = setIndex(bytes, pos);
    nfa_.states[from].edgeTarget = to;
    return {from, to};
  }

  // Empty text gives a single state as both start and end, which matches the empty string. Two
  // characters give five states: the start and a pair for each character.
  Fragment literal(const std::string& text, SourcePos pos) {
    int start = newState();
    int end = start;
    for (char c : text) {
      ByteSet one;
      one.set(static_cast<unsigned char>(c));
      Fragment f = byteEdge(one, pos);
      epsilon(end, f.start);
      end = f.end;
    }
    return {start, end};
  }

  // Expects well-formed postfix: each operator finds its operands on the stack, and one fragment
  // is left at the end. An empty pattern would break the final back().
  Fragment build(const TerminalPattern& pattern) {
    std::vector<Fragment> stack;
    for (const RegexOp& op : pattern.regex) {
      switch (op.kind) {
        case RegexOpKind::Set: stack.push_back(byteEdge(op.set.bytes, op.pos)); continue;
        case RegexOpKind::Literal: stack.push_back(literal(op.literal, op.pos)); continue;
        default: break;
      }
      // The top of the stack is the right-hand operand, which matters for Concat: `first` was
      // pushed earlier and must be matched earlier.
      Fragment a = stack.back();
      stack.pop_back();
      if (op.kind == RegexOpKind::Concat || op.kind == RegexOpKind::Alternate) {
        Fragment first = stack.back();
        stack.pop_back();
        if (op.kind == RegexOpKind::Concat) {
          epsilon(first.end, a.start);
          stack.push_back({first.start, a.end});
        } else {
          int start = newState(), end = newState();
          epsilon(start, first.start);
          epsilon(start, a.start);
          epsilon(first.end, end);
          epsilon(a.end, end);
          stack.push_back({start, end});
        }
        continue;
      }
      // Star, Plus, Optional: a fresh start and end around the operand.
      int start = newState(), end = newState();
      epsilon(start, a.start);
      epsilon(a.end, end);
      // Star gets both the bypass and the loop back, Plus just the loop, so at least one match is
      // needed, and Optional just the bypass, so it matches at most once.
      if (op.kind != RegexOpKind::Plus) epsilon(start, end);
      if (op.kind != RegexOpKind::Optional) epsilon(a.end, a.start);
      stack.push_back({start, end});
    }
    return stack.back();
  }

  const Grammar& grammar_;
  Diagnostics& diags_;
  Nfa nfa_;
  std::map<std::string, int> setIndexByKey_;
};

}  // namespace

Nfa regexToNfa(const Grammar& grammar, Diagnostics& diags) {
  return NfaBuilder(grammar, diags).run();
}

}  // namespace cgtc
