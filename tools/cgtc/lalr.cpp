#include "cgtc/lalr.h"

#include <algorithm>
#include <map>

#include "pellory/cgtformat.h"
#include "zorvik/format.h"

namespace cgtc {

// note [LALR lookahead propagation]
// The tables are built the way the dragon book builds them efficiently: first the LR(0)
// automaton, then look-aheads for its kernel items by spontaneous generation and
// propagation, never the (much larger) canonical LR(1) automaton.
//
// 1. LR(0) states are sets of kernel items, starting from [S' ::= . <start>]; the
//    successor of a state on a symbol X holds its items with the dot moved over X.
//    States are numbered in the order a breadth-first walk finds them, successors taken
//    in increasing symbol order, so the numbering is fixed by the grammar alone.
// 2. For every kernel item K of a state I, the LR(1) closure of [K, #] is taken, # being a
//    marker outside the grammar. For each item [B ::= a . X b, L] of that closure, the
//    kernel item [B ::= a X . b] of the successor J = goto(I, X) gets the terminals of L
//    as spontaneous look-aheads, and when # is in L, everything K will ever have
//    propagates to that item of J (a link K -> item of J).
// 3. [S' ::= . <start>] gets EOF; then look-aheads are pushed along the links until
//    nothing changes (a worklist of kernel items whose set grew).
// 4. The actions of a state come from the LR(1) closure of its kernel items with their
//    final look-aheads: a complete item reduces on each of its look-aheads (this closure
//    is what gives empty productions, which are never kernel items, their look-aheads),
//    a symbol after a dot shifts (terminal) or goes to (nonterminal) the successor, and
//    [S' ::= <start> .] accepts on EOF.
// All closures and fixed points run on worklists; nothing recurses.

namespace {

class LalrBuilder {
 public:
  LalrBuilder(const Grammar& grammar, Diagnostics& diags, size_t maxStates)
      : g_(grammar),
        diags_(diags),
        maxStates_(maxStates),
        symbolCount_(grammar.symbols.size()),
        marker_(grammar.symbols.size()),
        augmented_(static_cast<int>(grammar.productions.size())) {}

  LalrTables run() {
    prepareProductions();
    computeFirstSets();
    LalrTables out;
    if (!buildLr0States()) {
      diags_.error({}, zorvik::format("the grammar needs more than {} LALR states; a table file "
                                      "holds at most {}",
                                      maxStates_, pellory::kCgtMaxCount));
      out.tooLarge = true;
      return out;
    }
    computeLookaheads();
    out.augmentedProduction = augmented_;
    for (size_t s = 0; s < states_.size(); ++s) out.states.push_back(makeActions(s, out.conflicts));
    reportConflicts(out.conflicts);
    return out;
  }

 private:
  struct ClosureItem {
    int production;
    int dot;
    SymbolSet lookahead;
  };
  struct State {
    std::vector<LalrItem> kernel;
    std::vector<LalrItem> items;                   // kernel then closure, LR(0)
    std::vector<std::pair<int, int>> transitions;  // (symbol, target), by symbol
  };

  bool isNonterminal(int symbol) const {
    return g_.symbols[static_cast<size_t>(symbol)].kind == SymbolKind::NonTerminal;
  }
  const std::vector<int>& body(int production) const {
    return bodies_[static_cast<size_t>(production)];
  }
  SymbolSet emptySet() const { return SymbolSet(symbolCount_ + 1); }

  void prepareProductions() {
    productionsOf_.assign(symbolCount_, {});
    for (const Production& p : g_.productions) {
      productionsOf_[static_cast<size_t>(p.head)].push_back(static_cast<int>(bodies_.size()));
      bodies_.push_back(p.body);
    }
    bodies_.push_back({g_.startSymbol});
  }

  void computeFirstSets() {
    nullable_.assign(symbolCount_, false);
    first_.assign(symbolCount_, emptySet());
    for (size_t s = 0; s < symbolCount_; ++s)
      if (!isNonterminal(static_cast<int>(s))) first_[s].set(s);
    for (bool changed = true; changed;) {
      changed = false;
      for (const Production& p : g_.productions) {
        size_t head = static_cast<size_t>(p.head);
        bool allNullable = true;
        for (int s : p.body) {
          if (first_[head].unite(first_[static_cast<size_t>(s)])) changed = true;
          if (!nullable_[static_cast<size_t>(s)]) {
            allNullable = false;
            break;
          }
        }
        if (allNullable && !nullable_[head]) nullable_[head] = changed = true;
      }
    }
  }

  // FIRST(body[from..]) followed by `tail`.
  SymbolSet firstOfRest(const std::vector<int>& symbols, size_t from, const SymbolSet& tail) const {
    SymbolSet out = emptySet();
    for (size_t i = from; i < symbols.size(); ++i) {
      out.unite(first_[static_cast<size_t>(symbols[i])]);
      if (!nullable_[static_cast<size_t>(symbols[i])]) return out;
    }
    out.unite(tail);
    return out;
  }

  std::vector<LalrItem> closure0(const std::vector<LalrItem>& kernel) const {
    std::vector<LalrItem> items = kernel;
    std::vector<bool> expanded(symbolCount_, false);
    for (size_t i = 0; i < items.size(); ++i) {
      const std::vector<int>& b = body(items[i].production);
      if (static_cast<size_t>(items[i].dot) >= b.size()) continue;
      int next = b[static_cast<size_t>(items[i].dot)];
      if (!isNonterminal(next) || expanded[static_cast<size_t>(next)]) continue;
      expanded[static_cast<size_t>(next)] = true;
      for (int q : productionsOf_[static_cast<size_t>(next)]) items.push_back({q, 0});
    }
    return items;
  }

  // False when the automaton grows past maxStates_ (it is then left unfinished).
  bool buildLr0States() {
    std::map<std::vector<std::pair<int, int>>, int> stateByKernel;
    auto key = [](const std::vector<LalrItem>& kernel) {
      std::vector<std::pair<int, int>> k;
      for (const LalrItem& item : kernel) k.emplace_back(item.production, item.dot);
      return k;
    };
    states_.push_back({{{augmented_, 0}}, {}, {}});
    stateByKernel.emplace(key(states_[0].kernel), 0);
    for (size_t s = 0; s < states_.size(); ++s) {
      if (states_.size() > maxStates_) return false;
      std::vector<LalrItem> items = closure0(states_[s].kernel);
      std::map<int, std::vector<LalrItem>> successors;
      for (const LalrItem& item : items) {
        const std::vector<int>& b = body(item.production);
        if (static_cast<size_t>(item.dot) < b.size())
          successors[b[static_cast<size_t>(item.dot)]].push_back({item.production, item.dot + 1});
      }
      std::vector<std::pair<int, int>> transitions;
      for (auto& [symbol, kernel] : successors) {
        std::sort(kernel.begin(), kernel.end(), [](const LalrItem& a, const LalrItem& b) {
          return std::make_pair(a.production, a.dot) < std::make_pair(b.production, b.dot);
        });
        auto [it, fresh] = stateByKernel.emplace(key(kernel), static_cast<int>(states_.size()));
        if (fresh) states_.push_back({kernel, {}, {}});
        transitions.emplace_back(symbol, it->second);
      }
      states_[s].items = std::move(items);
      states_[s].transitions = std::move(transitions);
    }
    return states_.size() <= maxStates_;
  }

  int successor(size_t state, int symbol) const {
    for (const auto& [s, target] : states_[state].transitions)
      if (s == symbol) return target;
    return -1;
  }

  size_t kernelIndex(size_t state, int production, int dot) const {
    const std::vector<LalrItem>& kernel = states_[state].kernel;
    for (size_t i = 0; i < kernel.size(); ++i)
      if (kernel[i].production == production && kernel[i].dot == dot) return i;
    return kernel.size();  // cannot happen: goto() holds every advanced item
  }

  // The LR(1) closure of `seed`; every item of it appears once, with all its look-aheads.
  std::vector<ClosureItem> closure1(std::vector<ClosureItem> items) const {
    std::vector<int> slotOfProduction(bodies_.size(), -1);  // dot-0 items added by the closure
    std::vector<size_t> work;
    for (size_t i = 0; i < items.size(); ++i) work.push_back(i);
    while (!work.empty()) {
      size_t i = work.back();
      work.pop_back();
      const std::vector<int>& b = body(items[i].production);
      size_t dot = static_cast<size_t>(items[i].dot);
      if (dot >= b.size() || !isNonterminal(b[dot])) continue;
      SymbolSet lookahead = firstOfRest(b, dot + 1, items[i].lookahead);
      for (int q : productionsOf_[static_cast<size_t>(b[dot])]) {
        int& slot = slotOfProduction[static_cast<size_t>(q)];
        if (slot < 0) {
          slot = static_cast<int>(items.size());
          items.push_back({q, 0, lookahead});
          work.push_back(items.size() - 1);
        } else if (items[static_cast<size_t>(slot)].lookahead.unite(lookahead)) {
          work.push_back(static_cast<size_t>(slot));
        }
      }
    }
    return items;
  }

  void computeLookaheads() {
    lookaheads_.resize(states_.size());
    std::vector<std::vector<std::vector<std::pair<size_t, size_t>>>> links(states_.size());
    for (size_t s = 0; s < states_.size(); ++s) {
      lookaheads_[s].assign(states_[s].kernel.size(), emptySet());
      links[s].resize(states_[s].kernel.size());
    }
    for (size_t s = 0; s < states_.size(); ++s) {
      for (size_t k = 0; k < states_[s].kernel.size(); ++k) {
        SymbolSet markerOnly = emptySet();
        markerOnly.set(marker_);
        const LalrItem& kernelItem = states_[s].kernel[k];
        for (const ClosureItem& item :
             closure1({{kernelItem.production, kernelItem.dot, markerOnly}})) {
          const std::vector<int>& b = body(item.production);
          if (static_cast<size_t>(item.dot) >= b.size()) continue;
          auto target = static_cast<size_t>(successor(s, b[static_cast<size_t>(item.dot)]));
          size_t j = kernelIndex(target, item.production, item.dot + 1);
          SymbolSet spontaneous = item.lookahead;
          bool propagates = spontaneous.test(marker_);
          spontaneous.reset(marker_);
          lookaheads_[target][j].unite(spontaneous);
          if (propagates) links[s][k].emplace_back(target, j);
        }
      }
    }
    lookaheads_[0][0].set(kEofSymbol);
    std::vector<std::pair<size_t, size_t>> work;
    for (size_t s = 0; s < states_.size(); ++s)
      for (size_t k = 0; k < states_[s].kernel.size(); ++k) work.emplace_back(s, k);
    while (!work.empty()) {
      auto [s, k] = work.back();
      work.pop_back();
      for (auto [t, j] : links[s][k])
        if (lookaheads_[t][j].unite(lookaheads_[s][k])) work.emplace_back(t, j);
    }
  }

  LalrState makeActions(size_t s, std::vector<LalrConflict>& conflicts) const {
    LalrState out;
    out.items = states_[s].items;
    out.kernelSize = states_[s].kernel.size();
    out.lookaheads = lookaheads_[s];
    // Candidates per symbol: shift, goto or accept first, then reduces by production.
    std::map<int, std::vector<CgtAction>> candidates;
    for (auto [symbol, target] : states_[s].transitions)
      candidates[symbol].push_back(
          {symbol, isNonterminal(symbol) ? ActionKind::Goto : ActionKind::Shift, target});
    std::vector<ClosureItem> seed;
    for (size_t k = 0; k < states_[s].kernel.size(); ++k)
      seed.push_back(
          {states_[s].kernel[k].production, states_[s].kernel[k].dot, lookaheads_[s][k]});
    std::vector<std::pair<int, int>> reduces;  // (symbol, production)
    for (const ClosureItem& item : closure1(std::move(seed))) {
      if (static_cast<size_t>(item.dot) < body(item.production).size()) continue;
      if (item.production == augmented_) {
        candidates[kEofSymbol].insert(candidates[kEofSymbol].begin(),
                                      {kEofSymbol, ActionKind::Accept, 0});
        continue;
      }
      item.lookahead.forEach(
          [&](size_t a) { reduces.emplace_back(static_cast<int>(a), item.production); });
    }
    std::sort(reduces.begin(), reduces.end());
    for (auto [symbol, production] : reduces)
      candidates[symbol].push_back({symbol, ActionKind::Reduce, production});
    for (auto& [symbol, list] : candidates) {
      const CgtAction& kept = list[0];
      out.actions.push_back(kept);
      for (size_t i = 1; i < list.size(); ++i) {
        ConflictKind kind = kept.kind == ActionKind::Shift    ? ConflictKind::ShiftReduce
                            : kept.kind == ActionKind::Accept ? ConflictKind::AcceptReduce
                                                              : ConflictKind::ReduceReduce;
        int keptProduction = kind == ConflictKind::ReduceReduce ? kept.target : -1;
        conflicts.push_back({kind, static_cast<int>(s), symbol, keptProduction, list[i].target});
      }
    }
    return out;
  }

  // Builds every conflict message; each is placed at the line of the rule that lost.
  void reportConflicts(const std::vector<LalrConflict>& conflicts) const {
    for (const LalrConflict& c : conflicts) {
      std::string symbol = displaySymbol(g_, c.symbol);
      std::string rejected = displayProduction(g_, c.rejected);
      std::string message;
      switch (c.kind) {
        case ConflictKind::ShiftReduce:
          message =
              zorvik::format("shift-reduce conflict in LALR state {} on {}: shift {}, or reduce {}",
                             c.state, symbol, symbol, rejected);
          break;
        case ConflictKind::AcceptReduce:
          message =
              zorvik::format("accept-reduce conflict in LALR state {} on EOF: accept, or reduce {}",
                             c.state, rejected);
          break;
        case ConflictKind::ReduceReduce:
          message = zorvik::format(
              "reduce-reduce conflict in LALR state {} on {}: reduce {} (line {}), or reduce {}",
              c.state, symbol, displayProduction(g_, c.kept),
              g_.productions[static_cast<size_t>(c.kept)].pos.line, rejected);
          break;
      }
      diags_.error(g_.productions[static_cast<size_t>(c.rejected)].pos, message);
    }
  }

  const Grammar& g_;
  Diagnostics& diags_;
  size_t maxStates_;  // the most LR(0) states built before giving up
  size_t symbolCount_;
  size_t marker_;  // the bit standing for '#' in look-ahead sets during propagation
  int augmented_;
  std::vector<std::vector<int>> bodies_;         // per production, the augmented one last
  std::vector<std::vector<int>> productionsOf_;  // per nonterminal, its productions
  std::vector<bool> nullable_;
  std::vector<SymbolSet> first_;
  std::vector<State> states_;
  std::vector<std::vector<SymbolSet>> lookaheads_;  // per state, per kernel item
};

}  // namespace

LalrTables buildLalr(const Grammar& grammar, Diagnostics& diags, size_t maxStates) {
  return LalrBuilder(grammar, diags, maxStates).run();
}

}  // namespace cgtc
