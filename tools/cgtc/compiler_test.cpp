/*
 * Compiles small grammars in memory and compares diagnostics, report and table bytes with exact
 * expectations. The tests follow the points where compileGrammar can stop: after syntax errors,
 * after a construction that grew too large, or at the end with errors but a finished report. One
 * test also loads the finished table and parses text with it, which shows that the bytes work and
 * not just that they exist.
 */
#include "cgtc/compiler.h"

#include <gtest/gtest.h>

#include "cgtc/test_engine.h"

namespace cgtc {
namespace {

const char kGrammar[] =
    "\"Name\" = 'Lists'\n"
    "\"Start Symbol\" = <List>\n"
    "Id = {Letter}{AlphaNumeric}*\n"
    "Num = {Digit}+\n"
    "<List> ::= <List> ',' <Item> | <Item>\n"
    "<Item> ::= Id | Num | '[' <List> ']' | '[' ']'\n";

TEST(CompileGrammar, GivesTheSameBytesForTheSameGrammar) {
  CompileResult first = compileGrammar(kGrammar, "a.grm", true);
  // The file names differ on purpose: the name belongs in messages and must not reach the table or
  // the report.
  CompileResult second = compileGrammar(kGrammar, "b.grm", true);
  ASSERT_TRUE(first.ok()) << first.diagnostics.describeAll();
  EXPECT_FALSE(first.table.empty());
  EXPECT_EQ(first.table, second.table);
  EXPECT_EQ(first.report, second.report);
}

TEST(CompileGrammar, ReportsTerminalClashesAndConflictsTogether) {
  CompileResult result = compileGrammar(
      "\"Start Symbol\" = <E>\n"
      "Id = {Letter}+\n"
      "<E> ::= <E> '-' <E> | Id | 'x'\n",
      "g.grm");
  // Both passes run, so both errors appear. The DFA is built first, yet the conflict is listed
  // first because 3:9 comes before 3:28 in the text. The clash is placed at 'x', the later of the
  // two declarations. Letters match both cases by default, and the message shows the lower-case
  // form.
  EXPECT_EQ(result.diagnostics.describeAll(),
            "g.grm:3:9: shift-reduce conflict in LALR state 5 on '-': shift '-', or reduce <E> ::= "
            "<E> '-' <E>\n"
            "g.grm:3:28: terminals Id and 'x' both accept the text \"x\"\n");
  EXPECT_TRUE(result.table.empty());
}

TEST(CompileGrammar, StopsAfterSyntaxErrors) {
  // The rule for <B> is broken, so <B> would also look undefined: that is not reported.
  CompileResult result = compileGrammar("\"Start Symbol\" = <A>\n<A> ::= <B>\n<B> = x\n", "g.grm");
  EXPECT_EQ(result.diagnostics.describeAll(),
            "g.grm:3:5: expected '::=' after the rule's nonterminal, found '='\n");
}

TEST(CompileGrammar, WritesAReportThatMarksConflicts) {
  CompileResult result =
      compileGrammar("\"Start Symbol\" = <E>\n<E> ::= <E> '+' <E> | x\n", "g.grm", true);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.report.find("Symbols\n"
                               "     0 EOF          EOF\n"
                               "     1 Error        Error\n"
                               "     2 Whitespace   Whitespace\n"
                               "     3 Terminal     '+'\n"
                               "     4 Terminal     'x'\n"
                               "     5 NonTerminal  <E>\n"),
            std::string::npos)
      << result.report;
  // After <E> '+' <E> the parser could reduce or read another '+'. The report shows the outcome
  // for each lookahead: EOF reduces, while on '+' the shift is kept and the reduction is marked as
  // lost.
  EXPECT_NE(result.report.find("  State 4\n"
                               "    <E> ::= <E> . '+' <E>   [EOF, '+']\n"
                               "    <E> ::= <E> '+' <E> .   [EOF, '+']\n"
                               "\n"
                               "    EOF              reduce rule 0: <E> ::= <E> '+' <E>\n"
                               "    '+'              shift, go to state 3\n"
                               "    ** shift-reduce conflict on '+': reduce rule 0 lost\n"),
            std::string::npos)
      << result.report;
}

TEST(CompileGrammar, CompilesPatternsNestedToAnyDepth) {
  // A pass that recursed once for each parenthesis could exhaust the call stack at this depth, so
  // the test holds them to work that does not grow the stack. Without the parentheses the pattern
  // is ({Set} 'b')+, one or more "ab".
  const size_t depth = 100000;
  std::string text =
      "\"Start Symbol\" = <S>\n"
      "{Set} = " +
      std::string(depth, '(') + "[a]" + std::string(depth, ')') +
      "\n"
      "A = " +
      std::string(depth, '(') + "{Set} 'b'" + std::string(depth, ')') +
      "+\n"
      "<S> ::= A\n";
  CompileResult result = compileGrammar(text, "g.grm");
  ASSERT_TRUE(result.ok()) << result.diagnostics.describeAll();
  testing::Language lang = testing::loadTable(result.table);
  const pellory::GoldLanguage& t = *lang;
  EXPECT_TRUE(testing::parseText(t, "abab ab").accepted == false);  // two A tokens in a row
  // Without the space the longest match takes all six bytes as one A, which is what <S> needs.
  EXPECT_TRUE(testing::parseText(t, "ababab").accepted);
}

TEST(CompileGrammar, RefusesTablesTooLargeForTheFormat) {
  std::string rule = "<S> ::=";
  // One long rule breaks two limits. Its record would need 32804 fields, and the parser needs a
  // state for each position in the body, more than 32767. The first error comes from the check on
  // the grammar and does not stop the run, so the LALR construction can add the second.
  for (int i = 0; i < 32800; ++i) rule += " x";
  CompileResult result = compileGrammar("\"Start Symbol\" = <S>\n" + rule + "\n", "g.grm");
  EXPECT_EQ(
      result.diagnostics.describeAll(),
      "g.grm: the grammar needs 32804 fields for its longest rule record; a table file holds at "
      "most "
      "32767\n"
      "g.grm: the grammar needs more than 32767 LALR states; a table file holds at most 32767\n");
  EXPECT_TRUE(result.table.empty());
}

}  // namespace
}  // namespace cgtc
