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

TEST(CompiledTables, ConditionGrammar) {
  GoldLanguage lang(PELLORY_EXPR_CGT);
  EXPECT_EQ(lang.name, u"expr");
  EXPECT_TRUE(lang.caseSensitive);
  EXPECT_EQ(symbolsOf(lang),
            (std::vector<std::string>{
                "EOF.EOF",          "Error.Error",          "Whitespace.Whitespace",
                "Terminal.Ident",   "Terminal.Number",      "Terminal.String",
                "Terminal.||",      "Terminal.&&",          "Terminal.==",
                "Terminal.!=",      "Terminal.<",           "Terminal.<=",
                "Terminal.>",       "Terminal.>=",          "Terminal.+",
                "Terminal.-",       "Terminal.*",           "Terminal./",
                "Terminal.%",       "Terminal.<<",          "Terminal.>>",
                "Terminal.>>>",     "Terminal.&",           "Terminal.|",
                "Terminal.^",       "Terminal.!",           "Terminal.(",
                "Terminal.)",       "NonTerminal.OrExpr",   "NonTerminal.AndExpr",
                "NonTerminal.CmpExpr", "NonTerminal.ArithExpr", "NonTerminal.ValExpr",
                "NonTerminal.Value"}));
  EXPECT_EQ(rulesOf(lang),
            (std::vector<std::string>{
                "OrExpr ::= OrExpr || AndExpr",    "OrExpr ::= AndExpr",
                "AndExpr ::= AndExpr && CmpExpr",  "AndExpr ::= CmpExpr",
                "CmpExpr ::= CmpExpr == ArithExpr", "CmpExpr ::= CmpExpr != ArithExpr",
                "CmpExpr ::= CmpExpr < ArithExpr", "CmpExpr ::= CmpExpr <= ArithExpr",
                "CmpExpr ::= CmpExpr > ArithExpr", "CmpExpr ::= CmpExpr >= ArithExpr",
                "CmpExpr ::= ArithExpr",           "ArithExpr ::= ArithExpr + ValExpr",
                "ArithExpr ::= ArithExpr - ValExpr", "ArithExpr ::= ArithExpr * ValExpr",
                "ArithExpr ::= ArithExpr / ValExpr", "ArithExpr ::= ArithExpr % ValExpr",
                "ArithExpr ::= ArithExpr << ValExpr", "ArithExpr ::= ArithExpr >> ValExpr",
                "ArithExpr ::= ArithExpr >>> ValExpr", "ArithExpr ::= ArithExpr & ValExpr",
                "ArithExpr ::= ArithExpr | ValExpr", "ArithExpr ::= ArithExpr ^ ValExpr",
                "ArithExpr ::= ValExpr",           "ValExpr ::= ! ValExpr",
                "ValExpr ::= - ValExpr",           "ValExpr ::= Value",
                "Value ::= Ident",                 "Value ::= String",
                "Value ::= Number",                "Value ::= Ident ( String )",
                "Value ::= ( OrExpr )"}));
  EXPECT_EQ(utf16ToUtf8(lang.symbolTable.at(lang.startSymbolIndex).name), "OrExpr");
  EXPECT_EQ(lang.eofSymbolIndex, 0);
  EXPECT_EQ(lang.errorSymbolIndex, 1);
  for (size_t i = 0; i < lang.symbolTable.size(); ++i) EXPECT_EQ(lang.symbolTable[i].id, int32_t(i));
  EXPECT_LT(lang.initialDFAState, int32_t(lang.dfaTable.size()));
  EXPECT_LT(lang.initialLALRState, int32_t(lang.lalrTable.size()));
  // Every DFA edge and LALR action points inside its tables.
  for (const GoldDFAState& state : lang.dfaTable) {
    for (const GoldDFAStateEdge& e : state.edges) {
      EXPECT_LT(e.charSetIndex, int32_t(lang.characterSetTable.size()));
      EXPECT_LT(e.targetDFAStateIndex, int32_t(lang.dfaTable.size()));
    }
  }
  for (const GoldLALRState& state : lang.lalrTable) {
    for (const GoldLALRAction& a : state.actions) {
      EXPECT_LT(a.symbolId, int32_t(lang.symbolTable.size()));
    }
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
