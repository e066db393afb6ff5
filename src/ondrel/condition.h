#pragma once
// The condition grammar, shared read-only by every thread, and the tokeniser and parser that
// each thread keeps for its own conditions.

#include <memory>

#include "pellory/lexer.h"
#include "pellory/parser.h"

namespace pellory {
class GoldLanguage;
}  // namespace pellory

namespace ondrel {

/// Loads the grammar "expr" from the language directory (beside the executable unless set).
/// Throws the grammar's load error. Call once, before any condition is evaluated and before
/// threads that evaluate conditions start; a second call loads again.
void initialiseConditions();

/// The shared grammar, loaded by initialiseConditions(); zorvik::Error before that. Never
/// changed while conditions are evaluated, so any number of threads may read it.
struct ConditionEngine {
  std::shared_ptr<const pellory::GoldLanguage> exprLanguage;  // the condition grammar
};
ConditionEngine& conditionEngine();

/// The calling thread's tokeniser and parser, reused by every condition of that thread.
struct ConditionWorkspace {
  pellory::GoldLexer lexer;    // tokenises the thread's conditions
  pellory::GoldParser parser;  // parses the thread's conditions
};
ConditionWorkspace& conditionWorkspace();

}  // namespace ondrel
