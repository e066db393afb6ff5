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

  // The parse tree of `text`, or null when it does not parse.
  static pellory::TokGoldPtr parseTree(std::string_view text) {
    pellory::GoldLexer lexer;
    pellory::GoldParser parser;
    try {
      parser.parse(lexer.lex(std::string(text), lang(), ""), lang(), "", &lexer);
    } catch (const zorvik::Error&) {
      return nullptr;
    }
    return parser.parseTree;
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
  EXPECT_EQ(testing::symbolName(lang(), lang().startSymbolIndex), "Expr");
}

TEST_F(ExprGrammar, HoldsTheSymbolsTheEvaluatorNames) {
  std::string symbols;
  for (const pellory::GoldSymbol& s : lang().symbolTable)
    symbols += pellory::utf16ToUtf8(s.name) + "=" + std::to_string(static_cast<int>(s.type)) + " ";
  EXPECT_EQ(symbols,
            "EOF=3 Error=7 Whitespace=2 Ident=1 FieldName=1 Number=1 String=1 =>=1 ==1 +==1 -==1 "
            "*==1 /==1 %==1 <<==1 >>==1 >>>==1 |==1 &==1 ^==1 ||=1 &&=1 ...=1 ===1 !==1 <=1 <==1 "
            ">=1 >==1 |=1 &=1 ^=1 <<=1 >>=1 >>>=1 +=1 -=1 *=1 /=1 %=1 !=1 ~=1 ++=1 --=1 (=1 )=1 "
            ",=1 Expr=0 OrExpr=0 AndExpr=0 IntervalExpr=0 CmpExpr=0 BitExpr=0 ShiftExpr=0 "
            "AddExpr=0 MulExpr=0 ModExpr=0 Unary=0 Postfix=0 Path=0 Other=0 Args=0 ");
}

TEST_F(ExprGrammar, ReadsIdentifiersAndWhitespace) {
  const std::pair<const char*, const char*> cases[] = {
      {" AB ", "Whitespace:  Ident:AB Whitespace: "},
      {"target.sys", "Ident:target FieldName:.sys"},
      {"a.b.c_1 .d", "Ident:a FieldName:.b FieldName:.c_1 Whitespace:  FieldName:.d"},
      {"a. b", "Ident:a Error:.  Ident:b"},  // the name follows its dot
      {"$a.$ $1", "Ident:$a FieldName:.$ Whitespace:  Ident:$1"},
      {"9a", "Number:9 Ident:a"},  // a name does not begin with a digit
      {"1 0x1F 1.5e-3 .5 5. 1.e3 0",
       "Number:1 Whitespace:  Number:0x1F Whitespace:  "
       "Number:1.5e-3 Whitespace:  Number:.5 Whitespace:  Number:5. "
       "Whitespace:  Number:1.e3 Whitespace:  Number:0"},
      // haxe's lexer: no leading zero, a lowercase x, no exponent after a leading dot.
      {"010 0X1 .5e1",
       "Number:0 Number:10 Whitespace:  Number:0 Ident:X1 Whitespace:  "
       "Number:.5 Ident:e1"},
      {"\"a\\\"b\" 'c\\\\'", "String:\"a\\\"b\" Whitespace:  String:'c\\\\'"},
      {"a>=b>>>c!=d", "Ident:a >=:>= Ident:b >>>:>>> Ident:c !=:!= Ident:d"},
      {"a>>>=b...c=>d--", "Ident:a >>>=:>>>= Ident:b ...:... Ident:c =>:=> Ident:d --:--"},
      {"_9", "Ident:_9"},
      {"\xE9t\xE9", "Error:\xE9 Ident:t Error:\xE9"},  // names are ASCII
      {"\t\r\n /* c */", "Whitespace:\t\r\n  Whitespace:/* c */"},
      {"a\v\fb", "Ident:a Error:\v\f Ident:b"},  // only blank, tab, CR and LF are whitespace
      {"!!(A)&&B||C", "!:! !:! (:( Ident:A ):) &&:&& Ident:B ||:|| Ident:C"},
      {"A $ B", "Ident:A Whitespace:  Ident:$ Whitespace:  Ident:B"},
      {"A @ B", "Ident:A Whitespace:  Error:@ Whitespace:  Ident:B"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(tokensOf(text), expected) << text;
}

TEST_F(ExprGrammar, ParsesWithHaxesPrecedence) {
  const std::pair<std::string, std::string> cases[] = {
      {" AB ", "(Path AB)"},
      {" (AB)", "(Other ( (Path AB) ))"},
      {" !AB", "(Unary ! (Path AB))"},
      {"A || B && C", "(OrExpr (Path A) || (AndExpr (Path B) && (Path C)))"},
      // Comparisons group to the left and bind more tightly than &&; ! more than them.
      {"!a == 1 < b && c",
       "(AndExpr (CmpExpr (CmpExpr (Unary ! (Path a)) == (Other 1)) < (Path b)) && (Path c))"},
      // % * + << | == ... && || from tightest to loosest, and the assignments and => to
      // the right of everything.
      {"a % b * c + d << e | f == g ... h && i || j => k = l",
       "(Expr (OrExpr (AndExpr (IntervalExpr (CmpExpr (BitExpr (ShiftExpr (AddExpr (MulExpr "
       "(ModExpr (Path a) % (Path b)) * (Path c)) + (Path d)) << (Path e)) | (Path f)) == "
       "(Path g)) ... (Path h)) && (Path i)) || (Path j)) => (Expr (Path k) = (Path l)))"},
      {"a | b & c ^ d", "(BitExpr (BitExpr (BitExpr (Path a) | (Path b)) & (Path c)) ^ (Path d))"},
      {"-1 >= version('1.0.0')",
       "(CmpExpr (Unary - (Other 1)) >= (Other (Path version) ( (Other '1.0.0') )))"},
      {"f() . g", ""},  // no blank between a dot and its name
      {"a.b(1, c).d!",
       "(Other (Other (Other (Path (Path a) .b) ( (Args (Other 1) , (Path c)) )) .d) !)"},
      {"~--a++ ...b", "(IntervalExpr (Unary ~ (Unary -- (Other (Path a) ++))) ... (Path b))"},
      {"\"a\".b", "(Other (Other \"a\") .b)"},
      {"\"a\"()", ""},  // only a name and its fields can be called
      {"(a)(1)", ""},
      {"f(1)(2)", ""},
      {"a ? b : c", ""},
  };
  for (auto [text, expected] : cases) {
    pellory::TokGoldPtr tree = parseTree(text);
    EXPECT_EQ(tree ? testing::treeText(tree, true) : "", expected) << text;
  }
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
}

}  // namespace
}  // namespace cgtc
