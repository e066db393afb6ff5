#pragma once
// A grammar with every name resolved: numbered symbols, terminal patterns over byte sets and
// productions. The table builders (DFA and LALR) work from this.

#include <string>
#include <vector>

#include "cgtc/diagnostics.h"
#include "cgtc/grammar_text.h"
#include "pellory/base.h"

namespace cgtc {

/// The kind of a symbol: the table format's own (the grammar engine's GoldSymbolType).
using SymbolKind = pellory::GoldSymbolType;

struct Symbol {
  std::string name;      // as the grammar spells it (nonterminals without brackets)
  SymbolKind kind;       // what the symbol is
  SourcePos pos;         // where it is declared, or first used for literal terminals
  bool literal = false;  // a terminal that stands for its own text ('&&', if)
};

/// The pattern of one token-making symbol (terminal, whitespace or comment marker).
struct TerminalPattern {
  int symbol;                  // index in Grammar::symbols
  std::vector<RegexOp> regex;  // postfix; every Set step holds its bytes (names resolved)
};

struct Production {
  int head;               // index of the nonterminal in Grammar::symbols
  std::vector<int> body;  // indices of the right-hand side, empty for an empty alternative
  SourcePos pos;          // of the alternative in the grammar text
};

struct Grammar {
  std::string name, version, author, about;  // the descriptive parameters, empty if absent
  bool caseSensitive = false;                // "Case Sensitive"; letters match both cases if false
  int startSymbol = -1;                      // index of the start nonterminal
  std::vector<Symbol> symbols;  // EOF, Error, whitespace, comments, terminals, nonterminals
  std::vector<TerminalPattern> patterns;  // one per token-making symbol, in symbol order
  std::vector<Production> productions;    // in file order; the rule table's order
};

/// The index of the end-of-input symbol and of the error symbol in every grammar.
inline constexpr int kEofSymbol = 0;
inline constexpr int kErrorSymbol = 1;

/// Resolves the declarations of `text`: parameters, set expressions (in any order of
/// declaration), terminals, literal terminals used in rules, the start symbol. Every
/// problem found is recorded in `diags`; the result is complete only without errors.
Grammar analyseGrammar(const GrammarText& text, Diagnostics& diags);

/// A symbol as messages and reports show it: <Name>, 'text' for literals, Name otherwise.
std::string displaySymbol(const Grammar& grammar, int symbol);

/// A production as messages and reports show it: "<A> ::= <B> '&&' Ident".
std::string displayProduction(const Grammar& grammar, int production);

}  // namespace cgtc
