#include "ondrel/condition/condition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ondrel/condition/test_grammar.h"
#include "pellory/tokgold.h"
#include "zorvik/error.h"

namespace ondrel {

namespace {

enum class Outcome { False, True, Error };

// A condition through the engine's tree path alone: parsed, walked, and the machine's
// answer with its message.
Outcome walk(const std::string& text, const DefineTable& defines, std::string* message = nullptr) {
  useTestGrammar();
  ConditionMachine& machine = conditionWorkspace().machine;
  walkConditionTree(*parseConditionTree(text), defines, machine);
  if (machine.succeeded()) return machine.truth() ? Outcome::True : Outcome::False;
  if (message != nullptr) *message = machine.evaluationError();
  return Outcome::Error;
}

std::string parseError(const std::string& text) {
  useTestGrammar();
  try {
    parseConditionTree(text);
  } catch (const zorvik::Error& e) {
    return e.what();
  }
  return "parsed";
}

}  // namespace

TEST(ConditionEngine, TreePathValuesAndErrors) {
  DefineTable defines({"a", "v=4.2.5", "n=3"});
  struct Case {
    const char* text;
    Outcome outcome;
  };
  for (const Case& c :
       {Case{" a ", Outcome::True}, Case{" !a", Outcome::False},
        Case{" (b || a && !b)", Outcome::True}, Case{" (v >= version(\"4.2.0\"))", Outcome::True},
        Case{" (n > 2 && n < 3)", Outcome::False}}) {
    EXPECT_EQ(walk(c.text, defines), c.outcome) << c.text;
  }
  std::string message;
  EXPECT_EQ(walk(" (1 < \"abc\")", defines, &message), Outcome::Error);
  EXPECT_EQ(message, "Cannot compare float 1. and string \"abc\"");
}

// The first junk byte is named; a text that tokenises but does not parse has the parser's
// message.
TEST(ConditionEngine, TextsThatDoNotParse) {
  EXPECT_EQ(parseError(" (a \x01 b)"), "Unexpected '\\x01'");
  EXPECT_NE(parseError(" (a"), "parsed");
  EXPECT_NE(parseError(" (a &&)"), "parsed");
  EXPECT_EQ(parseError(" (a && b)"), "parsed");
}

// The walk keeps a stack of its own: a depth far past any call stack's is walked.
TEST(ConditionEngine, DeepNestingWalkedWithoutRecursion) {
  const size_t depth = 200000;
  std::string text = " " + std::string(depth, '(') + "a" + std::string(depth, ')');
  EXPECT_EQ(walk(text, DefineTable({"a"})), Outcome::True);
}

}  // namespace ondrel
