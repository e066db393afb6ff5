#include "pellory/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "pellory/test_grammars.h"
#include "pellory/utf16.h"

namespace pellory {
namespace {

using testing::commentLanguage;
using testing::logicLanguage;

// Tokens as NAME'TEXT'START-END, blank-separated.
std::string describe(const std::vector<TokGoldPtr>& tokens) {
  std::string out;
  for (const TokGoldPtr& t : tokens) {
    if (!out.empty()) out += ' ';
    out += utf16ToUtf8(t->name()) + "'" + t->rawText() + "'" + std::to_string(t->srcIndexStart()) +
           "-" + std::to_string(t->srcIndexEnd());
  }
  return out;
}

// The comment mode of each token, as digits.
std::string modes(const std::vector<TokGoldPtr>& tokens) {
  std::string out;
  for (const TokGoldPtr& t : tokens) out += std::to_string(static_cast<int>(t->commentMode()));
  return out;
}

std::string lexed(const std::string& source, const GoldLanguage& lang = logicLanguage()) {
  GoldLexer lexer;
  return describe(lexer.lex(source, lang, ""));
}

struct LexCase {
  std::string source;
  std::string tokens;
};

TEST(GoldLexer, SplitsTextIntoTokensWithLongestMatch) {
  const LexCase cases[] = {
      {"", "EOF''0-0"},
      {" AB ", "Whitespace' '0-1 Ident'AB'1-3 Whitespace' '3-4 EOF''4-4"},
      {"A&&B||!(C)",
       "Ident'A'0-1 &&'&&'1-3 Ident'B'3-4 ||'||'4-6 !'!'6-7 ('('7-8 Ident'C'8-9 "
       ")')'9-10 EOF''10-10"},
      {" \t\r\n x", "Whitespace' \t\r\n '0-5 Ident'x'5-6 EOF''6-6"},
      // The byte that stops a partial token is taken into the error token.
      {"A & B", "Ident'A'0-1 Whitespace' '1-2 Error'& '2-4 Ident'B'4-5 EOF''5-5"},
      {"a&b", "Ident'a'0-1 Error'&b'1-3 EOF''3-3"},
      // Runs of unreadable bytes merge into one error token.
      {"$$x", "Error'$$'0-2 Ident'x'2-3 EOF''3-3"},
      {"$&$!", "Error'$&$'0-3 !'!'3-4 EOF''4-4"},
      {std::string("\0\xff\xe9q", 4),
       "Error'" + std::string("\0\xff\xe9", 3) + "'0-3 Ident'q'3-4 EOF''4-4"},
      // At the end a partial token is cut back to its last accepting point, or is an error.
      {"x$", "Ident'x'0-1 Error'$'1-2 EOF''2-2"},
      {"x&", "Ident'x'0-1 Error'&'1-2 EOF''2-2"},
      {"&&&", "&&'&&'0-2 Error'&'2-3 EOF''3-3"},
      {"|", "Error'|'0-1 EOF''1-1"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lexed(c.source), c.tokens) << c.source;
}

TEST(GoldLexer, TokensCarryFileLineModeAndDebugInfo) {
  GoldLexer lexer;
  const auto& tokens = lexer.lex("a\n b", logicLanguage(), "cond.hx");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[2]->file(), "cond.hx");
  EXPECT_EQ(tokens[2]->line(), 2);
  EXPECT_EQ(tokens[2]->debugInfo(), "commentMode: 0");
  EXPECT_EQ(tokens[2]->type(), GoldSymbolType::Terminal);
  EXPECT_EQ(tokens[3]->type(), GoldSymbolType::Eof);
  EXPECT_EQ(tokens[3]->id(), logicLanguage().eofSymbolIndex);
}

TEST(GoldLexer, CountsAndDescribesErrorsOutsideComments) {
  GoldLexer lexer;
  lexer.lex("A & B", logicLanguage(), "");
  EXPECT_EQ(lexer.errorCount(), 1);
  EXPECT_EQ(lexer.errorMessage(), "(1:3): Syntax Error: '& '");
  EXPECT_EQ(lexer.errorText(), "& ");

  // Control and format characters (here 1 and the soft hyphen 173) leave the message.
  lexer.lex("ab\n  $\x01\xad\xe9 x\r\n|", logicLanguage(), "f.hx");
  EXPECT_EQ(lexer.errorCount(), 2);
  EXPECT_EQ(lexer.errorMessage(), "f.hx(2:3): Syntax Error: '$\xe9'f.hx(3:1): Syntax Error: '|'");

  // A second run describes only its own text.
  lexer.lex("A", logicLanguage(), "");
  EXPECT_EQ(lexer.errorCount(), 0);
  EXPECT_EQ(lexer.errorMessage(), "");
}

TEST(GoldLexer, TracesOnlyWhenAskedTo) {
  GoldLexer lexer;
  lexer.lex("a $ (", logicLanguage(), "");
  EXPECT_EQ(lexer.tokenTrace(), "");
  EXPECT_EQ(lexer.fullTrace(), "");
  EXPECT_EQ(lexer.errorText(), "$");
  lexer.setTracing(true);
  lexer.lex("a $ (", logicLanguage(), "");
  EXPECT_EQ(lexer.tokenTrace(), "[:a:]  [:(:][::]");
  EXPECT_EQ(lexer.errorText(), "$");
  EXPECT_EQ(lexer.fullTrace(), "[:a:] $ [:(:][::]");
}

TEST(GoldLexer, KeepsLineStartsAndCountsLines) {
  struct LineCase {
    std::string source;
    std::vector<uint32_t> lineStarts;
    std::string lines;  // each token's line
  };
  const LineCase cases[] = {
      {"A\r\nB", {0, 3}, "1122"},  // CR LF is one line break, read in one token
      {"A\rB", {0, 2}, "1122"},    // a lone CR is a line break...
      {"A\r", {0}, "111"},         // ...but not as the last byte
      {"A\n", {0}, "112"},         // end of input after a final line break: the next line
      {"\n\nA", {0, 1, 2}, "133"}, {"A\n\rB", {0, 2, 3}, "1133"},
  };
  for (const LineCase& c : cases) {
    GoldLexer lexer;
    std::string lines;
    for (const TokGoldPtr& t : lexer.lex(c.source, logicLanguage(), "")) {
      lines += std::to_string(t->line());
    }
    EXPECT_EQ(lexer.lineStartIndexes(), c.lineStarts) << c.source;
    EXPECT_EQ(lines, c.lines) << c.source;
  }
}

TEST(GoldLexer, LineAtIndex) {
  GoldLexer lexer;
  lexer.lex("ab\ncd\nef", logicLanguage(), "");
  ASSERT_EQ(lexer.lineStartIndexes(), (std::vector<uint32_t>{0, 3, 6}));
  EXPECT_EQ(lexer.lineAtIndex(0), 0);
  EXPECT_EQ(lexer.lineAtIndex(2), 0);
  EXPECT_EQ(lexer.lineAtIndex(3), 1);  // a line's start is on that line
  EXPECT_EQ(lexer.lineAtIndex(5), 1);
  EXPECT_EQ(lexer.lineAtIndex(6), 2);
  EXPECT_EQ(lexer.lineAtIndex(1000), 2);
}

TEST(GoldLexer, LineCommentModeEndsAtTheLineBreak) {
  GoldLexer lexer;
  const auto& tokens = lexer.lex("a // b $ /* c\nd $", commentLanguage(), "");
  EXPECT_EQ(describe(tokens),
            "Ident'a'0-1 Whitespace' '1-2 Comment Line'//'2-4 Whitespace' '4-5 Ident'b'5-6 "
            "Whitespace' '6-7 Error'$'7-8 Whitespace' '8-9 Comment Start'/*'9-11 "
            "Whitespace' '11-12 Ident'c'12-13 Whitespace'\n'13-14 Ident'd'14-15 "
            "Whitespace' '15-16 Error'$'16-17 EOF''17-17");
  EXPECT_EQ(modes(tokens), "0001111111100000");
  EXPECT_EQ(tokens[3]->debugInfo(), "commentMode: 1");
  EXPECT_EQ(lexer.errorCount(), 1);  // the "$" in the comment does not count
  EXPECT_EQ(lexer.errorMessage(), "(2:3): Syntax Error: '$'");
}

TEST(GoldLexer, LineBreakRightAfterTheMarkerIsOutsideTheComment) {
  GoldLexer lexer;
  EXPECT_EQ(modes(lexer.lex("//\nA", commentLanguage(), "")), "0000");
  // A token begun inside the comment keeps its mode although the break is in it.
  const auto& tokens = lexer.lex("//x \ny", commentLanguage(), "");
  EXPECT_EQ(describe(tokens),
            "Comment Line'//'0-2 Ident'x'2-3 Whitespace' \n'3-5 Ident'y'5-6 EOF''6-6");
  EXPECT_EQ(modes(tokens), "01100");
}

TEST(GoldLexer, CarriageReturnEndsALineCommentOnlyBeforeMoreText) {
  GoldLexer lexer;
  EXPECT_EQ(modes(lexer.lex("//\rA", commentLanguage(), "")), "0000");
  // CR LF breaks the line at the LF, inside the token that the CR began in the comment.
  EXPECT_EQ(modes(lexer.lex("//\r\nA", commentLanguage(), "")), "0100");
  EXPECT_EQ(modes(lexer.lex("//\r", commentLanguage(), "")), "011");  // the end stays inside
}

TEST(GoldLexer, BlockCommentsDoNotNestAndIgnoreLineMarkers) {
  GoldLexer lexer;
  const auto& tokens = lexer.lex("/*a//b/*$*/c", commentLanguage(), "");
  EXPECT_EQ(describe(tokens),
            "Comment Start'/*'0-2 Ident'a'2-3 Comment Line'//'3-5 Ident'b'5-6 "
            "Comment Start'/*'6-8 Error'$'8-9 Comment End'*/'9-11 Ident'c'11-12 EOF''12-12");
  EXPECT_EQ(modes(tokens), "022222200");
  EXPECT_EQ(lexer.errorCount(), 0);
  EXPECT_EQ(modes(lexer.lex("a /* b", commentLanguage(), "")), "000222");  // EOF inside
}

TEST(GoldLexer, ABlockStartInsideALineCommentOpensNothing) {
  GoldLexer lexer;
  EXPECT_EQ(modes(lexer.lex("// /*\nx */", commentLanguage(), "")), "01100000");
}

TEST(GoldLexer, EachRunStartsAfresh) {
  GoldLexer lexer;
  const std::vector<TokGoldPtr>& first = lexer.lex("A & B", logicLanguage(), "");
  std::vector<TokGoldPtr> kept = lexer.tokens();
  const std::vector<TokGoldPtr>& second = lexer.lex("(", logicLanguage(), "x");
  EXPECT_EQ(&first, &second);  // the lexer's own list, refilled
  EXPECT_EQ(describe(second), "('('0-1 EOF''1-1");
  EXPECT_EQ(kept.size(), 5u);  // the copy still holds the first run's tokens
  EXPECT_EQ(kept[2]->rawText(), "& ");
  EXPECT_EQ(lexer.source(), "(");
  EXPECT_EQ(lexer.lineStartIndexes(), (std::vector<uint32_t>{0}));

  lexer.lex(lexer.source() + "a", logicLanguage(), "");
  EXPECT_EQ(describe(lexer.lex(lexer.source(), logicLanguage(), "")),
            "('('0-1 Ident'a'1-2 EOF''2-2");
}

// Hand-made tables: symbols EOF, Error, X; character set "a"; the one DFA state accepts X
// and loops on 'a'. An initial state that accepts could make empty tokens forever.
GoldLanguage acceptingInitialState(int32_t charSetIndex = 0) {
  GoldFile file;
  file.symbolTable = {{u"EOF", GoldSymbolType::Eof, 0},
                      {u"Error", GoldSymbolType::Error, 1},
                      {u"X", GoldSymbolType::Terminal, 2}};
  file.characterSetTable = {{u"a"}};
  file.dfaTable = {{true, 2, {{charSetIndex, 0}}}};
  return GoldLanguage("hand", std::move(file));
}

TEST(GoldLexer, AcceptingInitialStateMakesAnErrorTokenOfAnUnreadableByte) {
  GoldLexer lexer;
  EXPECT_EQ(describe(lexer.lex("aabb", acceptingInitialState(), "")),
            "X'aa'0-2 Error'bb'2-4 EOF''4-4");
}

TEST(GoldLexer, TableIndexOutsideItsTableIsAnError) {
  GoldLexer lexer;
  EXPECT_THROW(lexer.lex("a", acceptingInitialState(7), ""), std::out_of_range);
  EXPECT_EQ(describe(lexer.lex("", acceptingInitialState(7), "")), "EOF''0-0");

  // A bad target fails only when its edge is taken; later edges still serve other bytes.
  GoldFile file;
  file.symbolTable = {{u"EOF", GoldSymbolType::Eof, 0},
                      {u"Error", GoldSymbolType::Error, 1},
                      {u"X", GoldSymbolType::Terminal, 2}};
  file.characterSetTable = {{u"a"}, {u"b"}};
  file.dfaTable = {{false, 0, {{0, 9}, {1, 1}}}, {true, 2, {}}};
  GoldLanguage badTarget("hand", std::move(file));
  EXPECT_EQ(describe(lexer.lex("bb", badTarget, "")), "X'b'0-1 X'b'1-2 EOF''2-2");
  EXPECT_THROW(lexer.lex("ba", badTarget, ""), std::out_of_range);
}

// A DFA too large for the language's byte table is tabulated by byte classes: tokens come
// out as the edge scan makes them. 20,000 states in a chain, each with edges for 'a' (on)
// and, in every tenth, 'b' (back to the start), every state accepting.
TEST(GoldLexer, TabulatesADfaOfAnySize) {
  GoldFile file;
  file.symbolTable = {{u"EOF", GoldSymbolType::Eof, 0},
                      {u"Error", GoldSymbolType::Error, 1},
                      {u"X", GoldSymbolType::Terminal, 2}};
  file.characterSetTable = {{u"a"}, {u"b"}, {u"ab"}};
  const int32_t states = 20000;
  for (int32_t i = 0; i < states; ++i) {
    GoldDFAState state{i > 0, 2, {}};
    if (i + 1 < states) state.edges.push_back({0, i + 1});
    if (i % 10 == 5) state.edges.push_back({2, 1});  // 'a' taken above: only 'b' is left
    file.dfaTable.push_back(state);
  }
  GoldLanguage lang("hand", std::move(file));
  ASSERT_TRUE(lang.dfaByteTargets.empty());
  CompactDfa dfa(lang);
  ASSERT_TRUE(dfa.valid());
  EXPECT_EQ(dfa.classCount(), 3u);  // 'a', 'b' and every other byte
  EXPECT_EQ(dfa.target(5, 'b'), 1);
  EXPECT_EQ(dfa.target(5, 'a'), 6);
  EXPECT_EQ(dfa.target(6, 'b'), CompactDfa::kNoEdge);
  EXPECT_EQ(dfa.acceptSymbol(0), -1);
  EXPECT_EQ(dfa.acceptSymbol(7), 2);

  GoldLexer lexer;
  // Two tokens to the chain's end, then "aaaaab" (b from state 5 back to 1) and "aa", then
  // "b" that no edge of state 0 takes.
  std::string text = std::string(2 * (states - 1), 'a') + "aaaaabaab";
  EXPECT_EQ(describe(lexer.lex(text, lang, "")),
            "X'" + std::string(states - 1, 'a') + "'0-19999 X'" + std::string(states - 1, 'a') +
                "'19999-39998 X'aaaaabaa'39998-40006 Error'b'40006-40007 EOF''40007-40007");
}

// The compact table answers what the edge scan answers, for every state and byte, and its
// classes are exactly the bytes with the same membership in every set: none split needlessly.
void expectCompactDfaAgrees(const GoldLanguage& lang) {
  CompactDfa dfa(lang);
  ASSERT_TRUE(dfa.valid());
  for (size_t state = 0; state < lang.dfaTable.size(); ++state) {
    for (int c = 0; c < 256; ++c) {
      int32_t expected = CompactDfa::kNoEdge;
      for (const GoldDFAStateEdge& edge : lang.dfaTable[state].edges) {
        const std::u16string& chars = lang.characterSetTable[size_t(edge.charSetIndex)].chars;
        if (chars.find(char16_t(c)) != std::u16string::npos) {
          expected = edge.targetDFAStateIndex;
          break;
        }
      }
      ASSERT_EQ(dfa.target(int32_t(state), static_cast<unsigned char>(c)), expected)
          << state << " " << c;
    }
  }
  std::vector<std::vector<bool>> membership(256);
  for (int c = 0; c < 256; ++c) {
    for (const GoldCharSet& set : lang.characterSetTable) {
      membership[size_t(c)].push_back(set.chars.find(char16_t(c)) != std::u16string::npos);
    }
  }
  size_t distinct = 0;
  for (int c = 0; c < 256; ++c) {
    bool first = true;
    for (int b = 0; b < c; ++b) {
      const bool same = membership[size_t(b)] == membership[size_t(c)];
      ASSERT_EQ(dfa.classTable()[b] == dfa.classTable()[c], same) << b << " " << c;
      if (same) first = false;
    }
    if (first) ++distinct;
  }
  EXPECT_EQ(dfa.classCount(), distinct);
}

TEST(GoldLexer, CompactDfaAgreesWithTheEdges) {
  for (const GoldLanguage* lang :
       {&logicLanguage(), &commentLanguage(), &testing::exprLanguage()}) {
    expectCompactDfaAgrees(*lang);
  }
}

// Generated tables: overlapping sets, ranges and scattered bytes, repeated units and units
// beyond one byte, several edges of a state reaching the same bytes (the first one wins).
TEST(GoldLexer, CompactDfaAgreesOnGeneratedTables) {
  std::mt19937 random(20261224);
  auto below = [&](int n) { return int(random() % unsigned(n)); };
  for (int round = 0; round < 60; ++round) {
    GoldFile file;
    file.symbolTable = {{u"EOF", GoldSymbolType::Eof, 0},
                        {u"Error", GoldSymbolType::Error, 1},
                        {u"X", GoldSymbolType::Terminal, 2}};
    const int sets = 1 + below(round < 10 ? 3 : 40);
    for (int s = 0; s < sets; ++s) {
      std::u16string chars;
      switch (below(4)) {
        case 0: {  // a range
          int lo = below(256), hi = std::min(255, lo + below(64));
          for (int c = lo; c <= hi; ++c) chars += char16_t(c);
          break;
        }
        case 1:  // scattered bytes, some twice
          for (int i = below(20); i >= 0; --i) chars += char16_t(below(256));
          break;
        case 2:  // beyond one byte, with a few bytes among them
          for (int i = below(10); i >= 0; --i) chars += char16_t(200 + below(400));
          break;
        default:  // nearly everything
          for (int c = 0; c < 256; ++c)
            if (below(8) != 0) chars += char16_t(c);
      }
      file.characterSetTable.push_back({chars});
    }
    const int states = 1 + below(30);
    for (int i = 0; i < states; ++i) {
      GoldDFAState state{below(2) == 1, 2, {}};
      for (int e = below(6); e > 0; --e) state.edges.push_back({below(sets), below(states)});
      file.dfaTable.push_back(state);
    }
    GoldLanguage lang("generated", std::move(file));
    SCOPED_TRACE(round);
    expectCompactDfaAgrees(lang);
  }
}

// note [lexer oracle]
// The naive reading of the same tables: from each start, run the DFA as far as its edges
// go (scanning edges and sets linearly), take the longest prefix that ends in an accepting
// state, or else make an error token of the bytes read and the byte that stopped them; then
// join neighbouring error tokens. Lines are counted from the text directly.
struct OracleToken {
  int32_t symbol, start, end, line;
  bool operator==(const OracleToken& o) const {
    return symbol == o.symbol && start == o.start && end == o.end && line == o.line;
  }
};

int32_t naiveStep(const GoldLanguage& lang, int32_t state, unsigned char c) {
  for (const GoldDFAStateEdge& edge : lang.dfaTable[static_cast<size_t>(state)].edges) {
    for (char16_t unit : lang.characterSetTable[static_cast<size_t>(edge.charSetIndex)].chars) {
      if (unit == c) return edge.targetDFAStateIndex;
    }
  }
  return -1;
}

bool naiveLineBreak(const std::string& s, size_t p) {
  return s[p] == '\n' || (s[p] == '\r' && p + 1 < s.size() && s[p + 1] != '\n');
}

std::vector<OracleToken> naiveTokens(const GoldLanguage& lang, const std::string& s) {
  std::vector<OracleToken> out;
  auto lineAt = [&](size_t start) {
    int32_t line = 1;
    for (size_t p = 0; p < start && p < s.size(); ++p) line += naiveLineBreak(s, p) ? 1 : 0;
    return line;
  };
  size_t start = 0;
  while (start < s.size()) {
    int32_t state = lang.initialDFAState;
    size_t read = 0, accepted = 0;
    int32_t acceptedSymbol = -1;
    while (start + read < s.size()) {
      int32_t next = naiveStep(lang, state, static_cast<unsigned char>(s[start + read]));
      if (next < 0) break;
      state = next;
      ++read;
      const GoldDFAState& st = lang.dfaTable[static_cast<size_t>(state)];
      if (st.accept) accepted = read, acceptedSymbol = st.acceptSymbolIndex;
    }
    size_t end;
    int32_t symbol;
    if (accepted > 0) {
      end = start + accepted, symbol = acceptedSymbol;
    } else {
      end = std::min(s.size(), start + read + 1), symbol = lang.errorSymbolIndex;
    }
    if (symbol == lang.errorSymbolIndex && !out.empty() && out.back().symbol == symbol) {
      out.back().end = static_cast<int32_t>(end);
    } else {
      out.push_back(
          {symbol, static_cast<int32_t>(start), static_cast<int32_t>(end), lineAt(start)});
    }
    start = end;
  }
  out.push_back({lang.eofSymbolIndex, static_cast<int32_t>(s.size()),
                 static_cast<int32_t>(s.size()), lineAt(s.size())});
  return out;
}

std::vector<OracleToken> lexerTokens(GoldLexer& lexer, const GoldLanguage& lang,
                                     const std::string& s) {
  std::vector<OracleToken> out;
  for (const TokGoldPtr& t : lexer.lex(s, lang, "")) {
    out.push_back({t->id(), t->srcIndexStart(), t->srcIndexEnd(), t->line()});
  }
  return out;
}

TEST(GoldLexer, AgreesWithANaiveLongestMatchOnRandomTexts) {
  const std::string alphabet = "ab&|!() \t\r\n$/*\xe9";
  std::mt19937 random(20240611);
  GoldLexer lexer;
  for (const GoldLanguage* lang : {&logicLanguage(), &commentLanguage()}) {
    for (int round = 0; round < 600; ++round) {
      // Mostly short texts, with a long one every 50th.
      size_t length = round % 50 == 0 ? 3000 : random() % 24;
      std::string s;
      for (size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
      ASSERT_EQ(lexerTokens(lexer, *lang, s), naiveTokens(*lang, s)) << s;
    }
  }
}

}  // namespace
}  // namespace pellory
