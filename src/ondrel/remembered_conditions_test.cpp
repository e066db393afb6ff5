#include "ondrel/remembered_conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ondrel/condition/test_grammar.h"

namespace ondrel {

namespace {

using Answer = RememberedConditions::Answer;
using Value = ConditionCache::Value;

// The answer for `text` with its value, "true" or "false", or the answer's name.
std::string ask(RememberedConditions& memory, const std::string& text) {
  bool truth = false;
  switch (memory.truth(text, truth)) {
    case Answer::Known: return truth ? "true" : "false";
    case Answer::EvaluationError: return "evaluation error";
    case Answer::Unknown: return "unknown";
  }
  return "";
}

}  // namespace

// Values found without an error are remembered once; errors and syntax the fast path leaves
// to the tree are not, so they are met again where they stand.
TEST(RememberedConditions, RemembersOnlyValuesFoundWithoutAnError) {
  useTestGrammar();
  RememberedConditions memory;
  EXPECT_EQ(ask(memory, " A"), "unknown");  // no define table yet
  DefineTable table(std::vector<std::string>{"A", "x=abc"});
  memory.readDefines(table);
  struct Case {
    const char* text;
    const char* answer;
    size_t kept;  // texts remembered after it
  };
  const Case cases[] = {
      {" (A && !B)", "true", 1},
      {" (A && !B)", "true", 1},
      {" B", "false", 2},
      {" (A B)", "unknown", 2},
      {" (x == 5)", "evaluation error", 2},
      {" (x == 5)", "evaluation error", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(memory, c.text), c.answer) << c.text;
    EXPECT_EQ(memory.textsKept(), c.kept) << c.text;
  }
}

// A condition that is not evaluated is false, also where its evaluation would fail; one
// that is keeps its answer.
TEST(RememberedConditions, UnevaluatedConditionsAreFalse) {
  useTestGrammar();
  RememberedConditions memory;
  DefineTable table(std::vector<std::string>{"A", "x=abc"});
  memory.readDefines(table);
  struct Case {
    const char* text;
    bool evaluate;
    Answer answer;
    bool value;
  };
  const Case cases[] = {
      {" A", true, Answer::Known, true},
      {" A", false, Answer::Known, false},
      {" (x == 5)", false, Answer::Known, false},
      {" (x == 5)", true, Answer::EvaluationError, false},
      {" (A B)", false, Answer::Unknown, false},
  };
  for (const Case& c : cases) {
    bool value = !c.value;
    EXPECT_EQ(memory.value(c.text, c.evaluate, value), c.answer) << c.text;
    if (c.answer != Answer::Unknown) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// What was found with one define table, or with one load of the grammar's tables, is
// forgotten with it: by text and by line.
TEST(RememberedConditions, ForgetsWithTheDefinesAndTheTables) {
  useTestGrammar();
  RememberedConditions memory;
  DefineTable withA(std::vector<std::string>{"A"});
  DefineTable withB(std::vector<std::string>{"B"});
  const ConditionCache::Key line = ConditionCache::keyOf(" A\n");

  memory.readDefines(withA);
  EXPECT_EQ(memory.findLine(line).value, Value::Unknown);
  EXPECT_EQ(ask(memory, " A"), "true");
  memory.rememberLine(line, true, 2);
  EXPECT_EQ(memory.findLine(line).value, Value::True);
  EXPECT_EQ(memory.findLine(line).extent, 2);

  memory.readDefines(withB);
  EXPECT_EQ(memory.findLine(line).value, Value::Unknown);
  EXPECT_EQ(memory.textsKept(), 0u);
  EXPECT_EQ(ask(memory, " A"), "false");
  memory.rememberLine(line, false, 2);

  memory.dropDefines();
  EXPECT_EQ(memory.defines(), nullptr);
  EXPECT_EQ(memory.findLine(line).value, Value::Unknown);
  EXPECT_EQ(ask(memory, " A"), "unknown");

  memory.readDefines(withA);
  EXPECT_EQ(ask(memory, " A"), "true");
  memory.rememberLine(line, true, 2);
  initialiseConditions();  // the grammar's tables read again
  EXPECT_EQ(memory.findLine(line).value, Value::Unknown);
  EXPECT_EQ(ask(memory, " A"), "true");
  EXPECT_EQ(memory.textsKept(), 1u);  // found again with the new tables
}

}  // namespace ondrel
