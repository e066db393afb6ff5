#include "ondrel/condition/condition_fastpath.h"

#include <cassert>

namespace ondrel {

using pellory::GoldLALRAction;
using pellory::GoldSymbolType;

namespace {
constexpr size_t kMaxActionTable = size_t{1} << 22;  // states times symbols
}

FastConditionPath::FastConditionPath(const pellory::GoldLanguage& lang, const ConditionRules& rules,
                                     const ConditionTokenizer& tokenizer)
    : rules_(rules), tokenizer_(tokenizer) {
  symbolCount_ = lang.symbolTable.size();
  const size_t states = lang.lalrTable.size();
  if (!tokenizer.usable() || states == 0 || states * symbolCount_ > kMaxActionTable ||
      states >= size_t(kTargetMask) || lang.ruleTable.size() >= size_t(kTargetMask)) {
    return;
  }
  actions_.assign(states * symbolCount_, kNone);
  for (size_t state = 0; state < states; ++state) {
    for (const GoldLALRAction& a : lang.lalrTable[state].actions) {
      int32_t kind = 0;
      switch (a.type) {
        case GoldLALRAction::Type::Shift: kind = kShift; break;
        case GoldLALRAction::Type::Reduce: kind = kReduce; break;
        case GoldLALRAction::Type::Goto: kind = kGoto; break;
        case GoldLALRAction::Type::Accept: kind = kAccept; break;
        default: return;
      }
      if (a.symbolId < 0 || size_t(a.symbolId) >= symbolCount_ || a.target < 0 ||
          a.target >= kTargetMask) {
        return;
      }
      int32_t& slot = actions_[state * symbolCount_ + size_t(a.symbolId)];
      if (slot == kNone) slot = kind | a.target;  // the first action for a symbol counts
    }
  }
  size_t lengths = 0;
  for (size_t r = 0; r < lang.ruleTable.size(); ++r) {
    const pellory::GoldRule& rule = lang.ruleTable[r];
    if (rule.symbolIndex < 0 || size_t(rule.symbolIndex) >= symbolCount_) return;
    rulesByIndex_.push_back(Rule{rule.symbolIndex, rules.lengths[r], rules.ops[r] == CondOp::Pass});
    lengths += rule.subSymbolIndices.size();
  }
  indexUnitChains(states);
  initialLalr_ = lang.initialLALRState;
  eof_ = lang.eofSymbolIndex;
  reductionSlack_ = lengths + lang.ruleTable.size() * states + 1;
  usable_ = true;
}

// note [unit chains]
// A condition's operand climbs the grammar's levels of precedence by unit rules
// (<ValExpr> ::= <Value>, <ArithExpr> ::= <ValExpr>, ...), and each of them is a reduction
// that pops one state and takes the goto from the state beneath, which stays the same all
// along the chain; the value does not change (CondOp::Pass). So where a goto from state u
// on nonterminal B leads, with look-ahead t, is worked out once for the whole chain: take
// the goto, and while the action there on t reduces by a unit rule with head A, take the
// goto from u on A instead. The parser then makes one step where it made five or six.
// Working out every entry up front took more than the conditions of a typical file ever
// use, so each is worked out at its first use; only the rows, one per goto, are laid out
// here.
void FastConditionPath::indexUnitChains(size_t states) {
  nonterminalIndex_.assign(symbolCount_, 0);
  terminalIndex_.assign(symbolCount_, 0);
  std::vector<bool> isHead(symbolCount_, false);
  for (const Rule& rule : rulesByIndex_) isHead[size_t(rule.head)] = true;
  for (size_t s = 0; s < symbolCount_; ++s) {
    if (isHead[s]) {
      nonterminalIndex_[s] = uint32_t(nonterminalCount_++);
    } else {
      terminalIndex_[s] = uint32_t(terminalCount_++);
      terminalSymbol_.push_back(int32_t(s));
    }
  }
  if (states * nonterminalCount_ > kMaxActionTable) return;
  std::vector<size_t> heads;
  for (size_t s = 0; s < symbolCount_; ++s) {
    if (isHead[s]) heads.push_back(s);
  }
  chainRow_.assign(states * nonterminalCount_, -1);
  size_t rows = 0;
  for (size_t u = 0; u < states; ++u) {
    for (size_t b : heads) {
      const int32_t first = action(int32_t(u), int32_t(b));
      if (first == kNone || (first & kKindMask) != kGoto) continue;
      chainRow_[u * nonterminalCount_ + nonterminalIndex_[b]] = int32_t(rows++);
    }
  }
  if (rows * terminalCount_ > kMaxActionTable) {
    chainRow_.clear();
    return;
  }
  chained_.reset(new std::atomic<int32_t>[rows * terminalCount_]());
}

int32_t FastConditionPath::followUnitChain(int32_t u, int32_t nonterminal, int32_t lookahead,
                                           std::atomic<int32_t>& slot) const {
  const int32_t t = terminalSymbol_[terminalIndex_[size_t(lookahead)]];
  int32_t state = action(u, nonterminal) & kTargetMask;
  for (size_t steps = 0; steps <= rulesByIndex_.size(); ++steps) {
    const int32_t a = action(state, t);
    if (a == kNone || (a & kKindMask) != kReduce) break;
    const Rule& rule = rulesByIndex_[size_t(a & kTargetMask)];
    if (!rule.unit || rule.length != 1) break;
    const int32_t jump = action(u, rule.head);
    if (jump == kNone || (jump & kKindMask) != kGoto) break;  // the parser reports it
    state = jump & kTargetMask;
  }
  slot.store(state + 1, std::memory_order_relaxed);
  return state;
}

// Standard LR driving with the state stack `states` (its top is the current state) and
// the machine's value stack beside it, one value per state above the initial one. The
// stack lives in `states`, grown ahead; `top` indexes its last entry.
FastConditionPath::Outcome FastConditionPath::run(std::string_view text, const DefineTable& defines,
                                                  ConditionMachine& machine,
                                                  std::vector<int32_t>& states) const {
  assert(usable_);
  machine.start(rules_, defines);
  if (states.size() < 64) states.resize(64);
  int32_t* stack = states.data();
  size_t top = 0;
  stack[0] = initialLalr_;
  size_t pos = 0;
  using Token = ConditionTokenizer::Token;
  auto next = [&]() -> Token {
    for (;;) {
      if (pos >= text.size()) return Token{eof_, uint32_t(pos), uint32_t(pos)};
      Token token = tokenizer_.next(text, pos);
      pos = token.end;
      if (token.symbol < 0 || !tokenizer_.skipped(token.symbol)) return token;
    }
  };
  Token token = next();
  size_t reductions = 0;  // since the last shift
  size_t bound = reductionSlack_;
  for (;;) {
    if (token.symbol < 0) return Outcome::Invalid;
    const int32_t a = action(stack[top], token.symbol);
    if (a == kNone) return Outcome::Invalid;
    const int32_t target = a & kTargetMask;
    switch (a & kKindMask) {
      case kShift:
        if (!machine.shift(token.symbol, text.substr(token.start, token.end - token.start))) {
          return Outcome::Invalid;
        }
        if (++top == states.size()) {
          states.resize(states.size() * 2);
          stack = states.data();
        }
        stack[top] = target;
        token = next();
        reductions = 0;
        bound = top + reductionSlack_;
        break;
      case kReduce: {
        const Rule& rule = rulesByIndex_[size_t(target)];
        if (top < rule.length || ++reductions > bound) return Outcome::Invalid;
        if (rule.length == 0 && top + 1 == states.size()) {
          states.resize(states.size() * 2);
          stack = states.data();
        }
        top = top - rule.length;
        if (!rule.unit) machine.reduce(target);  // a unit rule leaves the value as it is
        if (!chainRow_.empty()) {
          const int32_t next = gotoAfterUnits(stack[top], rule.head, token.symbol);
          if (next == kNone) return Outcome::Invalid;
          stack[++top] = next;
          break;
        }
        const int32_t jump = action(stack[top], rule.head);
        if (jump == kNone || (jump & kKindMask) != kGoto) return Outcome::Invalid;
        stack[++top] = jump & kTargetMask;
        break;
      }
      case kAccept:
        if (!machine.succeeded()) return Outcome::EvaluationError;
        return machine.truth() ? Outcome::True : Outcome::False;
      default: return Outcome::Invalid;
    }
  }
}

}  // namespace ondrel
