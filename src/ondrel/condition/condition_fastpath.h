#pragma once
// The condition path for every condition that is valid: tokenised on the compiled DFA and
// evaluated during the LALR parse on the value stack (note [value stack]) — no tokens or
// tree nodes are made, no text is copied, nothing recurses. Whatever it cannot decide
// itself (a syntax error, an evaluation error) it reports as such, and the caller takes the
// tree path for the exact message.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ondrel/condition/condition_machine.h"
#include "ondrel/condition/condition_rules.h"
#include "ondrel/condition/condition_tokens.h"
#include "pellory/lang.h"
#include "pellory/lexer.h"

namespace ondrel {

class FastConditionPath {
 public:
  enum class Outcome : uint8_t {
    True,
    False,
    EvaluationError,  // parses, but its evaluation fails
    Invalid,          // an error token, a parse error or a bad escape
  };

  /// The tables for `lang`, whose rules `rules` maps and whose tokens `tokenizer` makes
  /// (both must outlive it). usable() is false for a tokeniser that is not usable or with
  /// tables this path does not take (the tree path handles those).
  FastConditionPath(const pellory::GoldLanguage& lang, const ConditionRules& rules,
                    const ConditionTokenizer& tokenizer);

  bool usable() const { return usable_; }

  /// Tokenises, parses and evaluates `text` with `defines`, using `machine` and `states` for
  /// its stacks (kept by the caller so that their memory is reused).
  Outcome run(std::string_view text, const DefineTable& defines, ConditionMachine& machine,
              std::vector<int32_t>& states) const;

 private:
  int32_t action(int32_t state, int32_t symbol) const {
    return actions_[static_cast<size_t>(state) * symbolCount_ + static_cast<size_t>(symbol)];
  }

  // An action packed in one int: kind in the top bits, target below; kNone for no action.
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kShift = 1 << 24, kReduce = 2 << 24, kGoto = 3 << 24, kAccept = 4 << 24,
                           kKindMask = 0x7F << 24, kTargetMask = (1 << 24) - 1;

  const ConditionRules& rules_;
  const ConditionTokenizer& tokenizer_;
  std::vector<int32_t> actions_;  // state * symbolCount_ + symbol
  struct Rule {
    int32_t head;    // symbol index of the nonterminal it makes
    uint8_t length;  // symbols on its right-hand side
    bool unit;       // maps to CondOp::Pass: the value stays, only the state changes
  };
  std::vector<Rule> rulesByIndex_;  // by rule index
  // See note [unit chains]: by (state, nonterminal, look-ahead), the state the goto and
  // the unit reductions after it end in; kNone where the goto does not exist. Each entry is
  // worked out when it is first needed. Without rows (a grammar too large for them) the
  // reductions are made one by one.
  int32_t gotoAfterUnits(int32_t state, int32_t nonterminal, int32_t lookahead) const {
    const int32_t row =
        chainRow_[size_t(state) * nonterminalCount_ + nonterminalIndex_[size_t(nonterminal)]];
    if (row < 0) return kNone;
    std::atomic<int32_t>& slot =
        chained_[size_t(row) * terminalCount_ + terminalIndex_[size_t(lookahead)]];
    const int32_t known = slot.load(std::memory_order_relaxed);
    return known != 0 ? known - 1 : followUnitChain(state, nonterminal, lookahead, slot);
  }
  void indexUnitChains(size_t states);
  int32_t followUnitChain(int32_t state, int32_t nonterminal, int32_t lookahead,
                          std::atomic<int32_t>& slot) const;
  // By (state, nonterminal): the row of chained_ for the goto from the state on it, or -1
  // where there is none.
  std::vector<int32_t> chainRow_;
  // By (row, look-ahead): the chain's end plus one, 0 while not yet worked out. Threads
  // sharing the path may fill the same entry at once: they store the same value.
  mutable std::unique_ptr<std::atomic<int32_t>[]> chained_;
  std::vector<uint32_t> nonterminalIndex_, terminalIndex_;  // by symbol
  std::vector<int32_t> terminalSymbol_;                     // by terminal index
  size_t nonterminalCount_ = 0, terminalCount_ = 0;
  size_t symbolCount_ = 0;
  int32_t initialLalr_ = 0, eof_ = 0;
  size_t reductionSlack_ = 0;  // see run(): bounds the reductions between two shifts
  bool usable_ = false;
};

}  // namespace ondrel
