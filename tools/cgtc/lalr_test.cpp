/*
 * Compiles small grammars and tests the resulting parse tables in two ways. For conflict-free
 * grammars it runs each short string of terminals through the table-driven parser and compares the
 * verdict with an Earley recogniser that reads just the rules and symbols of the same table, so a
 * wrong state or look-ahead shows up as a disagreement. For conflicting grammars it compares the
 * whole diagnostic text, state numbers included, so a change in the order in which states are
 * numbered breaks these tests too. One further test checks the shape of the parse trees.
 */
#include "cgtc/lalr.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "cgtc/compiler.h"
#include "cgtc/test_engine.h"

namespace cgtc {
namespace {

using pellory::GoldLanguage;
using pellory::GoldSymbolType;

// An Earley recogniser over the rules the table file holds: an oracle that knows nothing
// of LR states, for what the engine cannot check itself — that the tables accept exactly
// the grammar's language. Empty rules are handled by advancing over nullable nonterminals
// when they are predicted (Aycock and Horspool).
bool earleyAccepts(const GoldLanguage& t, const std::vector<int>& input) {
  size_t n = t.symbolTable.size();
  auto headOf = [&](size_t r) { return t.ruleTable[r].symbolIndex; };
  auto bodyOf = [&](size_t r) -> const std::vector<int32_t>& {
    return t.ruleTable[r].subSymbolIndices;
  };
  // Runs to a fixpoint, because a rule can become nullable through a head that is marked later in
  // the same pass. An empty body leaves `all` true, which is what starts the marking.
  std::vector<bool> nullable(n, false);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t r = 0; r < t.ruleTable.size(); ++r) {
      bool all = true;
      for (int s : bodyOf(r)) all = all && nullable[static_cast<size_t>(s)];
      if (all && !nullable[static_cast<size_t>(headOf(r))])
        nullable[static_cast<size_t>(headOf(r))] = changed = true;
    }
  }
  using Item = std::tuple<int, int, int>;  // rule, dot, origin
  // sets[i] holds the items reached after i terminals, in order of discovery, and doubles as the
  // work list; seen[i] rejects duplicates, without which a left-recursive rule would predict
  // itself forever.
  std::vector<std::vector<Item>> sets(input.size() + 1);
  std::vector<std::set<Item>> seen(input.size() + 1);
  auto add = [&](size_t i, Item item) {
    if (seen[i].insert(item).second) sets[i].push_back(item);
  };
  auto isNonterminal = [&](int s) {
    return t.symbolTable[static_cast<size_t>(s)].type == GoldSymbolType::NonTerminal;
  };
  for (size_t r = 0; r < t.ruleTable.size(); ++r)
    if (headOf(r) == t.startSymbolIndex) add(0, {static_cast<int>(r), 0, 0});
  for (size_t i = 0; i <= input.size(); ++i) {
    for (size_t k = 0; k < sets[i].size(); ++k) {
      // The tuple is copied and the loop goes by index, because add() may append to this same
      // vector and reallocate it.
      auto [rule, dot, origin] = sets[i][k];
      const std::vector<int32_t>& body = bodyOf(static_cast<size_t>(rule));
      if (static_cast<size_t>(dot) < body.size()) {
        int next = body[static_cast<size_t>(dot)];
        if (isNonterminal(next)) {
          for (size_t r = 0; r < t.ruleTable.size(); ++r)
            if (headOf(r) == next) add(i, {static_cast<int>(r), 0, static_cast<int>(i)});
          // Completion cannot be relied on here: an empty rule completed in set i scans set i as
          // it stands then, and would miss an item waiting for the same head that is added
          // afterwards.
          if (nullable[static_cast<size_t>(next)]) add(i, {rule, dot + 1, origin});
        } else if (i < input.size() && input[i] == next) {
          add(i + 1, {rule, dot + 1, origin});
        }
        continue;
      }
      // The dot is at the end, so each item in the origin set that was waiting for this head moves
      // on. The origin may be set i itself, hence the size is read again on each step.
      int head = headOf(static_cast<size_t>(rule));
      for (size_t w = 0; w < sets[static_cast<size_t>(origin)].size(); ++w) {
        auto [rule2, dot2, origin2] = sets[static_cast<size_t>(origin)][w];
        const std::vector<int32_t>& body2 = bodyOf(static_cast<size_t>(rule2));
        if (static_cast<size_t>(dot2) < body2.size() && body2[static_cast<size_t>(dot2)] == head)
          add(i, {rule2, dot2 + 1, origin2});
      }
    }
  }
  // Acceptance needs a finished start rule that began at 0 and sits in the last set, so it spans
  // the whole input and not just a prefix.
  for (auto [rule, dot, origin] : sets[input.size()])
    if (origin == 0 && headOf(static_cast<size_t>(rule)) == t.startSymbolIndex &&
        static_cast<size_t>(dot) == bodyOf(static_cast<size_t>(rule)).size())
      return true;
  return false;
}

// Every sentence of up to `maxLength` terminals: the tables accept exactly those the
// Earley recogniser accepts.
void checkAgainstEarley(std::string_view grammar, size_t maxLength) {
  testing::Language lang = testing::compileTable(grammar);
  ASSERT_TRUE(lang);
  const GoldLanguage& t = *lang;
  std::vector<int> terminals;
  for (size_t s = 0; s < t.symbolTable.size(); ++s)
    if (t.symbolTable[s].type == GoldSymbolType::Terminal) terminals.push_back(static_cast<int>(s));
  size_t accepted = 0, total = 0;
  // The current sentence as a number, lowest digit first, each digit an index into `terminals`.
  // With terminals x and y the order is: empty, x, y, xx, yx, xy, yy.
  std::vector<size_t> digits;
  for (;;) {
    std::vector<int> input;
    std::vector<pellory::TokGoldPtr> tokens;
    std::string sentence;
    for (size_t d : digits) {
      input.push_back(terminals[d]);
      tokens.push_back(testing::makeToken(t, terminals[d], testing::symbolName(t, terminals[d])));
      sentence += testing::symbolName(t, terminals[d]) + " ";
    }
    // The end symbol goes to the engine alone; the recogniser takes the length of `input` as the
    // end.
    tokens.push_back(testing::makeToken(t, t.eofSymbolIndex, ""));
    bool expected = earleyAccepts(t, input);
    testing::ParseOutcome outcome = testing::parseTokens(t, tokens);
    ASSERT_EQ(outcome.accepted, expected) << "sentence: " << sentence << outcome.error;
    if (!expected) {
      EXPECT_EQ(outcome.error.find("Parse error: "), 0u)
          << sentence << outcome.error;  // a clean parse error
    }
    accepted += expected;
    ++total;
    // Next sentence: count in base |terminals|, growing the length.
    size_t i = 0;
    while (i < digits.size() && ++digits[i] == terminals.size()) digits[i++] = 0;
    // Every digit has wrapped to 0, so this length is exhausted, and one more 0 gives the first
    // sentence of the next length.
    if (i == digits.size()) {
      if (digits.size() == maxLength) break;
      digits.push_back(0);
    }
  }
  // Agreement would mean little if both sides rejected, or both accepted, everything.
  EXPECT_GT(accepted, 3u) << "the grammar should accept a few sentences";
  EXPECT_LT(accepted, total);
}

// The rules name six terminals, so lengths 0 to 5 give 1 + 6 + 36 + 216 + 1296 + 7776 = 9331
// sentences; the count grows sixfold with each further length.
TEST(BuildLalr, AcceptsWhatAnEarleyParserAcceptsForAnExpressionGrammar) {
  checkAgainstEarley(
      "\"Start Symbol\" = <E>\n"
      "<E> ::= <E> '+' <T> | <T>\n"
      "<T> ::= <T> '*' <F> | <F>\n"
      "<F> ::= '(' <E> ')' | x | '-' <F>\n",
      5);
}

// Before y the parser must reduce the empty <Opt> without consuming anything, while before z it
// must shift, so the choice rests on the look-ahead alone. The empty sentence is valid as well.
TEST(BuildLalr, AcceptsWhatAnEarleyParserAcceptsWithEmptyRules) {
  checkAgainstEarley(
      "\"Start Symbol\" = <Program>\n"
      "<Program> ::= <Stmts>\n"
      "<Stmts>   ::= <Stmts> <Stmt> |\n"
      "<Stmt>    ::= x ';' | '{' <Stmts> '}' | <Opt> y\n"
      "<Opt>     ::= z |\n",
      5);
}

// '=' can follow <R> somewhere, as in "* id = id", but not after an <L> that opens the sentence,
// where <R> ::= <L> has just the end as look-ahead. Three terminals keep length 7 affordable at
// 3280 sentences.
TEST(BuildLalr, AcceptsWhatAnEarleyParserAcceptsForAGrammarThatIsNotSlr) {
  // SLR(1) would see a shift-reduce conflict on '=' here; LALR(1) look-aheads have none.
  checkAgainstEarley(
      "\"Start Symbol\" = <S>\n"
      "<S> ::= <L> '=' <R> | <R>\n"
      "<L> ::= '*' <R> | id\n"
      "<R> ::= <L>\n",
      7);
}

// Left recursion puts the first item deepest. Empty and blank text both reduce the empty
// alternative to a childless List, and a trailing comma fails because an Item must follow it.
TEST(BuildLalr, BuildsTheTreeOfEveryReduction) {
  testing::Language lang = testing::compileTable(
      "\"Start Symbol\" = <List>\n"
      "Item = {Letter}+\n"
      "<List> ::= <List> ',' Item | Item |\n");
  ASSERT_TRUE(lang);
  const GoldLanguage& t = *lang;
  EXPECT_EQ(testing::parseText(t, "a, b ,c").tree, "(List (List (List a) , b) , c)");
  EXPECT_EQ(testing::parseText(t, "").tree, "(List)");
  EXPECT_EQ(testing::parseText(t, "  ").tree, "(List)");
  EXPECT_FALSE(testing::parseText(t, "a,").accepted);
}

// Also checks that a conflict leaves the result without a table. The checks are EXPECT, since a
// gtest ASSERT cannot be used in a function that returns a value.
std::string conflictsOf(std::string_view text) {
  CompileResult result = compileGrammar(text, "g.grm");
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.table.empty());
  return result.diagnostics.describeAll();
}

// State 4 is reached after <E> '+' <E>: another '+' could extend the right operand or follow the
// finished sum. The position is that of the rule whose reduce lost.
TEST(BuildLalr, ReportsShiftReduceConflicts) {
  EXPECT_EQ(conflictsOf("\"Start Symbol\" = <E>\n"
                        "<E> ::= <E> '+' <E>\n"
                        "      | x\n"),
            "g.grm:2:9: shift-reduce conflict in LALR state 4 on '+': shift '+', or reduce <E> ::= "
            "<E> '+' <E>\n");
}

// After x both rules are complete with the end as look-ahead. The earlier rule is named first, and
// the error sits on the later one.
TEST(BuildLalr, ReportsReduceReduceConflicts) {
  EXPECT_EQ(
      conflictsOf("\"Start Symbol\" = <S>\n"
                  "<S> ::= <A> | <B>\n"
                  "<A> ::= x\n"
                  "<B> ::= x\n"),
      "g.grm:4:9: reduce-reduce conflict in LALR state 1 on EOF: reduce <A> ::= 'x' (line 3), or "
      "reduce <B> ::= 'x'\n");
}

// After "a e" the look-aheads are c for <E> and d for <F>; after "b e" they are swapped. The
// merged state has both for each rule, hence two errors.
TEST(BuildLalr, MergesStatesAsLalrDoesNotAsCanonicalLr) {
  // LR(1) but not LALR(1): merging the two states of "e ." mixes their look-aheads.
  EXPECT_EQ(
      conflictsOf("\"Start Symbol\" = <S>\n"
                  "<S> ::= a <E> c | a <F> d | b <F> c | b <E> d\n"
                  "<E> ::= e\n"
                  "<F> ::= e\n"),
      "g.grm:4:9: reduce-reduce conflict in LALR state 4 on 'c': reduce <E> ::= 'e' (line 3), or "
      "reduce <F> ::= 'e'\n"
      "g.grm:4:9: reduce-reduce conflict in LALR state 4 on 'd': reduce <E> ::= 'e' (line 3), or "
      "reduce <F> ::= 'e'\n");
}

// After <S> at the end of input the parse is finished, yet <S> ::= <S> could also be reduced, any
// number of times.
TEST(BuildLalr, ReportsAnAcceptReduceConflict) {
  EXPECT_EQ(
      conflictsOf("\"Start Symbol\" = <S>\n<S> ::= <S> | x\n"),
      "g.grm:2:9: accept-reduce conflict in LALR state 2 on EOF: accept, or reduce <S> ::= <S>\n");
}

}  // namespace
}  // namespace cgtc
