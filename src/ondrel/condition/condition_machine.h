#pragma once
// ConditionMachine: evaluates a condition while it is parsed, on a stack of values that
// runs beside the parser's state stack (see note [value stack] in condition_machine.cpp).
// Both condition paths drive it: the tables' own parse shifts and reduces as it goes, and
// a finished parse tree is walked in the same order.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/condition/condition_rules.h"
#include "ondrel/condition/condition_value.h"
#include "ondrel/condition/defines.h"

namespace ondrel {

class ConditionMachine {
 public:
  /// Starts a condition; `rules` and `defines` must outlive it.
  void start(const ConditionRules& rules, const DefineTable& defines) {
    rules_ = &rules;
    defines_ = &defines;
    values_.clear();
    errors_.clear();
    cooked_.clear();
  }

  /// Pushes the value a shifted terminal of symbol `symbol` with text `text` brings. False
  /// for a string literal with an escape haxe does not know; syntaxError() then says which.
  bool shift(int32_t symbol, std::string_view text);
  /// Replaces the top values, one per symbol of rule `rule`, by the rule's value.
  void reduce(int32_t rule);

  /// After the last reduction: the condition's value, or the first evaluation error that
  /// decided it (evaluationError() says which).
  bool succeeded() const {
    return values_.size() == 1 && values_[0].kind != CondValue::Kind::Error;
  }
  /// The condition's truth; only after succeeded().
  bool truth() const { return isTrue(resolve(values_[0])); }
  /// The message of the evaluation error that decided the condition.
  std::string evaluationError() const;
  /// The message of the escape that made shift() fail.
  const std::string& syntaxError() const { return syntaxError_; }

 private:
  CondValue fail(EvalErrorKind kind, std::string first = {}, std::string second = {});
  CondValue compare(CondOp op, const CondValue& a, const CondValue& b);
  CondValue call(const CondValue& callee, const CondValue& argument);
  CondValue resolve(const CondValue& v) const;
  std::string_view joinPath(std::string_view path, std::string_view field);
  std::string describe(const CondValue& v) const;

  const ConditionRules* rules_ = nullptr;
  const DefineTable* defines_ = nullptr;
  std::vector<CondValue> values_;   // one per symbol on the parser's stack
  std::vector<EvalError> errors_;   // the errors that Error values refer to
  std::deque<std::string> cooked_;  // string literals with escapes or code, and paths
                                    // joined across blanks ("a .b")
  std::string scratch_;             // for unescaping
  std::string syntaxError_;
};

}  // namespace ondrel
