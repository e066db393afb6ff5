/*
 * Tests the parser through parseGrammar() on small texts, comparing the declarations it returns
 * and the exact messages it records, and tests the lexer directly for line counting. Regular
 * expressions are compared as one line of postfix text, which shows operator order at a glance.
 * Error cases compare the whole message list, so an extra or repeated message fails as surely as a
 * missing one.
 */
#include "cgtc/grammar_parser.h"

#include <gtest/gtest.h>

#include "cgtc/grammar_lexer.h"

namespace cgtc {
namespace {

// A postfix regular expression as text: operands as they are written, operators as . | * + ?
std::string showRegex(const std::vector<RegexOp>& regex) {
  std::string out;
  for (const RegexOp& op : regex) {
    if (!out.empty()) out += ' ';
    switch (op.kind) {
      case RegexOpKind::Set:
        // A set of bytes shows only its size, so [abc] gives "[3]" and sets of equal size look
        // alike; a test that cares about the members must compare the bytes.
        out += op.set.named ? "{" + op.set.name + "}"
                            : "[" + std::to_string(op.set.bytes.count()) + "]";
        break;
      // The quotes keep a literal '.' or '+' apart from the operator marks.
      case RegexOpKind::Literal: out += "'" + op.literal + "'"; break;
      case RegexOpKind::Concat: out += '.'; break;
      case RegexOpKind::Alternate: out += '|'; break;
      case RegexOpKind::Star: out += '*'; break;
      case RegexOpKind::Plus: out += '+'; break;
      case RegexOpKind::Optional: out += '?'; break;
    }
  }
  return out;
}

// Drops the parsed declarations and returns only the messages; each call has its own Diagnostics,
// so cases cannot affect each other.
std::string errorsOf(std::string_view text) {
  Diagnostics diags("g.grm");
  parseGrammar(text, diags);
  return diags.describeAll();
}

TEST(GrammarParser, ReadsEveryKindOfDeclaration) {
  Diagnostics diags("g.grm");
  GrammarText g = parseGrammar(
      "! a comment\n"
      "\"Name\" = 'Test grammar'  ! trailing comment\n"
      "\"Case Sensitive\" = True\n"
      "\"Start Symbol\" = <Start>\n"
      "!* a block comment\n"
      "   over two lines *!\n"
      "{Hex} = {Digit} + [abcdef]\n"
      "      + {&41 .. &46}\n"
      "{Odd} = [']'''] - {#39}\n"
      "Number = {Digit}+ ('.' {Digit}+)? | 0x {Hex}+\n"
      "       | '#'\n"
      "Comment Start = '/*'\n"
      "<Start> ::= <Start> Number\n"
      "\n"
      "          | 'if' <Start>\n"
      "          |\n",
      diags);
  EXPECT_EQ(diags.describeAll(), "");
  ASSERT_EQ(g.params.size(), 3u);
  EXPECT_EQ(g.params[0].name, "Name");
  EXPECT_EQ(g.params[0].value, "Test grammar");
  EXPECT_EQ(g.params[1].kind, ParamValueKind::Word);
  EXPECT_EQ(g.params[2].kind, ParamValueKind::Nonterminal);
  EXPECT_EQ(g.params[2].value, "Start");
  EXPECT_EQ(g.params[2].pos.line, 4);

  ASSERT_EQ(g.sets.size(), 2u);
  EXPECT_EQ(g.sets[0].name, "Hex");
  ASSERT_EQ(g.sets[0].expr.size(), 5u);  // {Digit} [abcdef] + {&41 .. &46} +
  // Step 3 is the range: &41 is 4 * 16 + 1 = 65, 'A', and &46 is 4 * 16 + 6 = 70, 'F'.
  EXPECT_EQ(g.sets[0].expr[3].operand.bytes, byteRange('A', 'F'));
  // Inside the brackets of {Odd} the quoted piece holds a ] that does not end the set and a
  // doubled quote that gives one quote, hence two members.
  ByteSet quoteAndBracket;
  quoteAndBracket.set(']');
  quoteAndBracket.set('\'');
  EXPECT_EQ(g.sets[1].expr[0].operand.bytes, quoteAndBracket);
  EXPECT_EQ(g.sets[1].expr[1].operand.bytes, byteRange(39, 39));

  ASSERT_EQ(g.terminals.size(), 2u);
  // The second '|' pops both the Concat of 0x {Hex}+ and the first '|', so alternatives group to
  // the left and '#' joins last.
  EXPECT_EQ(showRegex(g.terminals[0].regex),
            "{Digit} + '.' {Digit} + . ? . '0x' {Hex} + . | '#' |");
  EXPECT_EQ(g.terminals[1].name, "Comment Start");

  ASSERT_EQ(g.rules.size(), 1u);
  const RuleDecl& rule = g.rules[0];
  // The blank line inside the rule does not end it, because the next line with content starts with
  // '|'.
  ASSERT_EQ(rule.alternatives.size(), 3u);
  EXPECT_EQ(rule.alternatives[0].symbols.size(), 2u);
  EXPECT_TRUE(rule.alternatives[0].symbols[0].nonterminal);
  EXPECT_EQ(rule.alternatives[1].symbols[0].name, "if");
  EXPECT_EQ(rule.alternatives[1].pos.line, 15);
  EXPECT_TRUE(rule.alternatives[2].symbols.empty());
  EXPECT_EQ(rule.alternatives[2].pos.line, 16);  // an empty alternative is placed at its '|'
}

// These texts have no final line break, so the End token closes each declaration. The last case
// shows that parentheses leave no step of their own.
TEST(GrammarParser, KeepsOperatorPrecedence) {
  const std::pair<const char*, const char*> cases[] = {
      {"A = a b | c", "'a' 'b' . 'c' |"},
      {"A = a | b c", "'a' 'b' 'c' . |"},
      {"A = (a | b) c*", "'a' 'b' | 'c' * ."},
      {"A = a+? b", "'a' + ? 'b' ."},
      {"A = ((a))", "'a'"},
  };
  for (auto [text, expected] : cases) {
    Diagnostics diags("g.grm");
    GrammarText g = parseGrammar(text, diags);
    // Stops the test before the indexing below if the declaration was dropped.
    ASSERT_EQ(g.terminals.size(), 1u) << text;
    EXPECT_EQ(showRegex(g.terminals[0].regex), expected) << text;
  }
}

TEST(GrammarParser, ReportsSyntaxErrorsWithTheirPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"Name\" =\n",
       "g.grm:1:9: expected a parameter value ('text', a word or <Name>), found a line end\n"},
      {"\"Name\" = 'a' 'b'\n",
       "g.grm:1:14: expected a line end after the parameter value, found quoted text\n"},
      {"A = (a\n", "g.grm:1:5: '(' is not closed\n"},
      {"A = a)\n", "g.grm:1:6: ')' has no matching '('\n"},
      {"A = *a\n", "g.grm:1:5: '*' has nothing to repeat\n"},
      {"A = a |\n", "g.grm:1:8: expected an expression before the line end\n"},
      {"A = a | | b\n", "g.grm:1:9: expected an expression before '|'\n"},
      {"A = ()\n", "g.grm:1:6: expected an expression before ')'\n"},
      {"A = <B>\n",
       "g.grm:1:5: expected a set, quoted text or an operator in a terminal definition, "
       "found the nonterminal <B>\n"},
      {"A B\n", "g.grm:1:4: expected '=' after the terminal name, found a line end\n"},
      {"<A> = x\n", "g.grm:1:5: expected '::=' after the rule's nonterminal, found '='\n"},
      {"<A> ::= x = y\n",
       "g.grm:1:11: expected a symbol, '|' or a line end in a rule, found '='\n"},
      {"::= x\n",
       "g.grm:1:1: expected a declaration (a parameter, set, terminal or rule), found '::='\n"},
      {"{A} = [a] [b]\n", "g.grm:1:11: expected '+' or '-' between two sets\n"},
      {"{A} = + [b]\n", "g.grm:1:7: '+' needs a set on its left\n"},
      {"{A} = ([a] + [b]\n", "g.grm:1:7: '(' is not closed\n"},
      {"{A} = 'a'\n", "g.grm:1:7: expected a set, '+' or '-', found quoted text\n"},
      {"{A} = {#300}\n", "g.grm:1:7: character {#300} is outside the bytes 0 to 255\n"},
      {"{A} = {#9 .. #1}\n", "g.grm:1:7: range {#9 .. #1} runs backwards\n"},
      {"{A} = {#x}\n",
       "g.grm:1:7: malformed numbered character {#x}: write {#65}, {&41} or {#48 .. #57}\n"},
      {"{#65} = [a]\n", "g.grm:1:1: a numbered character {#65} cannot be declared as a set\n"},
      {"A = 'abc\n", "g.grm:1:5: quoted text is not closed by ' before the line end\n"},
      {"<A ::= x\n", "g.grm:1:1: nonterminal name is not closed by '>' before the line end\n"},
      {"A = a ; b\n", "g.grm:1:7: unexpected character ';'\n"},
      {"<> ::= x\n", "g.grm:1:1: empty nonterminal name\n"},
      {"x\n!* open",
       "g.grm:1:2: expected '=' after the terminal name, found a line end\n"
       "g.grm:2:1: block comment '!*' is not closed by '*!'\n"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(errorsOf(text), expected) << text;
}

// The broken declarations stand between good ones, so recovery that stops too early adds messages
// and recovery that runs too far loses B, S or C. The second '+' of {C} is the error, since the
// first still waits for its right operand across the line end.
TEST(GrammarParser, ReportsEveryBrokenDeclarationAndKeepsTheOthers) {
  Diagnostics diags("g.grm");
  GrammarText g = parseGrammar(
      "A = (a\n"
      "B = b\n"
      "<R> ::= x =\n"
      "      | y\n"
      "<S> ::= s\n"
      "{C} = [c] +\n"
      "      + [d] [e]\n"
      "C = c\n",
      diags);
  EXPECT_EQ(diags.describeAll(),
            "g.grm:1:5: '(' is not closed\n"
            "g.grm:3:11: expected a symbol, '|' or a line end in a rule, found '='\n"
            "g.grm:7:7: '+' needs a set on its left\n");
  ASSERT_EQ(g.terminals.size(), 2u);
  EXPECT_EQ(g.terminals[0].name, "B");
  EXPECT_EQ(g.terminals[1].name, "C");
  ASSERT_EQ(g.rules.size(), 1u);  // the broken rule's continuation line went with it
  EXPECT_EQ(g.rules[0].head, "S");
}

TEST(GrammarParser, NestsParenthesesToAnyDepthWithoutRecursion) {
  // Deep enough that a parser with one call per parenthesis would be likely to exhaust the call
  // stack.
  const size_t depth = 200000;
  std::string regex = "A = " + std::string(depth, '(') + "a" + std::string(depth, ')') + "\n";
  std::string set = "{S} = " + std::string(depth, '(') + "[a]" + std::string(depth, ')') + "\n";
  Diagnostics diags("g.grm");
  GrammarText g = parseGrammar(regex + set, diags);
  EXPECT_EQ(diags.describeAll(), "");
  ASSERT_EQ(g.terminals.size(), 1u);
  EXPECT_EQ(showRegex(g.terminals[0].regex), "'a'");
  ASSERT_EQ(g.sets.size(), 1u);
  EXPECT_EQ(g.sets[0].expr.size(), 1u);
  // The first '(' is in column 5, so the last is in column 4 + depth = 200004; the innermost open
  // one is reported.
  EXPECT_EQ(errorsOf("A = " + std::string(depth, '(') + "a\n"),
            "g.grm:1:" + std::to_string(4 + depth) + ": '(' is not closed\n");
}

TEST(GrammarLexer, CountsLinesOfEveryLineEndStyle) {
  Diagnostics diags("g.grm");
  std::vector<GrammarToken> tokens = lexGrammar("a\r\nb\rc\n  d", diags);
  std::vector<std::pair<int, int>> places;
  for (const GrammarToken& t : tokens)
    if (t.kind == GrammarTokenKind::Identifier) places.emplace_back(t.pos.line, t.pos.col);
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 3}}));
  EXPECT_EQ(tokens.back().kind, GrammarTokenKind::End);
}

}  // namespace
}  // namespace cgtc
