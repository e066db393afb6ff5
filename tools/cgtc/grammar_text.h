#pragma once
// The declarations of a grammar text as written, before names are resolved: what the
// grammar parser produces and the grammar analysis consumes.

#include <string>
#include <vector>

#include "cgtc/char_sets.h"
#include "cgtc/diagnostics.h"

namespace cgtc {

/// One operand of a set expression or a regular expression that stands for a set of bytes.
struct SetOperand {
  bool named = false;  // true: the set called `name`; false: the bytes in `bytes`
  std::string name;    // the set's name as written between braces
  ByteSet bytes;       // the members of a literal set, numbered byte or range
  SourcePos pos;       // where the operand is written
};

enum class SetOpKind { Operand, Union, Difference };

/// One step of a set expression in postfix order: push an operand, or combine the two on top.
struct SetOp {
  SetOpKind kind;      // what this step does
  SetOperand operand;  // for Operand steps
  SourcePos pos;       // where the operand or operator is written
};

struct SetDecl {
  std::string name;         // as written between the braces
  SourcePos pos;            // of the declaration's first token
  std::vector<SetOp> expr;  // postfix; never empty for a declaration that parsed
};

enum class RegexOpKind { Set, Literal, Concat, Alternate, Star, Plus, Optional };

/// One step of a regular expression in postfix order.
struct RegexOp {
  RegexOpKind kind;     // Set and Literal push an operand, the others combine the top ones
  SetOperand set;       // for Set steps
  std::string literal;  // for Literal steps: the bytes to match in sequence
  SourcePos pos;        // where the operand or operator is written
};

struct TerminalDecl {
  std::string name;            // the words before '=' joined by single blanks
  SourcePos pos;               // of the first word
  std::vector<RegexOp> regex;  // postfix; never empty for a declaration that parsed
};

struct RuleSymbolRef {
  bool nonterminal = false;  // <Name> rather than a terminal
  std::string name;          // without brackets or quotes
  SourcePos pos;             // where it is written
};

struct RuleAlternative {
  std::vector<RuleSymbolRef> symbols;  // empty for an empty alternative
  SourcePos pos;                       // of its first symbol, or of the '::=' or '|' before it
};

struct RuleDecl {
  std::string head;                           // the nonterminal before '::='
  SourcePos pos;                              // of the head
  std::vector<RuleAlternative> alternatives;  // at least one
};

enum class ParamValueKind { Text, Word, Nonterminal };

struct ParamDecl {
  std::string name;     // between the double quotes
  SourcePos pos;        // of the name
  ParamValueKind kind;  // how the value is written: 'text', a bare word or <Name>
  std::string value;    // the value without quotes or brackets
  SourcePos valuePos;   // of the value
};

struct GrammarText {
  std::vector<ParamDecl> params;        // in file order
  std::vector<SetDecl> sets;            // in file order
  std::vector<TerminalDecl> terminals;  // in file order
  std::vector<RuleDecl> rules;          // in file order
};

}  // namespace cgtc
