/*
 * Translates a condition grammar's rule table into the operations ConditionMachine::reduce carries
 * out, judging each rule by the shape of its right-hand side and not by its nonterminals' names.
 * fromLanguage asks the Mapper for each rule's operation, then refuses a grammar that lacks a
 * needed one, and last derives how many stack values each rule takes, which needs the terminals
 * classified first. The results are tables looked up by rule or symbol index, so no shape has to
 * be matched while a condition is parsed. A grammar that does not fit throws here, at load.
 */
#include "ondrel/condition/condition_rules.h"

#include <string>

#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel {

namespace {

using pellory::GoldLanguage;
using pellory::GoldSymbolType;

// One operator spelling and what it means in one position. The same spelling may stand in several
// tables: "-" is Arithmetic between two operands but Negate before one, so the caller picks the
// table by where the operator stands in the rule.
struct OperatorShape {
  const char16_t* op;
  CondOp meaning;
};
// Between two operands.
const OperatorShape kBinary[] = {
    {u"||", CondOp::Or},           {u"&&", CondOp::And},          {u"==", CondOp::Equal},
    {u"!=", CondOp::NotEqual},     {u"<", CondOp::Less},          {u"<=", CondOp::LessEqual},
    {u">", CondOp::Greater},       {u">=", CondOp::GreaterEqual}, {u",", CondOp::Arguments},
    {u"+", CondOp::Arithmetic},    {u"-", CondOp::Arithmetic},    {u"*", CondOp::Arithmetic},
    {u"/", CondOp::Arithmetic},    {u"%", CondOp::Arithmetic},    {u"<<", CondOp::Arithmetic},
    {u">>", CondOp::Arithmetic},   {u">>>", CondOp::Arithmetic},  {u"&", CondOp::Arithmetic},
    {u"|", CondOp::Arithmetic},    {u"^", CondOp::Arithmetic},    {u"...", CondOp::Arithmetic},
    {u"=>", CondOp::Arithmetic},   {u"=", CondOp::Arithmetic},    {u"+=", CondOp::Arithmetic},
    {u"-=", CondOp::Arithmetic},   {u"*=", CondOp::Arithmetic},   {u"/=", CondOp::Arithmetic},
    {u"%=", CondOp::Arithmetic},   {u"<<=", CondOp::Arithmetic},  {u">>=", CondOp::Arithmetic},
    {u">>>=", CondOp::Arithmetic}, {u"|=", CondOp::Arithmetic},   {u"&=", CondOp::Arithmetic},
    {u"^=", CondOp::Arithmetic},
};
// Before one operand.
const OperatorShape kPrefix[] = {
    {u"!", CondOp::Not},          {u"-", CondOp::Negate},       {u"~", CondOp::Unevaluated},
    {u"++", CondOp::Unevaluated}, {u"--", CondOp::Unevaluated}, {u"...", CondOp::Unevaluated},
};
// After one operand.
const OperatorShape kPostfix[] = {
    {u"!", CondOp::Not},
    {u"++", CondOp::Unevaluated},
    {u"--", CondOp::Unevaluated},
};

// The shapes every condition grammar must have, by what a message calls them.
struct Needed {
  CondOp op;
  const char* shape;
};
// Operations not listed here, such as Field, Arguments or Arithmetic, may be absent from a
// grammar.
const Needed kNeeded[] = {
    {CondOp::Or, "<operand> '||' <operand>"},
    {CondOp::And, "<operand> '&&' <operand>"},
    {CondOp::Equal, "<operand> '==' <operand>"},
    {CondOp::NotEqual, "<operand> '!=' <operand>"},
    {CondOp::Less, "<operand> '<' <operand>"},
    {CondOp::LessEqual, "<operand> '<=' <operand>"},
    {CondOp::Greater, "<operand> '>' <operand>"},
    {CondOp::GreaterEqual, "<operand> '>=' <operand>"},
    {CondOp::Not, "'!' <operand>"},
    {CondOp::Negate, "'-' <operand>"},
    {CondOp::Name, "Ident"},
    {CondOp::StringLiteral, "String"},
    {CondOp::NumberLiteral, "Number"},
    {CondOp::Call, "<operand> '(' <operand> ')'"},
    {CondOp::Group, "'(' <operand> ')'"},
};

class Mapper {
 public:
  explicit Mapper(const GoldLanguage& lang) : lang_(lang) {}

  bool isNonterminal(int32_t s) const { return symbol(s).type == GoldSymbolType::NonTerminal; }
  // The type is compared as well as the name, so a nonterminal that happens to be called Ident
  // does not match.
  bool isTerminal(int32_t s, const char16_t* name) const {
    return symbol(s).type == GoldSymbolType::Terminal && symbol(s).name == name;
  }
  const pellory::GoldSymbol& symbol(int32_t s) const {
    return lang_.symbolTable.at(static_cast<size_t>(s));
  }
  // Leaves op untouched when nothing matches. A nonterminal never matches, which is how two
  // nonterminals in a row are refused.
  template <size_t N>
  bool operatorOf(const OperatorShape (&shapes)[N], int32_t s, CondOp& op) const {
    for (const OperatorShape& shape : shapes) {
      if (isTerminal(s, shape.op)) return op = shape.meaning, true;
    }
    return false;
  }

  // The operation of a rule with right-hand side `b`, or false when its shape is unknown.
  bool meaning(const std::vector<int32_t>& b, CondOp& op) const {
    // The length narrows the candidates first. An empty right-hand side, or one of more than four
    // symbols, has no meaning and is refused.
    switch (b.size()) {
      case 1:
        if (isNonterminal(b[0])) return op = CondOp::Pass, true;
        if (isTerminal(b[0], u"Ident")) return op = CondOp::Name, true;
        if (isTerminal(b[0], u"String")) return op = CondOp::StringLiteral, true;
        if (isTerminal(b[0], u"Number")) return op = CondOp::NumberLiteral, true;
        return false;
      case 2:
        if (isNonterminal(b[1])) return operatorOf(kPrefix, b[0], op);
        if (!isNonterminal(b[0])) return false;
        if (isTerminal(b[1], u"FieldName")) return op = CondOp::Field, true;
        return operatorOf(kPostfix, b[1], op);
      case 3:
        if (isTerminal(b[0], u"(") && isNonterminal(b[1]) && isTerminal(b[2], u")")) {
          return op = CondOp::Group, true;
        }
        // Has to come before the test for two operands below, which would refuse this shape
        // because its third symbol is a terminal.
        if (isNonterminal(b[0]) && isTerminal(b[1], u"(") && isTerminal(b[2], u")")) {
          return op = CondOp::CallNoArguments, true;
        }
        if (!isNonterminal(b[0]) || !isNonterminal(b[2])) return false;
        return operatorOf(kBinary, b[1], op);
      case 4:
        if (isNonterminal(b[0]) && isTerminal(b[1], u"(") && isNonterminal(b[2]) &&
            isTerminal(b[3], u")")) {
          return op = CondOp::Call, true;
        }
        return false;
      default: return false;
    }
  }

  // Spells a rule for the error message, nonterminals in angle brackets and terminals in quotes,
  // as in <A> ::= <A> '&&' <B>.
  std::string ruleText(const pellory::GoldRule& rule) const {
    std::string text = "<" + pellory::utf16ToUtf8(symbol(rule.symbolIndex).name) + "> ::=";
    for (int32_t s : rule.subSymbolIndices) {
      const pellory::GoldSymbol& sub = symbol(s);
      std::string name = pellory::utf16ToUtf8(sub.name);
      text += sub.type == GoldSymbolType::NonTerminal ? " <" + name + ">" : " '" + name + "'";
    }
    return text;
  }

 private:
  const GoldLanguage& lang_;
};

}  // namespace

ConditionRules ConditionRules::fromLanguage(const GoldLanguage& lang) {
  Mapper mapper(lang);
  ConditionRules rules;
  // Indexed by operation, with Group taken as the highest CondOp value; an enumerator added after
  // it would need this size raised.
  bool present[static_cast<size_t>(CondOp::Group) + 1] = {};
  for (const pellory::GoldRule& rule : lang.ruleTable) {
    CondOp op = CondOp::Pass;
    if (!mapper.meaning(rule.subSymbolIndices, op)) {
      throw zorvik::Error(
          zorvik::format("The condition grammar '{}' has a rule the evaluator does not know: {}",
                         lang.filename, mapper.ruleText(rule)));
    }
    present[static_cast<size_t>(op)] = true;
    // Pushed once per rule in table order, so a rule's index in the grammar is also its index in
    // ops, lengths and valueCounts.
    rules.ops.push_back(op);
    rules.lengths.push_back(static_cast<uint8_t>(rule.subSymbolIndices.size()));
    // The key is the head followed by the body: a rule with head 7 and body 7, 3, 8 is stored
    // under {7, 7, 3, 8}. ruleFor must build its key the same way.
    std::vector<int32_t> shape{rule.symbolIndex};
    shape.insert(shape.end(), rule.subSymbolIndices.begin(), rule.subSymbolIndices.end());
    rules.rulesByShape.emplace(std::move(shape), static_cast<int32_t>(rules.ops.size() - 1));
  }
  for (const Needed& needed : kNeeded) {
    if (!present[static_cast<size_t>(needed.op)]) {
      throw zorvik::Error(zorvik::format("The condition grammar '{}' lacks a rule for {}",
                                         lang.filename, needed.shape));
    }
  }
  rules.terminals.assign(lang.symbolTable.size(), CondTerminal::Other);
  for (size_t s = 0; s < lang.symbolTable.size(); ++s) {
    const pellory::GoldSymbol& symbol = lang.symbolTable[s];
    if (symbol.type != GoldSymbolType::Terminal) continue;
    if (symbol.name == u"Ident") rules.terminals[s] = CondTerminal::Ident;
    if (symbol.name == u"String") rules.terminals[s] = CondTerminal::String;
    if (symbol.name == u"Number") rules.terminals[s] = CondTerminal::Number;
    if (symbol.name == u"FieldName") rules.terminals[s] = CondTerminal::FieldName;
  }
  // Counts must agree with what shift() pushes, because reduce() finds its operands by counting
  // back from the top of the stack. <A> '&&' <B> gives 2 and '(' <A> ')' gives 1, since operators
  // and parentheses push nothing. Every shape accepted above gives 1 or 2, so a reduction never
  // makes the stack grow.
  for (const pellory::GoldRule& rule : lang.ruleTable) {
    uint8_t count = 0;
    for (int32_t s : rule.subSymbolIndices) {
      bool valued =
          lang.symbolTable.at(static_cast<size_t>(s)).type == GoldSymbolType::NonTerminal ||
          rules.terminals[static_cast<size_t>(s)] != CondTerminal::Other;
      count = static_cast<uint8_t>(count + (valued ? 1 : 0));
    }
    rules.valueCounts.push_back(count);
  }
  return rules;
}

// Finds a rule's index from its symbols alone; -1 means the grammar has no rule with exactly this
// head and body.
int32_t ConditionRules::ruleFor(int32_t head, const std::vector<int32_t>& body) const {
  std::vector<int32_t> shape{head};
  shape.insert(shape.end(), body.begin(), body.end());
  auto found = rulesByShape.find(shape);
  return found == rulesByShape.end() ? -1 : found->second;
}

}  // namespace ondrel
