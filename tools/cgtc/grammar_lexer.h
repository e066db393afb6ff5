#pragma once
// Splits a grammar text into the tokens of the grammar notation (see the --help text).

#include <string>
#include <string_view>
#include <vector>

#include "cgtc/diagnostics.h"

namespace cgtc {

enum class GrammarTokenKind {
  Newline,      // a line end (declarations end at a line end unless the next line continues)
  ParamName,    // "Name": the text between the double quotes
  Nonterminal,  // <Name>: the text between the angle brackets
  SetName,      // {Name} or {#65}: the text between the braces
  SetLiteral,   // [abc]: the member bytes, quotes already removed
  Literal,      // 'text': the text between the quotes ('' stands for one quote)
  Identifier,   // a bare word: letters, digits, _ and bytes above 127, then also - and .
  Define,       // ::=
  Equals,       // =
  Pipe,         // |
  Plus,         // +
  Minus,        // -
  Star,         // *
  Question,     // ?
  LParen,       // (
  RParen,       // )
  Invalid,      // where the lexer reported a malformed piece; the parser drops its declaration
  End,          // the end of the text; always the last token
};

struct GrammarToken {
  GrammarTokenKind kind;  // what the token is
  std::string text;       // its content as described by the kind; empty for operators
  SourcePos pos;          // where its first byte stands
};

/// The tokens of `text`, ending with one End token. Malformed pieces (an unterminated
/// quote or comment, a stray character) are recorded in `diags` and become Invalid tokens.
std::vector<GrammarToken> lexGrammar(std::string_view text, Diagnostics& diags);

/// How a token kind is named in messages ("a line end", "'::='", "a nonterminal" ...).
const char* describeTokenKind(GrammarTokenKind kind);

}  // namespace cgtc
