#include "ondrel/condition/condition_rules.h"

#include <string>

#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel {

namespace {

using pellory::GoldLanguage;
using pellory::GoldSymbolType;

struct BinaryShape {
  const char16_t* op;
  CondOp meaning;
};
const BinaryShape kBinary[] = {
    {u"||", CondOp::Or},         {u"&&", CondOp::And},          {u"==", CondOp::Equal},
    {u"!=", CondOp::NotEqual},   {u"<", CondOp::Less},          {u"<=", CondOp::LessEqual},
    {u">", CondOp::Greater},     {u">=", CondOp::GreaterEqual}, {u"+", CondOp::Arithmetic},
    {u"-", CondOp::Arithmetic},  {u"*", CondOp::Arithmetic},    {u"/", CondOp::Arithmetic},
    {u"%", CondOp::Arithmetic},  {u"<<", CondOp::Arithmetic},   {u">>", CondOp::Arithmetic},
    {u">>>", CondOp::Arithmetic}, {u"&", CondOp::Arithmetic},   {u"|", CondOp::Arithmetic},
    {u"^", CondOp::Arithmetic},
};

// The shapes every condition grammar must have, by what a message calls them.
struct Needed {
  CondOp op;
  const char* shape;
};
const Needed kNeeded[] = {
    {CondOp::Or, "<operand> '||' <operand>"},   {CondOp::And, "<operand> '&&' <operand>"},
    {CondOp::Equal, "<operand> '==' <operand>"}, {CondOp::NotEqual, "<operand> '!=' <operand>"},
    {CondOp::Less, "<operand> '<' <operand>"},  {CondOp::LessEqual, "<operand> '<=' <operand>"},
    {CondOp::Greater, "<operand> '>' <operand>"},
    {CondOp::GreaterEqual, "<operand> '>=' <operand>"},
    {CondOp::Not, "'!' <operand>"},             {CondOp::Negate, "'-' <operand>"},
    {CondOp::Define, "Ident"},                  {CondOp::StringLiteral, "String"},
    {CondOp::NumberLiteral, "Number"},          {CondOp::Call, "Ident '(' String ')'"},
    {CondOp::Group, "'(' <operand> ')'"},
};

class Mapper {
 public:
  explicit Mapper(const GoldLanguage& lang) : lang_(lang) {}

  bool isNonterminal(int32_t s) const { return symbol(s).type == GoldSymbolType::NonTerminal; }
  bool isTerminal(int32_t s, const char16_t* name) const {
    return symbol(s).type == GoldSymbolType::Terminal && symbol(s).name == name;
  }
  const pellory::GoldSymbol& symbol(int32_t s) const {
    return lang_.symbolTable.at(static_cast<size_t>(s));
  }

  // The operation of a rule with right-hand side `b`, or false when its shape is unknown.
  bool meaning(const std::vector<int32_t>& b, CondOp& op) const {
    switch (b.size()) {
      case 1:
        if (isNonterminal(b[0])) return op = CondOp::Pass, true;
        if (isTerminal(b[0], u"Ident")) return op = CondOp::Define, true;
        if (isTerminal(b[0], u"String")) return op = CondOp::StringLiteral, true;
        if (isTerminal(b[0], u"Number")) return op = CondOp::NumberLiteral, true;
        return false;
      case 2:
        if (!isNonterminal(b[1])) return false;
        if (isTerminal(b[0], u"!")) return op = CondOp::Not, true;
        if (isTerminal(b[0], u"-")) return op = CondOp::Negate, true;
        return false;
      case 3:
        if (isTerminal(b[0], u"(") && isNonterminal(b[1]) && isTerminal(b[2], u")")) {
          return op = CondOp::Group, true;
        }
        if (!isNonterminal(b[0]) || !isNonterminal(b[2])) return false;
        for (const BinaryShape& shape : kBinary) {
          if (isTerminal(b[1], shape.op)) return op = shape.meaning, true;
        }
        return false;
      case 4:
        if (isTerminal(b[0], u"Ident") && isTerminal(b[1], u"(") && isTerminal(b[2], u"String") &&
            isTerminal(b[3], u")")) {
          return op = CondOp::Call, true;
        }
        return false;
      default:
        return false;
    }
  }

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
  bool present[static_cast<size_t>(CondOp::Group) + 1] = {};
  for (const pellory::GoldRule& rule : lang.ruleTable) {
    CondOp op = CondOp::Pass;
    if (!mapper.meaning(rule.subSymbolIndices, op)) {
      throw zorvik::Error(zorvik::format(
          "The condition grammar '{}' has a rule the evaluator does not know: {}",
          lang.filename, mapper.ruleText(rule)));
    }
    present[static_cast<size_t>(op)] = true;
    rules.ops.push_back(op);
    rules.lengths.push_back(static_cast<uint8_t>(rule.subSymbolIndices.size()));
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
  }
  for (const pellory::GoldRule& rule : lang.ruleTable) {
    uint8_t count = 0;
    for (int32_t s : rule.subSymbolIndices) {
      bool valued = lang.symbolTable.at(static_cast<size_t>(s)).type == GoldSymbolType::NonTerminal ||
                    rules.terminals[static_cast<size_t>(s)] != CondTerminal::Other;
      count = static_cast<uint8_t>(count + (valued ? 1 : 0));
    }
    rules.valueCounts.push_back(count);
  }
  return rules;
}

int32_t ConditionRules::ruleFor(int32_t head, const std::vector<int32_t>& body) const {
  std::vector<int32_t> shape{head};
  shape.insert(shape.end(), body.begin(), body.end());
  auto found = rulesByShape.find(shape);
  return found == rulesByShape.end() ? -1 : found->second;
}

}  // namespace ondrel
