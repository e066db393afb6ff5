// Conditions of #if and #elseif: their values, remembered (remembered_conditions.h) or found
// by the condition engine (condition/condition.h) for this run's defines, applied to the
// open block, and every failure turned into the processor's errors with their positions.

#include <exception>

#include "ondrel/condition/condition.h"
#include "ondrel/lib.h"
#include "pellory/tokgold.h"
#include "zorvik/error.h"

namespace ondrel {

using pellory::TokGold;

// The value of the condition just read, applied to its block (note [selection count] in
// block_stack.cpp: it tells where a condition is evaluated).
void Ondrel::completeCondition() {
  blocks_.applyCondition(readingElseif_,
                         evaluateCondition(directiveText, blocks_.evaluates(readingElseif_)));
  readingElseif_ = false;
  state = State::HaxeSource;
  sourcePrev_ = 0;  // the condition's bytes are no source text to look back at
}

// What was remembered was found with the table being replaced, and is forgotten with it
// (note [remembered conditions] in remembered_conditions.cpp).
void Ondrel::indexDefines() {
  if (sharedDefines_ != nullptr) {
    remembered_.readDefines(sharedDefines_->table());
    return;
  }
  ownDefines_.assign(defines);
  remembered_.readDefines(ownDefines_);
}

bool Ondrel::evaluateCondition(std::string_view conditionText, bool evaluate) {
  bool value = false;
  defineTable();
  switch (remembered_.value(conditionText, evaluate, value)) {
    case RememberedConditions::Answer::Known: return value;
    case RememberedConditions::Answer::EvaluationError:
      // The machine holds haxe's message, exactly as the tree path would find it; a deep
      // condition makes no tree for it.
      throw ConditionalExpressionException(
          *this, std::string(conditionText),
          std::make_exception_ptr(zorvik::Error(conditionWorkspace().machine.evaluationError())));
    case RememberedConditions::Answer::Unknown: break;
  }
  return evaluateConditionByTree(std::string(conditionText), evaluate);  // for the message
}

bool Ondrel::evaluateConditionByTree(const std::string& conditionText, bool evaluate) {
  defineTable();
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
  defineTable();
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
    ondrel::walkConditionTree(root, defineTable(), machine);
  } catch (const UnknownConditionNode& e) {
    throw InternalPreprocessException(*this, e.what());
  }
}

}  // namespace ondrel
