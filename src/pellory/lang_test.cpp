#include "pellory/lang.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pellory/cgtfixture.h"
#include "pellory/test_grammars.h"
#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/toplevel.h"

namespace pellory {

namespace {

// Hand-built tables holding symbols of the given kinds, named after their positions.
GoldFile tablesWithKinds(std::initializer_list<GoldSymbolType> kinds) {
  GoldFile file;
  for (GoldSymbolType kind : kinds) {
    // The id is taken before the row is added, so it equals the index the row will get.
    auto id = static_cast<int32_t>(file.symbolTable.size());
    // The name is a single digit after "s", which holds for up to ten kinds.
    file.symbolTable.push_back({u"s" + std::u16string(1, char16_t(u'0' + id)), kind, id});
  }
  return file;
}

using T = GoldSymbolType;

}  // namespace

TEST(GoldLanguage, LoadsAFileAndFindsItsSymbols) {
  TempFile temp(smallGrammar());
  GoldLanguage lang(temp.path());
  EXPECT_EQ(lang.filename, temp.path());
  EXPECT_EQ(lang.name, u"Small");
  EXPECT_EQ(lang.about, u"A small grammar");
  EXPECT_TRUE(lang.caseSensitive);
  EXPECT_EQ(lang.symbolTable.size(), 5u);
  EXPECT_EQ(lang.characterSetTable.size(), 2u);
  EXPECT_EQ(lang.ruleTable.size(), 2u);
  EXPECT_EQ(lang.dfaTable.size(), 3u);
  EXPECT_EQ(lang.lalrTable.size(), 3u);
  EXPECT_EQ(lang.startSymbolIndex, 4);
  EXPECT_EQ(lang.eofSymbolIndex, 0);
  EXPECT_EQ(lang.errorSymbolIndex, 1);
  EXPECT_EQ(lang.eofSymbol().name, u"EOF");
  EXPECT_EQ(lang.errorSymbol().id, lang.errorSymbolIndex);
  // Lookup by kind also works for kinds that have no index member of their own.
  EXPECT_EQ(lang.getSymbolIndexByType(T::Whitespace), 2);
  EXPECT_EQ(lang.getSymbolIndexByType(T::NonTerminal), 4);
}

TEST(GoldLanguage, TheFirstSymbolOfEachKindIsTaken) {
  // "x" is only recorded and never opened. Eof stands at 2 and 3 and Error at 0 and 4, so the
  // lower index of each pair must win.
  GoldLanguage twoEofs("x", tablesWithKinds({T::Error, T::Terminal, T::Eof, T::Eof, T::Error}));
  EXPECT_EQ(twoEofs.eofSymbolIndex, 2);
  EXPECT_EQ(twoEofs.errorSymbolIndex, 0);
  EXPECT_EQ(twoEofs.eofSymbol().id, 2);
  EXPECT_EQ(twoEofs.errorSymbol().name, u"s0");
  EXPECT_EQ(twoEofs.getSymbolIndexByType(T::Terminal), 1);
}

TEST(GoldLanguage, MissingEofOrErrorSymbolIsAnUnwrappedError) {
  struct Case {
    std::initializer_list<GoldSymbolType> kinds;
    const char* report;
  };
  // Eof (3) is looked up before Error (7), so the empty table, which lacks both, reports type 3.
  const Case cases[] = {
      {{}, "Error: No symbol found by getSymbolIndexByType for type 3\n"},
      {{T::Error, T::Terminal}, "Error: No symbol found by getSymbolIndexByType for type 3\n"},
      {{T::Terminal, T::Eof}, "Error: No symbol found by getSymbolIndexByType for type 7\n"},
  };
  for (const Case& c : cases) {
    try {
      GoldLanguage lang("x", tablesWithKinds(c.kinds));
      ADD_FAILURE() << c.report;
    } catch (...) {
      EXPECT_EQ(zorvik::describeError(std::current_exception()), c.report);
    }
  }
}

TEST(GoldLanguage, ReadingFailureIsTheReadersLoadError) {
  try {
    // The file is read before any member is set, so the reader's error comes through unchanged.
    GoldLanguage lang(::testing::TempDir() + "absent.cgt");
    FAIL();
  } catch (const zorvik::Error& e) {
    EXPECT_STREQ(e.what(), "Problem loading GOLD .cgt file");
    EXPECT_TRUE(e.cause());
  }
}

// Tables written by the grammar compiler load through the reader with the contents the
// grammar asks for: the condition grammar the build compiled, and grammars with comment
// symbols and with an empty rule.
namespace {

// "Kind.name" for every symbol, in table order.
std::vector<std::string> symbolsOf(const GoldLanguage& lang) {
  std::vector<std::string> out;
  for (const GoldSymbol& s : lang.symbolTable) {
    out.push_back(std::string(symbolTypeName(s.type)) + "." + utf16ToUtf8(s.name));
  }
  return out;
}

// "Head ::= a b c" for every rule, in table order.
std::vector<std::string> rulesOf(const GoldLanguage& lang) {
  std::vector<std::string> out;
  for (const GoldRule& r : lang.ruleTable) {
    std::string text = utf16ToUtf8(lang.symbolTable.at(r.symbolIndex).name) + " ::=";
    for (int32_t i : r.subSymbolIndices) text += " " + utf16ToUtf8(lang.symbolTable.at(i).name);
    out.push_back(text);
  }
  return out;
}

}  // namespace

// What the engine needs of the condition grammar, whatever rules it grows: the table loads
// (and so passes the load-time check), with the compiler's fixed places for EOF and Error.
TEST(GoldLanguage, CompiledTablesConditionGrammar) {
  GoldLanguage lang(PELLORY_EXPR_CGT);
  EXPECT_EQ(lang.name, u"expr");
  EXPECT_TRUE(lang.caseSensitive);
  EXPECT_EQ(lang.eofSymbolIndex, 0);
  EXPECT_EQ(lang.errorSymbolIndex, 1);
  EXPECT_EQ(lang.symbolTable.at(lang.startSymbolIndex).type, GoldSymbolType::NonTerminal);
  std::vector<std::string> symbols = symbolsOf(lang);
  for (const char* needed :
       {"Terminal.Ident", "Terminal.&&", "Terminal.||", "Terminal.!", "Terminal.(", "Terminal.)"}) {
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), needed), symbols.end()) << needed;
  }
}

TEST(GoldLanguage, CompiledTablesCommentSymbolsAndEmptyRules) {
  auto comments = testing::compileLanguage(testing::kCommentGrammar);
  std::vector<std::string> symbols = symbolsOf(*comments);
  for (const char* kind :
       {"CommentStart.Comment Start", "CommentEnd.Comment End", "CommentLine.Comment Line"}) {
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), kind), symbols.end()) << kind;
  }

  auto empty = testing::compileLanguage(
      "\"Name\" = 'list'\n\"Start Symbol\" = <List>\n"
      "Item = {Letter}+\n"
      "<List> ::= <List> Item |\n");
  EXPECT_EQ(rulesOf(*empty), (std::vector<std::string>{"List ::= List Item", "List ::="}));
  EXPECT_EQ(empty->ruleTable.at(1).subSymbolIndices.size(), 0u);
}

}  // namespace pellory
