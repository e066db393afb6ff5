#include "cgtc/dfa.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "cgtc/compiler.h"
#include "cgtc/grammar_parser.h"
#include "cgtc/test_engine.h"

namespace cgtc {
namespace {

// Compiles under the name "g.grm", which is why the expected messages begin with it.
std::string messagesOf(std::string_view text) {
  return compileGrammar(text, "g.grm").diagnostics.describeAll();
}

struct OracleTerminal {
  const char* name;
  const char* pattern;  // the same terminal as an ECMAScript regular expression
};

// The engine's first token at every position of many random texts, against a naive
// matcher: for each terminal, the longest prefix that its std::regex matches in full. The
// oracle checks what the engine cannot: that the DFA accepts each terminal's language.
void checkAgainstNaiveMatcher(const char* grammar, std::vector<OracleTerminal> terminals,
                              const std::string& alphabet, bool ignoreCase = false) {
  testing::Language lang = testing::compileTable(grammar);
  ASSERT_TRUE(lang);
  const pellory::GoldLanguage& t = *lang;
  std::vector<std::pair<int, std::regex>> oracle;
  for (const OracleTerminal& term : terminals) {
    int symbol = testing::symbolIndex(t, term.name);
    ASSERT_GE(symbol, 0) << term.name;
    auto flags = std::regex::ECMAScript | (ignoreCase ? std::regex::icase : std::regex::ECMAScript);
    oracle.emplace_back(symbol, std::regex(term.pattern, flags));
  }
  std::mt19937 random(12345);
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    for (size_t n = random() % 12; n > 0; --n) text += alphabet[random() % alphabet.size()];
    for (size_t pos = 0; pos < text.size(); ++pos) {
      std::pair<int, size_t> expected{-1, 0};
      for (const auto& [symbol, regex] : oracle)
        for (size_t length = text.size() - pos; length > expected.second; --length)
          if (std::regex_match(text.substr(pos, length), regex)) {
            expected = {symbol, length};
            break;
          }
      ASSERT_EQ(testing::longestMatch(t, text, pos), expected)
          << "text \"" << text << "\" at " << pos;
    }
  }
}

TEST(NfaToDfa, MatchesLongestTokensLikeANaiveMatcher) {
  checkAgainstNaiveMatcher(
      "\"Start Symbol\" = <S>\n\"Case Sensitive\" = True\n"
      "Whitespace = ' '+\n"
      "Id = {Letter}({Letter}|{Digit}|'_')*\n"
      "Num = {Digit}+ ('.' {Digit}+)?\n"
      "Op = '<' | '<=' | '<<' | '='\n"
      "Str = '\"' [abc ]* '\"'\n"
      "<S> ::= Id Num Op Str\n",
      {{"Whitespace", " +"},
       {"Id", "[A-Za-z][A-Za-z0-9_]*"},
       {"Num", "[0-9]+(\\.[0-9]+)?"},
       {"Op", "<|<=|<<|="},
       {"Str", "\"[abc ]*\""}},
      "a1_. <=\"bZ9");
}

TEST(NfaToDfa, BacksUpToTheLastAcceptedLength) {
  checkAgainstNaiveMatcher(
      "\"Start Symbol\" = <S>\n\"Case Sensitive\" = True\n"
      "A = 'ab' ('cd')*\n"
      "B = 'abc'\n"
      "C = ([b] | [c])+ 'd'\n"
      "<S> ::= A B C\n",
      {{"A", "ab(cd)*"}, {"B", "abc"}, {"C", "[bc]+d"}, {"Whitespace", "[\\t\\n\\v\\f\\r ]+"}},
      "abcdx ");
}

// Without the "Case Sensitive" parameter letters match both cases, so the oracle gets the icase
// flag: "xyZ" has to be one Id of length 3.
TEST(NfaToDfa, MatchesBothCasesUnlessCaseSensitive) {
  checkAgainstNaiveMatcher(
      "\"Start Symbol\" = <S>\n"
      "Kw = 'select'\n"
      "Id = [xyz]+\n"
      "<S> ::= Kw Id\n",
      {{"Kw", "select"}, {"Id", "[xyz]+"}, {"Whitespace", " +"}}, "sElEcTxyZ ", true);
}

TEST(NfaToDfa, ReportsTerminalsThatAcceptTheSameText) {
  EXPECT_EQ(messagesOf("\"Start Symbol\" = <S>\n"
                       "Id = {Letter}+\n"
                       "<S> ::= Id | 'if' <S>\n"),
            "g.grm:3:14: terminals Id and 'if' both accept the text \"if\"\n");
  // Both terminals accept "xb" and also "xaa"; the message shows the shorter text.
  EXPECT_EQ(messagesOf("\"Start Symbol\" = <S>\n"
                       "A = 'x' [ab]+ [c]?\n"
                       "B = 'x' 'b'+ | 'xa' 'a'\n"
                       "<S> ::= A B\n"),
            "g.grm:3:1: terminals A and B both accept the text \"xb\"\n");
  // Whitespace is named first although it is declared after Space, while the position is that of
  // the later declaration. The tab is shown by its number.
  EXPECT_EQ(messagesOf("\"Start Symbol\" = <S>\n"
                       "Space = {#9}+\n"
                       "Whitespace = {Whitespace}+\n"
                       "<S> ::= Space\n"),
            "g.grm:3:1: terminals Whitespace and Space both accept the text \"{#9}\"\n");
}

// Both terminals are reported in one run, and B is caught through its optional second alternative.
TEST(NfaToDfa, ReportsATerminalThatAcceptsTheEmptyText) {
  EXPECT_EQ(messagesOf("\"Start Symbol\" = <S>\nA = 'a'*\nB = ('b' | 'c'?)\n<S> ::= A B\n"),
            "g.grm:2:1: terminal A accepts the empty text\n"
            "g.grm:3:1: terminal B accepts the empty text\n");
}

TEST(NfaToDfa, LeavesByteZeroOutOfEverySet) {
  CompileResult result = compileGrammar(
      "\"Start Symbol\" = <S>\n{Low} = {#0 .. #2}\nA = {Low}+\n<S> ::= A\n", "g.grm");
  EXPECT_EQ(
      result.diagnostics.describeAll(),
      "g.grm:3:5: warning: byte 0 cannot be stored in a table's character set and is left out\n");
  ASSERT_TRUE(result.ok());
  testing::Language lang = testing::loadTable(result.table);
  const pellory::GoldLanguage& t = *lang;
  for (const pellory::GoldCharSet& set : t.characterSetTable)
    EXPECT_EQ(set.chars.find(u'\0'), std::u16string::npos);
  EXPECT_EQ(testing::longestMatch(t, std::string("\x01\x02", 2), 0),
            std::make_pair(testing::symbolIndex(t, "A"), size_t{2}));
  EXPECT_EQ(testing::longestMatch(t, std::string("\0", 1), 0).first, -1);
}

// The DFA of a grammar, before and after minimisation, built from its text.
std::pair<Dfa, Dfa> dfaOf(std::string_view text) {
  Diagnostics diags("g.grm");
  Grammar g = analyseGrammar(parseGrammar(text, diags), diags);
  Dfa dfa = nfaToDfa(regexToNfa(g, diags), g, diags);
  // ASSERT_FALSE cannot be used in a function that returns a value, so after a failure here the
  // automata are still returned.
  EXPECT_FALSE(diags.hasErrors()) << diags.describeAll();
  return {dfa, minimiseDfa(dfa)};
}

// The symbol the DFA accepts after reading all of `text` (-1: none, or no path).
int acceptAfter(const Dfa& dfa, const std::string& text) {
  // State 0 is the start state in both automata. The cast below keeps bytes above 127 from
  // becoming negative numbers.
  int state = 0;
  for (char c : text)
    if ((state = dfaStep(dfa, state, static_cast<unsigned char>(c))) < 0) return -1;
  return dfa.states[static_cast<size_t>(state)].acceptSymbol;
}

TEST(MinimiseDfa, ReachesTheMinimumAndKeepsTheLanguage) {
  auto [dfa, minimal] = dfaOf("\"Start Symbol\" = <S>\nA = 'x' ('a' | 'b')* 'abb'\n<S> ::= A\n");
  // (a|b)*abb needs 4 states, where the subset construction makes 5; the start state and
  // the whitespace state make 6 and 7.
  EXPECT_EQ(dfa.states.size(), 7u);
  EXPECT_EQ(minimal.states.size(), 6u);
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (size_t n = random() % 10; n > 0; --n) text += "xab "[random() % 4];
    // Rejected texts count too: both sides must then give -1.
    ASSERT_EQ(acceptAfter(dfa, text), acceptAfter(minimal, text)) << text;
  }
}

TEST(MinimiseDfa, DropsStatesThatCanNeverAccept) {
  auto [dfa, minimal] = dfaOf(
      "\"Start Symbol\" = <S>\n{None} = [x] - [x]\nNever = 'q' {None}\nB = 'b'\n<S> ::= B Never\n");
  EXPECT_GE(dfaStep(dfa, 0, 'q'), 0);
  EXPECT_EQ(dfaStep(minimal, 0, 'q'), -1);
  EXPECT_EQ(minimal.states.size(), 3u);  // start, 'b', whitespace
}

TEST(MinimiseDfa, NumbersStatesBreadthFirstInByteOrder) {
  auto [dfa, minimal] =
      dfaOf("\"Start Symbol\" = <S>\nWhitespace = ' '\nA = 'ba'\nB = 'ab'\n<S> ::= A B\n");
  // From the start: ' ' (32) first, then 'a', then 'b'; then the states one byte further.
  EXPECT_EQ(dfaStep(minimal, 0, ' '), 1);
  EXPECT_EQ(dfaStep(minimal, 0, 'a'), 2);
  EXPECT_EQ(dfaStep(minimal, 0, 'b'), 3);
  EXPECT_EQ(dfaStep(minimal, 2, 'b'), 4);
  EXPECT_EQ(dfaStep(minimal, 3, 'a'), 5);
}

}  // namespace
}  // namespace cgtc
