/*
 * Tests grammar analysis on small grammars written inline, from text to numbered symbols and
 * messages. analyse() parses a text and analyses it with the same Diagnostics, and the tests then
 * compare the symbol list, the patterns, the productions and the exact wording of the messages.
 * Because messages are compared as a whole, a test also fails on an extra follow-on message or a
 * changed order.
 */
#include <gtest/gtest.h>

#include "cgtc/grammar.h"
#include "cgtc/grammar_parser.h"

namespace cgtc {
namespace {

// The grammar is filled in even when the messages contain errors, so a test that reads it should
// check the messages first.
struct Analysed {
  Grammar grammar;
  std::string messages;
};

// The text must parse without errors, so that an error in the messages comes from the analysis. A
// parse error fails the test but does not stop it.
Analysed analyse(std::string_view text) {
  Diagnostics diags("g.grm");
  GrammarText declarations = parseGrammar(text, diags);
  EXPECT_FALSE(diags.hasErrors()) << diags.describeAll();
  Grammar g = analyseGrammar(declarations, diags);
  return {std::move(g), diags.describeAll()};
}

// Writes "kind:name " for each symbol in index order, with a space after the last one as well. The
// kinds appear as numbers, so renumbering SymbolKind breaks the expected strings.
std::string symbolList(const Grammar& g) {
  std::string out;
  for (const Symbol& s : g.symbols)
    out += std::to_string(static_cast<int>(s.kind)) + ":" + s.name + " ";
  return out;
}

// Looks only at the first regex operation, so it suits patterns that begin with a set, such as
// {Hex} or the default whitespace.
ByteSet setOfPattern(const Grammar& g, const std::string& name) {
  for (const TerminalPattern& p : g.patterns)
    if (g.symbols[static_cast<size_t>(p.symbol)].name == name) return p.regex.at(0).set.bytes;
  ADD_FAILURE() << "no pattern " << name;
  return {};
}

// The declarations are deliberately out of order: Whitespace comes last among them and still gets
// index 2, right after EOF and Error.
TEST(AnalyseGrammar, NumbersSymbolsByKindThenByFirstMention) {
  Analysed a = analyse(
      "\"Start Symbol\" = <S>\n"
      "Id = {Letter}+\n"
      "Comment Line = '//'\n"
      "Comment End = '*/'\n"
      "Num = {Digit}+\n"
      "Comment Start = '/*'\n"
      "Whitespace = ' '+\n"
      "<S> ::= <T> '+' Id | Num\n"
      "<T> ::= begin\n");
  EXPECT_EQ(a.messages, "");
  EXPECT_EQ(symbolList(a.grammar),
            "3:EOF 7:Error 2:Whitespace 4:Comment Start 5:Comment End 6:Comment Line 1:Id 1:Num "
            "1:+ 1:begin 0:S 0:T ");
  // Indices 0 to 5 are EOF, Error, Whitespace and the three comment terminals, 6 and 7 are Id and
  // Num, and the literals start at 8.
  EXPECT_TRUE(a.grammar.symbols[8].literal);   // '+'
  EXPECT_TRUE(a.grammar.symbols[9].literal);   // begin: an undeclared word is its own text
  EXPECT_FALSE(a.grammar.symbols[6].literal);  // Id
  // <S> follows the ten token symbols 0 to 9, and <T> is 11.
  EXPECT_EQ(a.grammar.startSymbol, 10);
  // Of the twelve symbols, EOF, Error, <S> and <T> have no pattern.
  EXPECT_EQ(a.grammar.patterns.size(), 8u);  // one per token-making symbol
  ASSERT_EQ(a.grammar.productions.size(), 3u);
  EXPECT_EQ(displayProduction(a.grammar, 0), "<S> ::= <T> '+' Id");
  // The second alternative, Num, is written on the same line of the grammar as the first.
  EXPECT_EQ(a.grammar.productions[1].pos.line, 8);
  EXPECT_EQ(displayProduction(a.grammar, 2), "<T> ::= 'begin'");
}

// The grammar declares no Whitespace, so the analysis must add it. "case sensitive" = true checks
// that both the parameter name and its value are accepted in lower case.
TEST(AnalyseGrammar, AddsDefaultWhitespaceAndReadsParameters) {
  Analysed a = analyse(
      "\"Name\" = 'N'\n\"Version\" = '2'\n\"Author\" = 'A'\n\"About\" = 'B'\n"
      "\"case sensitive\" = true\n\"Start Symbol\" = <S>\n"
      "<S> ::= x\n");
  EXPECT_EQ(a.messages, "");
  EXPECT_EQ(symbolList(a.grammar), "3:EOF 7:Error 2:Whitespace 1:x 0:S ");
  EXPECT_EQ(setOfPattern(a.grammar, "Whitespace"),
            byteRange(9, 13) | byteRange(32, 32) | byteRange(160, 160));
  // Joining the four texts shows in one comparison that each value reached its own field.
  EXPECT_EQ(a.grammar.name + a.grammar.version + a.grammar.author + a.grammar.about, "N2AB");
  EXPECT_TRUE(a.grammar.caseSensitive);
  EXPECT_FALSE(
      analyse("\"Start Symbol\" = <S>\n<S> ::= x\n").grammar.caseSensitive);  // the default
}

// {Vowel Digits} uses two sets that are declared after it and spells their names in another letter
// case. {Letter} - {Letter} is empty and adds nothing to {Vowels}.
TEST(AnalyseGrammar, EvaluatesSetsInAnyOrderOfDeclaration) {
  Analysed a = analyse(
      "\"Start Symbol\" = <S>\n"
      "{Vowel Digits} = {vowels} + {DIGIT} - [0]\n"
      "{Vowels} = [aeiou] + ({Letter} - {Letter})\n"
      "{Digit} = [01]\n"  // a grammar's own set wins over the predefined one
      "{Hex} = {#48 .. #57} + {&61 .. &66}\n"
      "A = {Vowel Digits}\n"
      "B = {Hex}\n"
      "C = {Letter Extended}\n"
      "<S> ::= A B C\n");
  EXPECT_EQ(a.messages, "");
  ByteSet expected;
  // aeiou plus 01 minus 0. With the predefined digits, 2 to 9 would be in the set as well.
  for (char c : std::string("aeiou1")) expected.set(static_cast<unsigned char>(c));
  EXPECT_EQ(setOfPattern(a.grammar, "A"), expected);
  // #48 to #57 are decimal codes for 0 to 9, and &61 to &66 are hexadecimal codes for a to f.
  EXPECT_EQ(setOfPattern(a.grammar, "B"), byteRange('0', '9') | byteRange('a', 'f'));
  ByteSet latin1Letters = setOfPattern(a.grammar, "C");
  // The groups add up as 3 + 23 + 31 + 8 = 65.
  EXPECT_EQ(latin1Letters.count(), 65u);  // ª µ º, À-Ö, Ø-ö, ø-ÿ
  EXPECT_TRUE(latin1Letters.test(0xAA) && latin1Letters.test(0xB5) && latin1Letters.test(0xFF));
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit between the letter ranges.
  // The plain letter a shows that ASCII letters are not included.
  EXPECT_FALSE(latin1Letters.test(0xD7) || latin1Letters.test(0xF7) || latin1Letters.test('a'));
}

// Each row pairs a grammar with its complete messages. The error also holds back the warnings:
// with <T> as an unknown start symbol, nothing is said about <S> being unreachable.
TEST(AnalyseGrammar, ReportsEveryMistakeInNamesAndParameters) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"Start Symbol\" = <S>\nA = {Nope}\n<S> ::= A\n",
       "g.grm:2:5: undefined character set {Nope}\n"},
      {"\"Start Symbol\" = <S>\n{A} = {B}\n{B} = {A} + [x]\n{C} = {B}\nX = {C}\n<S> ::= X\n",
       "g.grm:2:1: character set {A} is part of, or depends on, a cycle of set definitions\n"
       "g.grm:3:1: character set {B} is part of, or depends on, a cycle of set definitions\n"
       "g.grm:4:1: character set {C} is part of, or depends on, a cycle of set definitions\n"},
      {"\"Start Symbol\" = <S>\n{A} = [a]\n{a} = [b]\nX = {A}\n<S> ::= X\n",
       "g.grm:3:1: character set {a} is declared twice (first on line 2)\n"},
      {"\"Start Symbol\" = <S>\nX = x\nX = y\n<S> ::= X\n",
       "g.grm:3:1: terminal X is declared twice (first on line 2)\n"},
      {"\"Start Symbol\" = <S>\nwhitespace = ' '\nWhitespace = '\t'\n<S> ::= x\n",
       "g.grm:3:1: terminal Whitespace is declared twice (first on line 2)\n"},
      {"\"Start Symbol\" = <S>\nEOF = x\n<S> ::= y\n",
       "g.grm:2:1: the name EOF is reserved for the table's own symbol\n"},
      {"\"Start Symbol\" = <S>\n<S> ::= 'Error'\n",
       "g.grm:2:9: the name Error is reserved for the table's own symbol\n"},
      {"\"Start Symbol\" = <S>\nComment Line = '#'\n<S> ::= x Whitespace | 'Comment Line'\n",
       "g.grm:3:11: Whitespace is skipped between tokens and cannot be used in a rule\n"
       "g.grm:3:24: Comment Line is skipped between tokens and cannot be used in a rule\n"},
      {"\"Start Symbol\" = <S>\nComment Start = '(*'\n<S> ::= x\n",
       "g.grm:2:1: Comment Start needs a Comment End terminal\n"},
      {"\"Start Symbol\" = <S>\nComment End = '*)'\n<S> ::= x\n",
       "g.grm:2:1: Comment End needs a Comment Start terminal\n"},
      {"\"Start Symbol\" = <S>\n<S> ::= <T> x\n",
       "g.grm:2:9: undefined nonterminal <T>: it has no rules\n"},
      {"<S> ::= x\n",
       "g.grm: no \"Start Symbol\" parameter: name the start nonterminal, e.g. "
       "\"Start Symbol\" = <Program>\n"},
      {"\"Start Symbol\" = <T>\n<S> ::= x\n", "g.grm:1:18: the start symbol <T> has no rules\n"},
      {"\"Start Symbol\" = <S>\n", "g.grm: the grammar has no rules\n"},
      {"\"Start Symbol\" = S\n<S> ::= x\n",
       "g.grm:1:18: parameter \"Start Symbol\" must be a nonterminal such as <Program>\n"},
      {"\"Start Symbol\" = <S>\n\"Case Sensitive\" = 'yes'\n<S> ::= x\n",
       "g.grm:2:20: parameter \"Case Sensitive\" must be True or False\n"},
      {"\"Start Symbol\" = <S>\n\"Name\" = <S>\n<S> ::= x\n",
       "g.grm:2:10: parameter \"Name\" takes 'text', not a nonterminal\n"},
      {"\"Start Symbol\" = <S>\n\"start symbol\" = <S>\n<S> ::= x\n",
       "g.grm:2:1: parameter \"start symbol\" is given twice (first on line 1)\n"},
  };
  // The grammar text is printed on a failure to show which row it was.
  for (auto [text, expected] : cases) EXPECT_EQ(analyse(text).messages, expected) << text;
}

// The messages follow the steps of the analysis: parameters first, then terminals, then
// nonterminals in symbol order.
TEST(AnalyseGrammar, WarnsAboutWhatTheGrammarCannotUse) {
  Analysed a = analyse(
      "\"Start Symbol\" = <S>\n"
      "\"Character Mapping\" = 'Windows-1252'\n"
      "Spare = '$'\n"
      "<S> ::= x | <Loop>\n"
      "<Loop> ::= <Loop> y\n"
      "<Lost> ::= z\n");
  // <Loop> is reachable from <S>, but its only production contains itself, so it stays
  // unproductive. <Lost> derives z but no reachable rule mentions it. <S> gets no warning, because
  // its alternative x is enough.
  EXPECT_EQ(a.messages,
            "g.grm:2:1: warning: unknown parameter \"Character Mapping\" is ignored\n"
            "g.grm:3:1: warning: terminal Spare is not used in any rule\n"
            "g.grm:5:1: warning: <Loop> never derives a text of terminals only\n"
            "g.grm:6:1: warning: <Lost> cannot be reached from the start symbol\n");
}

}  // namespace
}  // namespace cgtc
