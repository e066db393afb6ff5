// Conditions of #if and #elseif: their values, remembered or found by the condition engine
// (condition/condition.h) for this run's defines, applied to the open block, and every
// failure turned into the processor's errors with their positions.

#include <exception>

#include "ondrel/condition/condition.h"
#include "ondrel/lib.h"
#include "pellory/tokgold.h"
#include "zorvik/error.h"

namespace ondrel {

using pellory::TokGold;

// In a chain #if / #elseif / #else the first branch whose condition holds is selected, and
// no later one. Every condition is parsed wherever it stands (a syntax error is an error
// everywhere), but, as haxe does, an #if is evaluated only in selected text and an #elseif
// only when its block stands in selected text and no branch was taken yet.
void Ondrel::completeCondition() {
  applyCondition(readingElseif_,
                 evaluateCondition(directiveText, conditionEvaluated(readingElseif_)));
  readingElseif_ = false;
  state = State::HaxeSource;
  sourcePrev_ = 0;  // the condition's bytes are no source text to look back at
}

bool Ondrel::conditionEvaluated(bool elseif) const {
  if (!elseif) return allActive();
  const IfState& block = ifStack.back();
  size_t unselectedOutside = unselectedBlocks - (block.selected ? 0 : 1);
  return unselectedOutside == 0 && !block.branchTaken;
}

void Ondrel::applyCondition(bool elseif, bool value) {
  if (elseif) {
    IfState& block = ifStack.back();
    setSelected(block, value && !block.branchTaken);
    block.branchTaken = block.branchTaken || value;
  } else {
    ifStack.push_back(IfState{value, false, value});
    unselectedBlocks += value ? 0 : 1;
  }
}

void Ondrel::indexDefines() {
  // What was remembered was found with the table being replaced.
  conditionCache_.reset(0);
  conditionLines_.reset(0);
  if (sharedDefines_ != nullptr) {
    defineTable_ = &sharedDefines_->table();
    return;
  }
  ownDefines_.assign(defines);
  defineTable_ = &ownDefines_;
}

// note [remembered conditions]
// The defines do not change during a run, so a condition text has the same value wherever
// it stands; most inputs repeat a few conditions many times. The value of a text the fast
// path evaluated without an error is remembered (ConditionCache, bounded in size) and
// taken from there the next time. Every other text, and every error, goes the whole way
// each time, so each error is reported where it stands and with its own message. The
// directive reader also remembers, for the line a condition stands on, where the condition
// ends in it (note [condition lines] in lib_directives.cpp). What was remembered holds for
// the tables of one initialiseConditions() and one define table: new tables, or
// indexDefines() after a change of `defines`, forget it.

// Known: `truth` is the condition's value. EvaluationError: the fast path found an
// evaluation error, whose message the thread's machine holds. Unknown: only the tree path
// can tell (a syntax error, a text the fast path does not take, an engine that fails to
// build).
Ondrel::ConditionAnswer Ondrel::conditionTruth(std::string_view text, bool& truth) {
  const ConditionEngine* engine;
  try {
    engine = &conditionEngine();
  } catch (const std::exception&) {
    return ConditionAnswer::Unknown;  // the caller meets the error again where it reports it
  }
  if (!engine->fastPath) return ConditionAnswer::Unknown;
  if (defineTable_ == nullptr) indexDefines();
  const uint64_t tables = conditionTablesTaken().load(std::memory_order_relaxed);
  if (!conditionCache_.matches(tables)) {
    conditionCache_.reset(tables);
    conditionLines_.reset(tables);
  }
  const ConditionCache::Value known = conditionCache_.find(text);
  if (known != ConditionCache::Value::Unknown) {
    truth = known == ConditionCache::Value::True;
    return ConditionAnswer::Known;
  }
  ConditionWorkspace& workspace = conditionWorkspace();
  using Outcome = FastConditionPath::Outcome;
  const Outcome outcome =
      engine->fastPath->run(text, *defineTable_, workspace.machine, workspace.states);
  if (outcome == Outcome::True || outcome == Outcome::False) {
    truth = outcome == Outcome::True;
    conditionCache_.remember(text, truth);
    return ConditionAnswer::Known;
  }
  return outcome == Outcome::EvaluationError ? ConditionAnswer::EvaluationError
                                             : ConditionAnswer::Unknown;
}

// As conditionTruth, for a condition that is evaluated only when `evaluate` is set: one
// that is not has the value false, also when its evaluation would fail.
Ondrel::ConditionAnswer Ondrel::knownConditionValue(std::string_view text, bool evaluate,
                                                     bool& value) {
  bool truth = false;
  const ConditionAnswer answer = conditionTruth(text, truth);
  if (answer == ConditionAnswer::Unknown) return answer;
  value = evaluate && truth;
  return answer == ConditionAnswer::EvaluationError && !evaluate ? ConditionAnswer::Known
                                                                 : answer;
}

bool Ondrel::evaluateCondition(std::string_view conditionText, bool evaluate) {
  bool value = false;
  switch (knownConditionValue(conditionText, evaluate, value)) {
    case ConditionAnswer::Known:
      return value;
    case ConditionAnswer::EvaluationError:
      // The machine holds haxe's message, exactly as the tree path would find it; a deep
      // condition makes no tree for it.
      throw ConditionalExpressionException(
          *this, std::string(conditionText),
          std::make_exception_ptr(zorvik::Error(conditionWorkspace().machine.evaluationError())));
    case ConditionAnswer::Unknown:
      break;
  }
  return evaluateConditionByTree(std::string(conditionText), evaluate);  // for the message
}

bool Ondrel::evaluateConditionByTree(const std::string& conditionText, bool evaluate) {
  if (defineTable_ == nullptr) indexDefines();
  conditionEngine();  // a table that fails to load is no fault of the condition
  ConditionWorkspace& workspace = conditionWorkspace();
  std::shared_ptr<TokGold> root;
  try {
    root = parseCondition(conditionText);
  } catch (const std::exception&) {
    throw ConditionalExpressionException(*this, conditionText, std::current_exception());
  }
  ConditionMachine& machine = workspace.machine;
  try {
    walkConditionTree(*root, machine);
  } catch (const zorvik::Error&) {
    throw ConditionalExpressionException(*this, conditionText, std::current_exception());
  }
  if (machine.succeeded()) return evaluate && machine.truth();
  if (!evaluate) return false;
  throw ConditionalExpressionException(
      *this, conditionText, std::make_exception_ptr(zorvik::Error(machine.evaluationError())));
}

bool Ondrel::evaluateNode(const TokGold& root) {
  if (defineTable_ == nullptr) indexDefines();
  ConditionMachine& machine = conditionWorkspace().machine;
  walkConditionTree(root, machine);
  if (!machine.succeeded()) throw zorvik::Error(machine.evaluationError());
  return machine.truth();
}

std::shared_ptr<TokGold> Ondrel::parseCondition(const std::string& conditionText) {
  return parseConditionTree(conditionText);
}

void Ondrel::walkConditionTree(const TokGold& root, ConditionMachine& machine) {
  try {
    ondrel::walkConditionTree(root, *defineTable_, machine);
  } catch (const UnknownConditionNode& e) {
    throw InternalPreprocessException(*this, e.what());
  }
}

}  // namespace ondrel
