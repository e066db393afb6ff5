#include "cgtc/dfa.h"

#include <algorithm>
#include <map>
#include <set>

#include "pellory/cgtformat.h"
#include "zorvik/format.h"

namespace cgtc {

namespace {

// Splits the bytes into classes that every NFA edge set either holds whole or not at all;
// the subset construction then needs one step per class instead of one per byte.
int computeByteClasses(const Nfa& nfa, std::array<uint16_t, 256>& byteClass) {
  byteClass.fill(0);
  int count = 1;
  for (const ByteSet& set : nfa.sets) {
    std::map<std::pair<int, bool>, int> renumber;
    for (int b = 0; b < 256; ++b) {
      auto key = std::make_pair(static_cast<int>(byteClass[b]), set.test(static_cast<size_t>(b)));
      auto [it, fresh] = renumber.emplace(key, static_cast<int>(renumber.size()));
      byteClass[b] = static_cast<uint16_t>(it->second);
    }
    count = static_cast<int>(renumber.size());
  }
  // Renumber so that classes are ordered by their lowest byte.
  std::vector<int> order(static_cast<size_t>(count), -1);
  int next = 0;
  for (int b = 0; b < 256; ++b) {
    int& slot = order[byteClass[b]];
    if (slot < 0) slot = next++;
    byteClass[b] = static_cast<uint16_t>(slot);
  }
  return count;
}

// The states reachable from `states` through epsilon edges, sorted.
std::vector<int> epsilonClosure(const Nfa& nfa, std::vector<int> states, std::vector<char>& mark) {
  std::vector<int> work = states;
  for (int s : states) mark[s] = 1;
  while (!work.empty()) {
    int s = work.back();
    work.pop_back();
    for (int t : nfa.states[s].epsilon) {
      if (mark[t]) continue;
      mark[t] = 1;
      states.push_back(t);
      work.push_back(t);
    }
  }
  for (int s : states) mark[s] = 0;
  std::sort(states.begin(), states.end());
  return states;
}

// A text as a message shows it: printable ASCII as is, other bytes as {#n}.
std::string showText(const std::string& text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c <= 126 && c != '"')
      out += ch;
    else
      out += zorvik::format("{{#{}}", static_cast<int>(c));
  }
  return out;
}

}  // namespace

Dfa nfaToDfa(const Nfa& nfa, const Grammar& grammar, Diagnostics& diags, size_t maxStates) {
  Dfa dfa;
  dfa.classCount = computeByteClasses(nfa, dfa.byteClass);
  // A byte that stands for each class when the shortest text of a state is shown: the
  // lowest lower-case letter, else the lowest printable byte, else the lowest byte.
  auto rank = [](int b) { return b >= 'a' && b <= 'z' ? 0 : b > 32 && b < 127 ? 1 : 2; };
  std::vector<int> sample(static_cast<size_t>(dfa.classCount), -1);
  for (int b = 0; b < 256; ++b) {
    int& s = sample[dfa.byteClass[b]];
    if (s < 0 || rank(b) < rank(s)) s = b;
  }

  std::vector<char> mark(nfa.states.size(), 0);
  std::map<std::vector<int>, int> stateBySubset;
  std::vector<std::vector<int>> subsets;
  std::vector<std::pair<int, int>> parent;  // (state, class) it was first reached from
  auto addState = [&](std::vector<int> subset, int from, int cls) {
    auto [it, fresh] = stateBySubset.emplace(subset, static_cast<int>(subsets.size()));
    if (fresh) {
      subsets.push_back(std::move(subset));
      parent.emplace_back(from, cls);
      dfa.states.push_back({-1, std::vector<int>(static_cast<size_t>(dfa.classCount), -1)});
    }
    return it->second;
  };
  addState(epsilonClosure(nfa, {0}, mark), -1, -1);
  std::set<std::pair<int, int>> reportedPairs;

  auto shortestText = [&](int state) {
    std::string text;
    for (int s = state; parent[s].first >= 0; s = parent[s].first)
      text += static_cast<char>(sample[parent[s].second]);
    std::reverse(text.begin(), text.end());
    return text;
  };

  // Breadth-first: states are numbered in the order first reached, so the path recorded
  // in `parent` is a shortest text leading to each state.
  for (size_t current = 0; current < subsets.size(); ++current) {
    if (subsets.size() > maxStates) {
      diags.error({},
                  zorvik::format("the grammar needs more than {} DFA states before minimisation; "
                                 "a table file holds at most {}",
                                 maxStates, pellory::kCgtMaxCount));
      Dfa stopped;
      stopped.tooLarge = true;
      return stopped;
    }
    std::vector<int> accepted;
    for (int s : subsets[current]) {
      int symbol = nfa.states[s].acceptSymbol;
      if (symbol >= 0 && std::find(accepted.begin(), accepted.end(), symbol) == accepted.end())
        accepted.push_back(symbol);
    }
    std::sort(accepted.begin(), accepted.end());
    if (!accepted.empty()) {
      dfa.states[current].acceptSymbol = accepted[0];
      if (current == 0)
        for (int symbol : accepted)
          diags.error(
              grammar.symbols[symbol].pos,
              zorvik::format("terminal {} accepts the empty text", displaySymbol(grammar, symbol)));
      for (size_t i = 0; current > 0 && i < accepted.size(); ++i) {
        for (size_t j = i + 1; j < accepted.size(); ++j) {
          if (!reportedPairs.emplace(accepted[i], accepted[j]).second) continue;
          // The clash is reported where the later of the two is declared in the text.
          SourcePos a = grammar.symbols[accepted[i]].pos, b = grammar.symbols[accepted[j]].pos;
          bool firstIsLater = b.line == 0 || (a.line != 0 && std::make_pair(a.line, a.col) >
                                                                 std::make_pair(b.line, b.col));
          diags.error(firstIsLater ? a : b,
                      zorvik::format("terminals {} and {} both accept the text \"{}\"",
                                     displaySymbol(grammar, accepted[i]),
                                     displaySymbol(grammar, accepted[j]),
                                     showText(shortestText(static_cast<int>(current)))));
        }
      }
    }
    for (int cls = 0; cls < dfa.classCount; ++cls) {
      int byte = sample[cls];
      std::vector<int> moved;
      for (int s : subsets[current]) {
        const NfaState& st = nfa.states[s];
        if (st.edgeSet >= 0 && nfa.sets[st.edgeSet].test(static_cast<size_t>(byte)))
          moved.push_back(st.edgeTarget);
      }
      if (moved.empty()) continue;
      int target =
          addState(epsilonClosure(nfa, std::move(moved), mark), static_cast<int>(current), cls);
      dfa.states[current].next[cls] = target;
    }
  }
  return dfa;
}

// note [DFA minimisation]
// States that can never reach an accepting state are removed first (they would only make
// the tokeniser read on and back up). The remaining states are then merged by Moore's
// partition refinement: start from blocks of states that accept the same symbol (or
// nothing); in each round, give each state the signature (its block, the block of its
// successor on every byte class) and make the states of equal signature the new blocks.
// When a round splits no block, states of one block accept the same tokens after every
// text and are merged. Each round costs states x classes; the rounds are at most the
// length of the longest text needed to tell two states apart, which is small for token
// patterns. Working on byte classes instead of bytes keeps each round cheap. Finally the
// blocks are numbered breadth-first from the start state with edges in byte order, so the
// same grammar always gives the same numbering.
Dfa minimiseDfa(const Dfa& dfa) {
  size_t n = dfa.states.size();
  size_t classes = static_cast<size_t>(dfa.classCount);
  // Live states: those that reach an accepting state (found backwards from them).
  std::vector<std::vector<int>> predecessors(n);
  for (size_t s = 0; s < n; ++s)
    for (int t : dfa.states[s].next)
      if (t >= 0) predecessors[static_cast<size_t>(t)].push_back(static_cast<int>(s));
  std::vector<bool> live(n, false);
  std::vector<int> work;
  for (size_t s = 0; s < n; ++s)
    if (dfa.states[s].acceptSymbol >= 0) {
      live[s] = true;
      work.push_back(static_cast<int>(s));
    }
  while (!work.empty()) {
    int s = work.back();
    work.pop_back();
    for (int p : predecessors[static_cast<size_t>(s)])
      if (!live[static_cast<size_t>(p)]) {
        live[static_cast<size_t>(p)] = true;
        work.push_back(p);
      }
  }
  live[0] = true;
  auto nextLive = [&](size_t s, size_t c) {
    int t = dfa.states[s].next[c];
    return t >= 0 && live[static_cast<size_t>(t)] ? t : -1;
  };

  std::vector<int> block(n, -1);
  {
    std::map<int, int> byAccept;
    for (size_t s = 0; s < n; ++s)
      if (live[s])
        block[s] = byAccept.emplace(dfa.states[s].acceptSymbol, static_cast<int>(byAccept.size()))
                       .first->second;
  }
  for (size_t blockCount = 0;;) {  // a first round always runs: it only splits further
    std::map<std::vector<int>, int> bySignature;
    std::vector<int> refined(n, -1);
    std::vector<int> signature(classes + 1);
    for (size_t s = 0; s < n; ++s) {
      if (!live[s]) continue;
      signature[0] = block[s];
      for (size_t c = 0; c < classes; ++c) {
        int t = nextLive(s, c);
        signature[c + 1] = t >= 0 ? block[static_cast<size_t>(t)] : -1;
      }
      refined[s] =
          bySignature.emplace(signature, static_cast<int>(bySignature.size())).first->second;
    }
    block = std::move(refined);
    if (bySignature.size() == blockCount) break;
    blockCount = bySignature.size();
  }

  // Breadth-first numbering of the blocks.
  std::vector<int> representative;  // new state -> an old state of its block
  std::map<int, int> newIndexOfBlock;
  auto number = [&](int oldState) {
    auto [it, fresh] = newIndexOfBlock.emplace(block[static_cast<size_t>(oldState)],
                                               static_cast<int>(representative.size()));
    if (fresh) representative.push_back(oldState);
    return it->second;
  };
  Dfa out;
  out.byteClass = dfa.byteClass;
  out.classCount = dfa.classCount;
  number(0);
  for (size_t current = 0; current < representative.size(); ++current) {
    size_t old = static_cast<size_t>(representative[current]);
    DfaState state{dfa.states[old].acceptSymbol, std::vector<int>(classes, -1)};
    for (size_t c = 0; c < classes; ++c) {
      int t = nextLive(old, c);
      if (t >= 0) state.next[c] = number(t);
    }
    out.states.push_back(std::move(state));
  }
  return out;
}

}  // namespace cgtc
