// Tables written by the grammar compiler load through the reader with the contents the
// grammar asks for: the condition grammar the build compiled, and grammars with comment
// symbols and with an empty rule.

#include <gtest/gtest.h>

#include <algorithm>

#include "pellory/lang.h"
#include "pellory/test_grammars.h"
#include "pellory/utf16.h"

namespace pellory {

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
TEST(CompiledTables, ConditionGrammar) {
  GoldLanguage lang(PELLORY_EXPR_CGT);
  EXPECT_EQ(lang.name, u"expr");
  EXPECT_TRUE(lang.caseSensitive);
  EXPECT_EQ(lang.eofSymbolIndex, 0);
  EXPECT_EQ(lang.errorSymbolIndex, 1);
  EXPECT_EQ(lang.symbolTable.at(lang.startSymbolIndex).type, GoldSymbolType::NonTerminal);
  std::vector<std::string> symbols = symbolsOf(lang);
  for (const char* needed : {"Terminal.Ident", "Terminal.&&", "Terminal.||", "Terminal.!",
                             "Terminal.(", "Terminal.)"}) {
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), needed), symbols.end()) << needed;
  }
}

TEST(CompiledTables, CommentSymbolsAndEmptyRules) {
  auto comments = testing::compileLanguage(testing::kCommentGrammar);
  std::vector<std::string> symbols = symbolsOf(*comments);
  for (const char* kind : {"CommentStart.Comment Start", "CommentEnd.Comment End",
                           "CommentLine.Comment Line"}) {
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
