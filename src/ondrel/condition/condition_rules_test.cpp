#include "ondrel/condition/condition_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ondrel/condition/condition.h"
#include "ondrel/condition/test_grammar.h"
#include "pellory/file.h"
#include "pellory/lang.h"
#include "zorvik/error.h"

namespace ondrel {

// Each rule of the grammar is mapped to an operation once, at load; a grammar with a rule
// of unknown shape, or without a shape the evaluator needs, does not load.
TEST(ConditionRulesTest, AGrammarWithoutTheNeededShapesFailsToLoad) {
  auto language = [](std::vector<pellory::GoldRule> rules) {
    pellory::GoldFile file;
    file.symbolTable = {{u"EOF", pellory::GoldSymbolType::Eof, 0},
                        {u"Error", pellory::GoldSymbolType::Error, 1},
                        {u"Ident", pellory::GoldSymbolType::Terminal, 2},
                        {u"S", pellory::GoldSymbolType::NonTerminal, 3}};
    file.ruleTable = std::move(rules);
    return pellory::GoldLanguage("small.cgt", std::move(file));
  };
  auto messageOf = [](const pellory::GoldLanguage& lang) -> std::string {
    try {
      ConditionRules::fromLanguage(lang);
    } catch (const zorvik::Error& e) {
      return e.what();
    }
    return "loaded";
  };
  EXPECT_EQ(messageOf(language({{3, {2}}})),
            "The condition grammar 'small.cgt' lacks a rule for <operand> '||' <operand>");
  EXPECT_EQ(messageOf(language({{3, {2}}, {3, {2, 2}}})),
            "The condition grammar 'small.cgt' has a rule the evaluator does not know: <S> ::= "
            "'Ident' 'Ident'");

  useTestGrammar();
  const pellory::GoldLanguage& expr = *conditionEngine().exprLanguage;
  EXPECT_EQ(ConditionRules::fromLanguage(expr).ops.size(), expr.ruleTable.size());
}

}  // namespace ondrel
