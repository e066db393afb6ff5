#pragma once
// The condition grammar and the one tokeniser and parser that every #if condition shares.

#include <memory>

namespace pellory {
class GoldLanguage;
class GoldLexer;
class GoldParser;
}  // namespace pellory

namespace ondrel {

/// Loads the grammar "expr" from the language directory (beside the executable unless set)
/// and makes the shared tokeniser and parser. Throws the grammar's load error. Call once,
/// before any condition is evaluated; a second call loads again.
void initialiseConditions();

/// The shared objects, made by initialiseConditions(); zorvik::Error before that.
struct ConditionEngine {
  std::shared_ptr<const pellory::GoldLanguage> exprLanguage;  // the condition grammar
  std::unique_ptr<pellory::GoldLexer> exprLexer;              // tokenises every condition
  std::unique_ptr<pellory::GoldParser> exprParser;            // parses every condition
};
ConditionEngine& conditionEngine();

}  // namespace ondrel
