// The condition grammar lang/expr.grm: what the condition evaluator needs of its tables.

#include <gtest/gtest.h>

#include <fstream>

#include "cgtc/compiler.h"
#include "cgtc/test_tables.h"

namespace cgtc {
namespace {

using testing::TableModel;

class ExprGrammar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(CGTC_EXPR_GRAMMAR, std::ios::binary);
    ASSERT_TRUE(in) << CGTC_EXPR_GRAMMAR;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    result_ = new CompileResult(compileGrammar(text, "expr.grm"));
    tables_ = new TableModel(testing::readTables(result_->table));
  }
  static void TearDownTestSuite() {
    delete tables_;
    delete result_;
  }

  // The tokens of `text` as "name:text" pairs, without the end-of-input token.
  static std::string tokensOf(std::string_view text) {
    std::string out;
    for (const testing::SimToken& tok : testing::simulateLexer(*tables_, text)) {
      const std::string& name = tables_->symbols[static_cast<size_t>(tok.symbol)].name;
      if (name != "EOF") out += (out.empty() ? "" : " ") + name + ":" + tok.text;
    }
    return out;
  }

  // The value of a condition of names, !, &&, || and parentheses, computed from its parse
  // tree by the shapes of the nodes (children always come before their parent in `nodes`).
  static bool evaluate(std::string_view condition, const std::vector<std::string>& defines) {
    testing::ParseOutcome parse = testing::parseText(*tables_, condition);
    EXPECT_TRUE(parse.accepted) << condition << ": " << parse.error;
    std::vector<bool> value(parse.nodes.size(), false);
    for (size_t i = 0; i < parse.nodes.size(); ++i) {
      const testing::SimNode& n = parse.nodes[i];
      auto child = [&](size_t k) { return value[static_cast<size_t>(n.children.at(k))]; };
      auto childName = [&](size_t k) { return parse.nodes[size_t(n.children.at(k))].name; };
      if (n.name == "Ident") {
        value[i] = std::find(defines.begin(), defines.end(), n.text) != defines.end();
      } else if (n.children.size() == 1) {
        value[i] = child(0);
      } else if (n.children.size() == 2) {
        value[i] = !child(1);  // '!' <operand>
      } else if (n.children.size() == 3 && childName(1) == "||") {
        value[i] = child(0) || child(2);
      } else if (n.children.size() == 3 && childName(1) == "&&") {
        value[i] = child(0) && child(2);
      } else if (n.children.size() == 3) {
        value[i] = child(1);  // '(' <operand> ')'
      }
    }
    return parse.accepted && value[static_cast<size_t>(parse.root)];
  }

  static CompileResult* result_;
  static TableModel* tables_;
};

CompileResult* ExprGrammar::result_ = nullptr;
TableModel* ExprGrammar::tables_ = nullptr;

TEST_F(ExprGrammar, CompilesWithoutAnyMessage) {
  EXPECT_EQ(result_->diagnostics.describeAll(), "");
  EXPECT_EQ(tables_->name, "expr");
  EXPECT_TRUE(tables_->caseSensitive);
  EXPECT_EQ(tables_->symbols[static_cast<size_t>(tables_->startSymbol)].name, "OrExpr");
}

TEST_F(ExprGrammar, HoldsTheSymbolsTheEvaluatorNames) {
  std::string symbols;
  for (const testing::TableSymbol& s : tables_->symbols)
    symbols += s.name + "=" + std::to_string(s.kind) + " ";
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
      {".a", "Error:. Ident:a"},
      {"9a", "Number:9 Ident:a"},  // a name does not begin with a digit
      {"1 0x1F 1.5e-3 .5 5.", "Number:1 Whitespace:  Number:0x1F Whitespace:  Number:1.5e-3 "
                              "Whitespace:  Number:.5 Whitespace:  Number:5."},
      {"\"a\\\"b\" 'c\\\\' 'd\\'", "String:\"a\\\"b\" Whitespace:  String:'c\\\\' Whitespace:  "
                                "Error:' Ident:d Error:\\'"},  // the last one is open
      {"\"open", "Error:\" Ident:open"},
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
      {"A & B | C $",
       "Ident:A Whitespace:  &:& Whitespace:  Ident:B Whitespace:  |:| Whitespace:  Ident:C "
       "Whitespace:  Error:$"},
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
  for (auto [text, expected] : cases) EXPECT_EQ(testing::parseText(*tables_, text).tree, expected) << text;
}

TEST_F(ExprGrammar, RejectsMalformedConditionsAtTheRightToken) {
  const std::pair<const char*, const char*> cases[] = {
      {" (AB XY)", "token 4: no action in state 1"},  // whitespace tokens count
      {" ()", "token 2: no action in state 6"},      {" AB)", "token 2: no action in state 7"},
      {"", "token 0: no action in state 0"},         {"A ||", "token 3: no action in state 17"},
      {"!", "token 1: no action in state 5"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(testing::parseText(*tables_, text).error, expected) << text;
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
