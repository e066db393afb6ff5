/*
 * Checks the tables of a GoldFile from the bottom up: symbols first, then the tokeniser's
 * automaton, the rules and the parser's automaton. Later steps index tables without a range test
 * where an earlier step has already refused bad indices, so the order of the calls in run()
 * matters. checkActions() also records which symbol enters each LALR state and which states lead
 * to it, and checkReductions() follows those records backwards to see that reductions find the
 * states they need. The first defect goes to a loaderror function, which the code relies on not to
 * return.
 */
#include "pellory/validator.h"

#include <cstdint>
#include <string>
#include <vector>

#include "pellory/loaderror.h"
#include "pellory/utf16.h"
#include "zorvik/format.h"

namespace pellory {

namespace {

using Kind = GoldSymbolType;
using Action = GoldLALRAction::Type;

constexpr int32_t kNoSymbol = -1;

// With size 0 no index is inside, so an empty state table already fails at its initial state.
bool inside(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// The name of an action kind of 1..4.
const char* actionName(Action type) {
  switch (type) {
    case Action::Shift: return "Shift";
    case Action::Reduce: return "Reduce";
    case Action::Goto: return "Goto";
    // Accept is the only kind left here: checkActions() refuses numbers outside 1..4 before it
    // asks for a name.
    default: return "Accept";
  }
}

// Serves one run, as checkActions() appends to gotoSymbols_ without clearing it. The tables are
// held by reference and must outlive the object.
class Validator {
 public:
  explicit Validator(const GoldFile& t) : t_(t) {}

  void run() {
    checkSymbols();
    checkDfa();
    checkRules();
    checkUnitCycles();
    checkActions();
    checkReductions();
  }

 private:
  // "#3 'Ident'" for messages; `index` is inside the symbol table.
  std::string symbolName(int32_t index) const {
    return zorvik::format("#{} '{}'", index, utf16ToUtf8(t_.symbolTable[size_t(index)].name));
  }
  // No range test: callers pass an index that inside() has accepted or an earlier step has
  // checked.
  Kind kindOf(int32_t symbol) const { return t_.symbolTable[size_t(symbol)].type; }
  std::string_view kindName(int32_t symbol) const { return symbolTypeName(kindOf(symbol)); }

  void checkSymbols() {
    const auto& symbols = t_.symbolTable;
    bool haveEof = false, haveError = false;
    for (size_t i = 0; i < symbols.size(); ++i) {
      auto kind = static_cast<int32_t>(symbols[i].type);
      if (kind < 0 || kind > 7) {
        loaderror::badEntry(GoldEntryTypes::Symbols, i,
                            zorvik::format("kind {} is none of 0 to 7", kind));
      }
      // With id equal to the index, a symbol copied out of the table still names its entry, as
      // TokGold::id() promises.
      if (symbols[i].id != int32_t(i)) {
        loaderror::badEntry(GoldEntryTypes::Symbols, i,
                            zorvik::format("id {} is not its index", symbols[i].id));
      }
      haveEof = haveEof || symbols[i].type == Kind::Eof;
      haveError = haveError || symbols[i].type == Kind::Error;
    }
    if (!haveEof) loaderror::badRecord(GoldEntryTypes::Symbols, "no symbol of kind EOF (3)");
    if (!haveError) loaderror::badRecord(GoldEntryTypes::Symbols, "no symbol of kind Error (7)");
    if (!inside(t_.startSymbolIndex, symbols.size())) {
      loaderror::badRecord(
          GoldEntryTypes::Parameters,
          zorvik::format("start symbol #{}, expected < {}", t_.startSymbolIndex, symbols.size()));
    }
    if (kindOf(t_.startSymbolIndex) != Kind::NonTerminal) {
      loaderror::badRecord(
          GoldEntryTypes::Parameters,
          zorvik::format("start symbol {} is of kind {}, not NonTerminal",
                         symbolName(t_.startSymbolIndex), kindName(t_.startSymbolIndex)));
    }
  }

  void checkDfa() {
    const auto& dfa = t_.dfaTable;
    if (!inside(t_.initialDFAState, dfa.size())) {
      loaderror::badRecord(
          GoldEntryTypes::InitialStates,
          zorvik::format("initial DFA state #{}, expected < {}", t_.initialDFAState, dfa.size()));
    }
    for (size_t i = 0; i < dfa.size(); ++i) {
      const GoldDFAState& state = dfa[i];
      // acceptSymbolIndex counts only with the accept flag set; in other states its value is not
      // looked at.
      if (state.accept) {
        int32_t symbol = state.acceptSymbolIndex;
        if (!inside(symbol, t_.symbolTable.size())) {
          loaderror::badEntry(
              GoldEntryTypes::DFAStates, i,
              zorvik::format("accepts symbol #{}, expected < {}", symbol, t_.symbolTable.size()));
        }
        if (kindOf(symbol) == Kind::NonTerminal || kindOf(symbol) == Kind::Eof) {
          loaderror::badEntry(GoldEntryTypes::DFAStates, i,
                              zorvik::format("accepts symbol {} of kind {}, which no token has",
                                             symbolName(symbol), kindName(symbol)));
        }
      }
      for (size_t e = 0; e < state.edges.size(); ++e) {
        const GoldDFAStateEdge& edge = state.edges[e];
        if (!inside(edge.charSetIndex, t_.characterSetTable.size())) {
          loaderror::badEntry(GoldEntryTypes::DFAStates, i,
                              zorvik::format("edge {} uses character set #{}, expected < {}", e,
                                             edge.charSetIndex, t_.characterSetTable.size()));
        }
        // Only the range matters: an edge may lead back to its own state, as a loop over repeated
        // characters does.
        if (!inside(edge.targetDFAStateIndex, dfa.size())) {
          loaderror::badEntry(GoldEntryTypes::DFAStates, i,
                              zorvik::format("edge {} leads to DFA state #{}, expected < {}", e,
                                             edge.targetDFAStateIndex, dfa.size()));
        }
      }
    }
  }

  void checkRules() {
    const size_t symbols = t_.symbolTable.size();
    for (size_t r = 0; r < t_.ruleTable.size(); ++r) {
      const GoldRule& rule = t_.ruleTable[r];
      if (!inside(rule.symbolIndex, symbols)) {
        loaderror::badEntry(
            GoldEntryTypes::Rules, r,
            zorvik::format("head symbol #{}, expected < {}", rule.symbolIndex, symbols));
      }
      if (kindOf(rule.symbolIndex) != Kind::NonTerminal) {
        loaderror::badEntry(
            GoldEntryTypes::Rules, r,
            zorvik::format("head symbol {} is of kind {}, not NonTerminal",
                           symbolName(rule.symbolIndex), kindName(rule.symbolIndex)));
      }
      // An empty right-hand side passes. Kinds are not tested here; for a rule used in a
      // reduction, checkReductions() compares its symbols with the entry symbols of states, which
      // can only be of kind Terminal or NonTerminal.
      for (size_t k = 0; k < rule.subSymbolIndices.size(); ++k) {
        if (!inside(rule.subSymbolIndices[k], symbols)) {
          loaderror::badEntry(
              GoldEntryTypes::Rules, r,
              zorvik::format("symbol {} of the right-hand side is #{}, expected < {}", k,
                             rule.subSymbolIndices[k], symbols));
        }
      }
    }
  }

  // note [unit rule cycles]
  // A rule A ::= B whose B is a nonterminal is an edge A -> B; a cycle of such edges lets the
  // parser reduce without end while the stack keeps its height. A depth-first walk with an
  // explicit stack (the rule count is up to the file) finds an edge back to a nonterminal
  // still on the walk's path.
  void checkUnitCycles() {
    const size_t symbols = t_.symbolTable.size();
    // The unit rules of each head, as a list of rule indices per symbol.
    std::vector<uint32_t> first(symbols + 1, 0);
    std::vector<uint32_t> rules;
    // Gives the nonterminal B of A ::= B, or kNoSymbol for other rules. kindOf() can be used on
    // the body because checkRules() has run.
    auto unitTarget = [&](const GoldRule& rule) {
      if (rule.subSymbolIndices.size() != 1) return kNoSymbol;
      int32_t body = rule.subSymbolIndices[0];
      return kindOf(body) == Kind::NonTerminal ? body : kNoSymbol;
    };
    for (const GoldRule& rule : t_.ruleTable) {
      if (unitTarget(rule) != kNoSymbol) ++first[size_t(rule.symbolIndex) + 1];
    }
    // Turns counts into beginnings. With five symbols, two unit rules for symbol 2 and one for
    // symbol 4, the counts 0,0,0,2,0,1 become 0,0,0,2,2,3: symbol 2 owns places 0 and 1 of
    // `rules`, symbol 4 owns place 2.
    for (size_t s = 0; s < symbols; ++s) first[s + 1] += first[s];
    rules.resize(first[symbols]);
    // `fill` moves on as places are taken, while `first` keeps the beginnings for the walk below.
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t r = 0; r < t_.ruleTable.size(); ++r) {
      const GoldRule& rule = t_.ruleTable[r];
      if (unitTarget(rule) != kNoSymbol) rules[fill[size_t(rule.symbolIndex)]++] = uint32_t(r);
    }

    // kOnPath means the symbol is in `path` now. kDone means everything below it was followed
    // without finding a cycle, so it is not entered again and a rule is followed at most once.
    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> mark(symbols, kUnseen);
    struct Frame {
      int32_t symbol;
      uint32_t next;  // the next of its unit rules to follow
    };
    std::vector<Frame> path;
    for (size_t root = 0; root < symbols; ++root) {
      if (mark[root] != kUnseen || first[root] == first[root + 1]) continue;
      path.push_back({int32_t(root), first[root]});
      mark[root] = kOnPath;
      while (!path.empty()) {
        // `top` refers into `path`, so it must not be used after the push_back that ends the loop
        // body.
        Frame& top = path.back();
        if (top.next == first[size_t(top.symbol) + 1]) {
          mark[size_t(top.symbol)] = kDone;
          path.pop_back();
          continue;
        }
        uint32_t r = rules[top.next++];
        int32_t body = t_.ruleTable[r].subSymbolIndices[0];
        // For A ::= B and B ::= A, a walk from A puts A and then B on the path; B's rule leads
        // back to A and is the one reported. A ::= A is caught at once, since A is marked before
        // its rules are read.
        if (mark[size_t(body)] == kOnPath) {
          loaderror::badEntry(
              GoldEntryTypes::Rules, r,
              zorvik::format("{} ::= {} closes a cycle of rules with one nonterminal each",
                             symbolName(top.symbol), symbolName(body)));
        }
        if (mark[size_t(body)] == kUnseen) {
          mark[size_t(body)] = kOnPath;
          path.push_back({body, first[size_t(body)]});
        }
      }
    }
  }

  [[noreturn]] void badAction(size_t state, size_t action, std::string_view defect) const {
    loaderror::badEntry(GoldEntryTypes::LALRStates, state,
                        zorvik::format("action {} {}", action, defect));
  }

  // Each action on its own, and the entry symbol of every state (see the header's note).
  void checkActions() {
    const auto& lalr = t_.lalrTable;
    const size_t symbols = t_.symbolTable.size();
    if (!inside(t_.initialLALRState, lalr.size())) {
      loaderror::badRecord(GoldEntryTypes::InitialStates,
                           zorvik::format("initial LALR state #{}, expected < {}",
                                          t_.initialLALRState, lalr.size()));
    }
    // A state that no Shift or Goto enters keeps kNoSymbol. The initial state is such a state, as
    // edges into it are refused below.
    entry_.assign(lalr.size(), kNoSymbol);
    std::vector<uint32_t> lastStateOf(symbols, UINT32_MAX);  // duplicate symbols in a state
    std::vector<uint32_t> predecessorCount(lalr.size() + 1, 0);
    for (size_t s = 0; s < lalr.size(); ++s) {
      const auto& actions = lalr[s].actions;
      for (size_t a = 0; a < actions.size(); ++a) {
        const GoldLALRAction& action = actions[a];
        if (!inside(action.symbolId, symbols)) {
          badAction(s, a,
                    zorvik::format("is on symbol #{}, expected < {}", action.symbolId, symbols));
        }
        if (lastStateOf[size_t(action.symbolId)] == s) {
          badAction(s, a,
                    zorvik::format("is a second action on symbol {}", symbolName(action.symbolId)));
        }
        lastStateOf[size_t(action.symbolId)] = uint32_t(s);
        Kind kind = kindOf(action.symbolId);
        auto type = static_cast<int32_t>(action.type);
        bool fits = false;
        size_t targets = lalr.size();
        const char* targetName = "state";
        switch (action.type) {
          case Action::Shift: fits = kind == Kind::Terminal; break;
          case Action::Reduce:
            fits = kind == Kind::Terminal || kind == Kind::Eof;
            targets = t_.ruleTable.size();
            targetName = "rule";
            break;
          case Action::Goto: fits = kind == Kind::NonTerminal; break;
          case Action::Accept:
            fits = kind == Kind::Eof;
            // Accept has no target to check; SIZE_MAX marks that, and the loop moves on before
            // `target` is read.
            targets = SIZE_MAX;
            break;
          default: badAction(s, a, zorvik::format("has kind {}, expected 1 to 4", type));
        }
        if (!fits) {
          badAction(s, a,
                    zorvik::format("({}) is on symbol {} of kind {}", actionName(action.type),
                                   symbolName(action.symbolId), kindName(action.symbolId)));
        }
        if (targets == SIZE_MAX) continue;
        if (!inside(action.target, targets)) {
          badAction(s, a,
                    zorvik::format("({}) leads to {} #{}, expected < {}", actionName(action.type),
                                   targetName, action.target, targets));
        }
        // A Reduce target is a rule number and must not be recorded as an edge between states.
        if (action.type == Action::Reduce) continue;
        // Shift and Goto: an edge into `target`.
        auto target = size_t(action.target);
        // Without edges into it, the initial state can only be at the bottom of the parser's
        // stack, so a path walked back ends there.
        if (int32_t(target) == t_.initialLALRState) {
          badAction(s, a, "leads back to the initial state");
        }
        // Several states may lead to one target if they do so by the same symbol. 'Ident' leading
        // from states 1 and 2 to state 3 is accepted; a '(' into 3 as well is refused, because the
        // state would no longer tell which symbol was pushed with it.
        if (entry_[target] != kNoSymbol && entry_[target] != action.symbolId) {
          badAction(s, a,
                    zorvik::format("enters state #{} by {}, which {} enters too", target,
                                   symbolName(action.symbolId), symbolName(entry_[target])));
        }
        entry_[target] = action.symbolId;
        // A state counts once per target: two of its actions into one target would need the same
        // symbol, which the duplicate test above refuses.
        ++predecessorCount[target + 1];
      }
    }
    // The states with an edge into each state, and the gotos of each, as one list per state.
    firstGoto_.assign(lalr.size() + 1, 0);
    for (size_t s = 0; s < lalr.size(); ++s) {
      // Gotos are appended in state order, so a state's part begins where the previous one ends
      // and no counting pass is needed.
      firstGoto_[s + 1] = firstGoto_[s];
      for (const GoldLALRAction& action : lalr[s].actions) {
        if (action.type == Action::Goto) {
          gotoSymbols_.push_back(action.symbolId);
          ++firstGoto_[s + 1];
        }
      }
    }
    // With edges 0 to 1, 0 to 2 and 1 to 2, the counts 0,0,1,2 become 0,0,1,3, and the pass below
    // fills predecessors_ with 0,0,1: state 1 owns the first place, state 2 the other two.
    for (size_t s = 0; s < lalr.size(); ++s) predecessorCount[s + 1] += predecessorCount[s];
    firstPredecessor_ = predecessorCount;
    predecessors_.resize(firstPredecessor_.back());
    std::vector<uint32_t> fill(firstPredecessor_.begin(), firstPredecessor_.end() - 1);
    for (size_t s = 0; s < lalr.size(); ++s) {
      for (const GoldLALRAction& action : lalr[s].actions) {
        if (action.type == Action::Shift || action.type == Action::Goto) {
          predecessors_[fill[size_t(action.target)]++] = uint32_t(s);
        }
      }
    }
  }

  // A state's action on a nonterminal can only be a Goto (checkActions), and there is at
  // most one, so the parser's search for it finds this one.
  bool hasGoto(uint32_t state, int32_t symbol) const {
    for (uint32_t i = firstGoto_[state]; i < firstGoto_[state + 1]; ++i) {
      if (gotoSymbols_[i] == symbol) return true;
    }
    return false;
  }

  // The paths behind every reduction and acceptance (see the header's note). The states a
  // path can pass through k steps before s are found one step at a time, each set without
  // repeats, so the work per (state, rule) is bounded by the rule's length times the edges.
  void checkReductions() {
    const auto& lalr = t_.lalrTable;
    std::vector<uint32_t> frontier, next;
    std::vector<uint32_t> stamp(lalr.size(), 0);
    // Raised before each step back, so the initial 0 in `stamp` never counts as seen.
    uint32_t round = 0;
    // Per rule, the latest state whose reductions by it were checked: one check per pair.
    std::vector<int64_t> checkedIn(t_.ruleTable.size(), -1);
    for (size_t s = 0; s < lalr.size(); ++s) {
      const auto& actions = lalr[s].actions;
      for (size_t a = 0; a < actions.size(); ++a) {
        const GoldLALRAction& action = actions[a];
        if (action.type == Action::Accept) {
          checkAccept(s, a);
          continue;
        }
        // Several lookahead symbols may call for the same rule in one state. The path behind them
        // is the same, so only the first such action is followed, and its number is the one
        // reported.
        if (action.type != Action::Reduce || checkedIn[size_t(action.target)] == int64_t(s))
          continue;
        checkedIn[size_t(action.target)] = int64_t(s);
        const GoldRule& rule = t_.ruleTable[size_t(action.target)];
        const auto& body = rule.subSymbolIndices;
        // The body comes off the stack from its last symbol to its first. For E ::= T reduced in
        // state 4, the set starts as {4}, whose entry symbol must be T; if states 0 and 6 lead to
        // 4, the set becomes {0, 6} and both need a goto on E. An empty body skips the loop, so
        // the state itself needs the goto.
        frontier.assign(1, uint32_t(s));
        for (size_t k = body.size(); k-- > 0;) {
          ++round;
          next.clear();
          for (uint32_t q : frontier) {
            // Also fails when the path reaches the initial state too early, as kNoSymbol equals no
            // symbol of the body. A state that passes has an entry symbol and so at least one
            // predecessor, hence the next set is never empty.
            if (entry_[q] != body[k]) {
              badAction(s, a,
                        zorvik::format("reduces by rule #{}, but state #{} on the way back is "
                                       "entered by {}, not by its symbol {}",
                                       action.target, q,
                                       entry_[q] == kNoSymbol ? "no symbol" : symbolName(entry_[q]),
                                       symbolName(body[k])));
            }
            for (uint32_t i = firstPredecessor_[q]; i < firstPredecessor_[q + 1]; ++i) {
              uint32_t p = predecessors_[i];
              if (stamp[p] != round) stamp[p] = round, next.push_back(p);
            }
          }
          frontier.swap(next);
        }
        for (uint32_t p : frontier) {
          if (!hasGoto(p, rule.symbolIndex)) {
            badAction(s, a,
                      zorvik::format("reduces by rule #{}, but state #{} has no goto on {}",
                                     action.target, p, symbolName(rule.symbolIndex)));
          }
        }
      }
    }
  }

  void checkAccept(size_t s, size_t a) const {
    // An Accept in the initial state fails here too, since its entry symbol is kNoSymbol.
    if (entry_[s] != t_.startSymbolIndex) {
      badAction(s, a,
                zorvik::format("accepts in a state not entered by the start symbol {}",
                               symbolName(t_.startSymbolIndex)));
    }
    // Together with the test above this leaves one stack for acceptance: the initial state with
    // the state entered by the start symbol on top of it.
    for (uint32_t i = firstPredecessor_[s]; i < firstPredecessor_[s + 1]; ++i) {
      if (int32_t(predecessors_[i]) != t_.initialLALRState) {
        badAction(s, a,
                  zorvik::format("accepts in a state entered from state #{}, not only "
                                 "from the initial state",
                                 predecessors_[i]));
      }
    }
  }

  const GoldFile& t_;
  std::vector<int32_t> entry_;              // per LALR state, the symbol that enters it
  // Like firstGoto_, this has one entry more than there are states, so state s owns the places
  // from entry s up to, but not including, entry s + 1. Equal entries mean it has none.
  std::vector<uint32_t> firstPredecessor_;  // per state, where its predecessors begin
  std::vector<uint32_t> predecessors_;      // the states with an edge into each state
  std::vector<uint32_t> firstGoto_;         // per state, where its gotos begin
  std::vector<int32_t> gotoSymbols_;        // the symbols of each state's gotos
};

}  // namespace

// Returning normally is the only sign that the tables passed.
void validateTables(const GoldFile& tables) { Validator(tables).run(); }

}  // namespace pellory
