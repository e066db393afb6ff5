#pragma once
// The condition path for every condition that is valid: tokenised on the compiled DFA and
// evaluated during the LALR parse on the value stack (note [value stack]) — no tokens or
// tree nodes are made, no text is copied, nothing recurses. Whatever it cannot decide
// itself (a syntax error, an evaluation error) it reports as such, and the caller takes the
// tree path for the exact message.

#include <cstdint>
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
  static constexpr int32_t kShift = 1 << 24, kReduce = 2 << 24, kGoto = 3 << 24,
                           kAccept = 4 << 24, kKindMask = 0x7F << 24, kTargetMask = (1 << 24) - 1;

  const ConditionRules& rules_;
  const ConditionTokenizer& tokenizer_;
  std::vector<int32_t> actions_;     // state * symbolCount_ + symbol
  struct Rule {
    int32_t head;    // symbol index of the nonterminal it makes
    uint8_t length;  // symbols on its right-hand side
    bool unit;       // maps to CondOp::Pass: the value stays, only the state changes
  };
  std::vector<Rule> rulesByIndex_;   // by rule index
  // See note [unit chains]: by (state, nonterminal, look-ahead), the state the goto and
  // the unit reductions after it end in; kNone where the goto does not exist. Empty when
  // the grammar is too large for it (then the reductions are made one by one).
  int32_t gotoAfterUnits(int32_t state, int32_t nonterminal, int32_t lookahead) const {
    size_t n = nonterminalIndex_[size_t(nonterminal)], t = terminalIndex_[size_t(lookahead)];
    return chained_[(size_t(state) * nonterminalCount_ + n) * terminalCount_ + t];
  }
  void buildUnitChains(size_t states);
  std::vector<int32_t> chained_;
  std::vector<uint32_t> nonterminalIndex_, terminalIndex_;  // by symbol
  size_t nonterminalCount_ = 0, terminalCount_ = 0;
  size_t symbolCount_ = 0;
  int32_t initialLalr_ = 0, eof_ = 0;
  size_t reductionSlack_ = 0;        // see run(): bounds the reductions between two shifts
  bool usable_ = false;
};

}  // namespace ondrel
