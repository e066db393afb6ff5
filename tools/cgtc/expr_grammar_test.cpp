// The condition grammar lang/expr.grm: what the condition evaluator needs of its tables.

#include <gtest/gtest.h>

#include <algorithm>

#include "cgtc/compiler.h"
#include "cgtc/test_engine.h"
#include "zorvik/readfile.h"

namespace cgtc {
namespace {

using pellory::GoldLanguage;
using pellory::TokGold;

class ExprGrammar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string text = zorvik::readWholeFile(CGTC_EXPR_GRAMMAR, uint64_t{1} << 24);
    result_ = new CompileResult(compileGrammar(text, "expr.grm"));
    lang_ = new testing::Language(testing::loadTable(result_->table));
  }
  static void TearDownTestSuite() {
    delete lang_;
    delete result_;
  }

  static const GoldLanguage& lang() { return **lang_; }

  // The tokens of `text` as "name:text" pairs, without the end-of-input token.
  static std::string tokensOf(std::string_view text) {
    std::string out;
    pellory::GoldLexer lexer;
    for (const pellory::TokGoldPtr& tok : lexer.lex(std::string(text), lang(), "")) {
      if (tok->type() == pellory::GoldSymbolType::Eof) continue;
      out += (out.empty() ? "" : " ") + pellory::utf16ToUtf8(tok->name()) + ":" + tok->rawText();
    }
    return out;
  }

  // The value of a condition of names, !, &&, || and parentheses, computed from the engine's
  // parse tree by the shapes of the nodes; the tree is walked with a stack of values.
  static bool evaluate(std::string_view condition, const std::vector<std::string>& defines) {
    pellory::GoldLexer lexer;
    pellory::GoldParser parser;
    try {
      parser.parse(lexer.lex(std::string(condition), lang(), ""), lang(), "", &lexer);
    } catch (const zorvik::Error& e) {
      ADD_FAILURE() << condition << ": " << e.what();
      return false;
    }
    std::vector<bool> values;
    std::vector<std::pair<const TokGold*, size_t>> stack{{parser.parseTree.get(), 0}};
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next < node->childCount()) {
        stack.push_back({node->child(next++).get(), 0});
        continue;
      }
      // By the shape of the node: a name, one operand, '!' and an operand, an operator
      // between two operands, or an operand in parentheses.
      size_t c = node->childCount();
      std::vector<bool> child(values.end() - static_cast<std::ptrdiff_t>(c), values.end());
      values.resize(values.size() - c);
      std::string middle = c == 3 ? pellory::utf16ToUtf8(node->child(1)->name()) : "";
      bool value = false;
      if (node->type() != pellory::GoldSymbolType::NonTerminal) {
        value = std::find(defines.begin(), defines.end(), node->rawText()) != defines.end();
      } else if (c == 1) {
        value = child[0];
      } else if (c == 2) {
        value = !child[1];
      } else if (middle == "||") {
        value = child[0] || child[2];
      } else if (middle == "&&") {
        value = child[0] && child[2];
      } else {
        value = child[1];
      }
      values.push_back(value);
      stack.pop_back();
    }
    return values.back();
  }

  static CompileResult* result_;
  static testing::Language* lang_;
};

CompileResult* ExprGrammar::result_ = nullptr;
testing::Language* ExprGrammar::lang_ = nullptr;

TEST_F(ExprGrammar, CompilesWithoutAnyMessage) {
  EXPECT_EQ(result_->diagnostics.describeAll(), "");
  EXPECT_EQ(lang().name, u"expr");
  EXPECT_TRUE(lang().caseSensitive);
  EXPECT_EQ(testing::symbolName(lang(), lang().startSymbolIndex), "OrExpr");
}

TEST_F(ExprGrammar, HoldsTheSymbolsTheEvaluatorNames) {
  std::string symbols;
  for (const pellory::GoldSymbol& s : lang().symbolTable)
    symbols += pellory::utf16ToUtf8(s.name) + "=" + std::to_string(static_cast<int>(s.type)) + " ";
  EXPECT_EQ(symbols,
            "EOF=3 Error=7 Whitespace=2 Ident=1 Number=1 String=1 ||=1 &&=1 ===1 !==1 <=1 <==1 "
            ">=1 >==1 +=1 -=1 *=1 /=1 %=1 <<=1 >>=1 >>>=1 &=1 |=1 ^=1 !=1 (=1 )=1 OrExpr=0 "
            "AndExpr=0 CmpExpr=0 ArithExpr=0 ValExpr=0 Value=0 ");
}

TEST_F(ExprGrammar, ReadsIdentifiersAndWhitespace) {
  const std::pair<const char*, const char*> cases[] = {
      {" AB ", "Whitespace:  Ident:AB Whitespace: "},
      {"target.sys", "Ident:target.sys"},
      {"a.b.c_1", "Ident:a.b.c_1"},
      {"a..b", "Ident:a Error:.. Ident:b"},
      {"a.", "Ident:a Error:."},
      {".a", "Error:.a"},  // a '.' may begin a number: the byte after it joins the error
      {"9a", "Number:9 Ident:a"},  // a name does not begin with a digit
      {"1 0x1F 1.5e-3 .5 5.", "Number:1 Whitespace:  Number:0x1F Whitespace:  Number:1.5e-3 "
                              "Whitespace:  Number:.5 Whitespace:  Number:5."},
      {"\"a\\\"b\" 'c\\\\' 'd\\'", "String:\"a\\\"b\" Whitespace:  String:'c\\\\' Whitespace:  "
                                "Error:'d\\'"},  // the last one is open
      {"a>=b>>>c!=d", "Ident:a >=:>= Ident:b >>>:>>> Ident:c !=:!= Ident:d"},
      {"_9", "Ident:_9"},
      {"\xE9t\xE9", "Ident:\xE9t\xE9"},        // Latin-1 letters
      {"\xAA\xB5\xBA", "Ident:\xAA\xB5\xBA"},  // ª µ º are letters too
      {"a\xD7"
       "b",
       "Ident:a Error:\xD7 Ident:b"},  // × is not
      {"\x1C\x1F\t\r\n\v\f", "Whitespace:\x1C\x1F\t\r\n\v\f"},
      {"a\xA0"
       "b",
       "Ident:a Error:\xA0 Ident:b"},  // the no-break space is not whitespace
      {"!!(A)&&B||C", "!:! !:! (:( Ident:A ):) &&:&& Ident:B ||:|| Ident:C"},
      {"A & B | C", "Ident:A Whitespace:  &:& Whitespace:  Ident:B Whitespace:  |:| Whitespace:  Ident:C"},
      {"A $ B", "Ident:A Whitespace:  Error:$ Whitespace:  Ident:B"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(tokensOf(text), expected) << text;
}

TEST_F(ExprGrammar, ParsesIntoTheShapesTheEvaluatorWalks) {
  // Each level of precedence is one nonterminal; a bare operand passes through all of them.
  const std::string ab = "(CmpExpr (ArithExpr (ValExpr (Value AB))))";
  const std::pair<std::string, std::string> cases[] = {
      {" AB ", "(OrExpr (AndExpr " + ab + "))"},
      {" (AB)", "(OrExpr (AndExpr (CmpExpr (ArithExpr (ValExpr (Value ( (OrExpr (AndExpr " +
                    ab + ")) )))))))"},
      {" !AB", "(OrExpr (AndExpr (CmpExpr (ArithExpr (ValExpr ! (ValExpr (Value AB)))))))"},
      {"A || B && C",
       "(OrExpr (OrExpr (AndExpr (CmpExpr (ArithExpr (ValExpr (Value A)))))) || (AndExpr "
       "(AndExpr (CmpExpr (ArithExpr (ValExpr (Value B))))) && (CmpExpr (ArithExpr (ValExpr "
       "(Value C))))))"},
      // Comparisons group to the left and bind more tightly than &&; ! more than them.
      {"!a == 1 < b && c",
       "(OrExpr (AndExpr (AndExpr (CmpExpr (CmpExpr (CmpExpr (ArithExpr (ValExpr ! (ValExpr "
       "(Value a))))) == (ArithExpr (ValExpr (Value 1)))) < (ArithExpr (ValExpr (Value b))))) "
       "&& (CmpExpr (ArithExpr (ValExpr (Value c))))))"},
      {"-1 >= version('1.0.0')",
       "(OrExpr (AndExpr (CmpExpr (CmpExpr (ArithExpr (ValExpr - (ValExpr (Value 1))))) >= "
       "(ArithExpr (ValExpr (Value version ( '1.0.0' )))))))"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(testing::parseText(lang(), text).tree, expected) << text;
}

TEST_F(ExprGrammar, RejectsMalformedConditionsAtTheRightToken) {
  const std::pair<const char*, const char*> cases[] = {
      {" (AB XY)", "Token #4 (\"Ident\") \"XY\""},  // whitespace tokens count
      {" ()", "Token #2 (\")\") \")\""},
      {" AB)", "Token #2 (\")\") \")\""},
      {"", "Token #0 (\"EOF\") \"\""},
      {"A ||", "Token #3 (\"EOF\") \"\""},
      {"!", "Token #1 (\"EOF\") \"\""},
  };
  for (auto [text, expected] : cases) {
    std::string error = testing::parseText(lang(), text).error;
    EXPECT_EQ(error.rfind("Parse error: LALR state #", 0), 0u) << text << ": " << error;
    EXPECT_NE(error.find(std::string(", ") + expected), std::string::npos) << text << ": " << error;
  }
}

TEST_F(ExprGrammar, GivesConditionsTheirValues) {
  const char* condition = " (!AB && ! CD || !WX && YZ )";
  const char* names[] = {"AB", "CD", "WX", "YZ"};
  for (int mask = 0; mask < 16; ++mask) {
    std::vector<std::string> defines;
    for (int i = 0; i < 4; ++i)
      if (mask & (1 << i)) defines.push_back(names[i]);
    bool ab = mask & 1, cd = mask & 2, wx = mask & 4, yz = mask & 8;
    EXPECT_EQ(evaluate(condition, defines), (!ab && !cd) || (!wx && yz)) << mask;
    EXPECT_EQ(evaluate(" (!(AB || CD && !(!WX)))", defines), !(ab || (cd && wx))) << mask;
  }
  EXPECT_TRUE(evaluate(" AB ", {"AB"}));
  EXPECT_FALSE(evaluate(" AB ", {"nAB"}));
  EXPECT_FALSE(evaluate(" ab ", {"AB"}));
  EXPECT_TRUE(evaluate(" !AB ", {"nAB"}));
  EXPECT_TRUE(evaluate(" target.sys", {"target.sys"}));
}

}  // namespace
}  // namespace cgtc
