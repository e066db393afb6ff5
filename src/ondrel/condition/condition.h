#pragma once
// The condition grammar with what its rules mean and the tables of the fast condition path,
// shared read-only by every thread, and the tokeniser, parser and stacks that each thread
// keeps for its own conditions.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ondrel/condition/condition_fastpath.h"
#include "ondrel/condition/condition_machine.h"
#include "ondrel/condition/condition_rules.h"
#include "ondrel/condition/condition_tokens.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"

namespace pellory {
class GoldLanguage;
class TokGold;
}  // namespace pellory

namespace ondrel {

/// Reads the table file of the grammar "expr" from the language directory (beside the
/// executable unless set); throws the grammar's load error when it cannot be read. The
/// tables are decoded, checked and mapped to the evaluator's operations by the first
/// conditionEngine() (note [engine built lazily] in condition.cpp). Call once, before
/// threads that evaluate conditions start; a second call reads again.
void initialiseConditions();
/// Builds the engine at once from an already loaded grammar (tests, tools); throws
/// zorvik::Error naming a rule the evaluator does not know or a shape it needs that the
/// grammar lacks.
void initialiseConditions(std::shared_ptr<const pellory::GoldLanguage> language);

/// The shared grammar, built from the table initialiseConditions() read at the first call
/// (from any thread). Throws the grammar's load error, or the error naming a rule as above,
/// when the table is damaged, at the first call and every later one; zorvik::Error when
/// initialiseConditions() was never called. Never changed once built, so any number of
/// threads may read it.
struct ConditionEngine {
  std::shared_ptr<const pellory::GoldLanguage> exprLanguage;  // the condition grammar
  std::unique_ptr<ConditionRules> rules;                      // rule index → operation
  std::unique_ptr<ConditionTokenizer> tokenizer;              // null when not usable
  std::unique_ptr<FastConditionPath> fastPath;                // null when not usable
};
ConditionEngine& conditionEngine();
/// Counts the calls of initialiseConditions(): what was found with the tables of one call
/// does not hold after the next. Read without conditionEngine(), so a lookup of a value
/// found before costs no more than the load.
inline std::atomic<uint64_t>& conditionTablesTaken() {
  static std::atomic<uint64_t> taken{0};
  return taken;
}

/// The calling thread's tokeniser, parser and evaluation stacks, reused by every condition
/// of that thread.
struct ConditionWorkspace {
  pellory::GoldLexer lexer;  // tokenises the thread's conditions (tree path) when the
                             // engine has no tokeniser of its own
  std::vector<pellory::TokGoldPtr> tokens;  // the engine tokeniser's tokens (tree path)
  pellory::GoldParser parser;               // parses the thread's conditions (tree path)
  ConditionMachine machine;                 // the value stack of both paths
  std::vector<int32_t> states;              // the fast path's LALR state stack
};
ConditionWorkspace& conditionWorkspace();

/// The root of the parse tree of `conditionText`, from the calling thread's tokeniser and
/// parser; throws zorvik::Error naming the first byte no token takes ("Unexpected '…'") or
/// the parser's error when the text does not parse.
std::shared_ptr<pellory::TokGold> parseConditionTree(const std::string& conditionText);

/// A node of a parse tree that no rule of the grammar makes: a fault of the engine, not of
/// the condition. Its text is "Unexpected token type '{}' in conditional expression".
class UnknownConditionNode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Feeds the tree under `root` to `machine`, started with the engine's rules and `defines`,
/// and leaves its outcome there (note [iterative evaluation] in condition.cpp). Throws
/// zorvik::Error with the machine's message for a shape the rules refuse, and
/// UnknownConditionNode.
void walkConditionTree(const pellory::TokGold& root, const DefineTable& defines,
                       ConditionMachine& machine);

}  // namespace ondrel
