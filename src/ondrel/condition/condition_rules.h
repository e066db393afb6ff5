#pragma once
// What each rule of the condition grammar means, decided once when the grammar loads: every
// rule is known by its shape (the operator terminal between two operands, the prefix
// operator, the terminal it wraps) and mapped to one operation of the evaluator.

#include <cstdint>
#include <map>
#include <vector>

#include "pellory/lang.h"

namespace ondrel {

/// The operation a rule stands for.
enum class CondOp : uint8_t {
  Pass,             // <A> ::= <B>: the operand's value
  Or,               // <A> '||' <B>
  And,              // <A> '&&' <B>
  Equal,            // <A> '==' <B>
  NotEqual,         // <A> '!=' <B>
  Less,             // <A> '<' <B>
  LessEqual,        // <A> '<=' <B>
  Greater,          // <A> '>' <B>
  GreaterEqual,     // <A> '>=' <B>
  Arithmetic,       // <A> '+' <B> and the other operators haxe parses but does not evaluate
  Not,              // '!' <A> and <A> '!'
  Negate,           // '-' <A>: folds into a number literal, an error otherwise
  Unevaluated,      // '~' <A>, '++' <A>, <A> '--' ...: parsed, refused when evaluated
  Name,             // Ident: a path of one name
  Field,            // <A> FieldName: a longer path, an error on anything else
  StringLiteral,    // String
  NumberLiteral,    // Number
  CallNoArguments,  // <A> '(' ')'
  Call,             // <A> '(' <B> ')': version("1.2.3"), an error for any other call
  Arguments,        // <A> ',' <B>: more than one argument
  Group,            // '(' <A> ')'
};

/// What a terminal brings to the value stack when it is shifted.
enum class CondTerminal : uint8_t { Other, Ident, String, Number, FieldName };

/// The rules of a condition grammar, each mapped to its operation.
struct ConditionRules {
  /// Maps every rule of `lang`. Throws zorvik::Error naming the grammar file and the rule
  /// when a rule has a shape the evaluator does not know, or when a shape it needs has no
  /// rule ("... lacks a rule for '||'").
  static ConditionRules fromLanguage(const pellory::GoldLanguage& lang);

  /// The rule that builds a node of symbol `head` from children with the symbols `body`;
  /// -1 when there is none.
  int32_t ruleFor(int32_t head, const std::vector<int32_t>& body) const;

  std::vector<CondOp> ops;              // by rule index
  std::vector<uint8_t> lengths;         // right-hand side length by rule index
  std::vector<uint8_t> valueCounts;     // by rule: its operands, the symbols with a value
                                        // (nonterminals, Ident, String, Number, FieldName)
  std::vector<CondTerminal> terminals;  // by symbol index
  std::map<std::vector<int32_t>, int32_t> rulesByShape;  // [head, body...] → rule index
};

}  // namespace ondrel
