/*
 * Checks conditions by evaluating them against small define lists, then whole sources preprocessed
 * by several threads at once. The condition tests go through eval(), which gives the fixture's
 * processor the defines of each case. The threaded test takes its expected outputs from runs made
 * one after another, so it detects interference between runs, not a wrong result that they all
 * share.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ondrel/condition.h"
#include "ondrel/lib.h"
#include "ondrel/test_grammar.h"
#include "zorvik/error.h"

namespace ondrel {

namespace {

using Defines = std::vector<std::string>;

class Condition : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the grammar is set before any thread starts.
  static void SetUpTestSuite() { useTestGrammar(); }

  bool eval(const std::string& text, const Defines& defines) {
    // Replaces the defines of the call before, so one processor serves all cases of a test.
    processor.defines = defines;
    return processor.evaluateCondition(text);
  }

  Ondrel processor;
};

}  // namespace

TEST_F(Condition, IdentifiersMatchExactly) {
  EXPECT_TRUE(eval(" AB ", {"AB"}));
  EXPECT_FALSE(eval(" AB ", {"nAB"}));
  EXPECT_FALSE(eval(" AB ", {"ABC"}));
  EXPECT_FALSE(eval(" AB ", {}));
  EXPECT_FALSE(eval(" ab ", {"AB"}));
  EXPECT_TRUE(eval(" !AB\n", {}));
  EXPECT_FALSE(eval(" !AB ", {"AB"}));
  EXPECT_TRUE(eval(" !AB ", {"nAB"}));
  EXPECT_TRUE(eval(" (AB)", {"AB"}));
  EXPECT_TRUE(eval("\n\t\r(AB)", {"AB"}));
  EXPECT_TRUE(eval(" target.sys ", {"target.sys"}));
  // The dotted name is looked up as a whole, so defining its parts does not define it.
  EXPECT_FALSE(eval(" target.sys ", {"target", "sys"}));
  EXPECT_TRUE(eval(" _x9\xE9 ", {"_x9\xE9"}));  // Latin-1 letters belong to identifiers
  EXPECT_TRUE(eval(" A;", {"A"}));              // ';' is no token and is passed over
  EXPECT_TRUE(eval(" !!AB ", {"AB"}));
}

TEST_F(Condition, AndBindsMoreTightlyThanOr) {
  const std::string text = " (!AB && ! CD || !WX && YZ )";
  // Together the two lists hold all 16 subsets of the four names. The empty set shows the
  // precedence: were || to bind first, the missing YZ would make the text false.
  const std::vector<Defines> holds = {
      {}, {"YZ"}, {"WX"}, {"WX", "YZ"}, {"CD", "YZ"}, {"AB", "YZ"}, {"AB", "CD", "YZ"}};
  const std::vector<Defines> fails = {
      {"CD"},       {"CD", "WX"},       {"CD", "WX", "YZ"}, {"AB"},
      {"AB", "WX"}, {"AB", "WX", "YZ"}, {"AB", "CD"},       {"AB", "CD", "WX"},
      {"AB", "CD", "WX", "YZ"}};
  for (const Defines& d : holds) EXPECT_TRUE(eval(text, d)) << ::testing::PrintToString(d);
  for (const Defines& d : fails) EXPECT_FALSE(eval(text, d)) << ::testing::PrintToString(d);

  const std::string nested = " (!(AB || CD && !(!WX)))";
  for (const Defines& d : std::vector<Defines>{{}, {"WX"}, {"CD"}}) EXPECT_TRUE(eval(nested, d));
  // {"AB"} fails only because && binds first: (AB || CD) && WX would be false without WX, and its
  // negation true.
  for (const Defines& d : std::vector<Defines>{{"CD", "WX"}, {"AB"}, {"AB", "CD", "WX"}}) {
    EXPECT_FALSE(eval(nested, d));
  }
}

TEST_F(Condition, MalformedConditionsCarryTheParserError) {
  struct Case {
    const char* text;
    const char* tokenNamed;  // what the parse error must name
  };
  for (const Case& c : {Case{" (AB XY)", "Token #4 (\"Ident\") \"XY\""},
                        Case{" ()", "Token #2 "}, Case{" AB)", "Token #2 "}}) {
    try {
      eval(c.text, {});
      ADD_FAILURE() << c.text;
    } catch (const ConditionalExpressionException& e) {
      EXPECT_EQ(e.expression, c.text);
      std::string prefix = std::string("Invalid conditional expression '") + c.text +
                           "': Parse error: LALR state #";
      // The prefix stops before the state number, so the test does not depend on how the parser's
      // states are numbered.
      EXPECT_NE(std::string(e.what()).find(prefix), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.tokenNamed), std::string::npos) << e.what();
      // Ends the test on a null cause, which rethrow_exception must not be given.
      ASSERT_TRUE(e.cause);
      EXPECT_THROW(std::rethrow_exception(e.cause), zorvik::Error);
    }
  }
  // The shared tokeniser and parser start afresh for the next condition.
  EXPECT_TRUE(eval(" (AB)", {"AB"}));
}

// Several runs at once in different threads share the grammar and nothing else: each gets
// the output it would get alone. The sanitizer build checks for races on shared state.
TEST_F(Condition, RunsInSeveralThreadsAtOnce) {
  std::string source;
  for (int i = 0; i < 200; ++i) {
    // {"A"} and {"C", "D"} take a, {} and {"A", "B"} take d, {"D"} and {"B", "D"} take e, so every
    // branch is expected from two sets.
    source += "#if (A && !B || (C))\na\n#elseif !D\nd\n#else\ne\n#end\n";
  }
  const std::vector<Defines> defineSets = {{}, {"A"}, {"A", "B"}, {"D"}, {"C", "D"}, {"B", "D"}};
  std::vector<std::string> expected;
  for (const Defines& d : defineSets) expected.push_back(Ondrel::preprocessString(source, d));

  constexpr size_t kThreads = 6;
  // One int per thread: distinct elements can be written at once without a lock, and they are read
  // only after the joins.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 20; ++round) {
        // With as many threads as sets, no two threads share a set in the same round; thread 2
        // takes set 1 in round 5.
        size_t which = (t + round) % defineSets.size();
        if (Ondrel::preprocessString(source, defineSets[which]) != expected[which]) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace ondrel
