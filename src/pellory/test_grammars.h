#pragma once
// Grammars for the tokeniser and parser tests: small ones compiled in memory with the
// grammar compiler, and the condition grammar the build compiled into lang/expr.cgt.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cgtc/compiler.h"
#include "pellory/file.h"
#include "pellory/lang.h"

namespace pellory::testing {

/// The language of `grammarText`; throws std::runtime_error with the compiler's messages.
inline std::shared_ptr<const GoldLanguage> compileLanguage(std::string_view grammarText) {
  cgtc::CompileResult result = cgtc::compileGrammar(grammarText, "test.grm");
  if (!result.ok()) throw std::runtime_error(result.diagnostics.describeAll());
  std::vector<uint8_t> bytes(result.table.begin(), result.table.end());
  return std::make_shared<const GoldLanguage>("test.grm", GoldFile::fromBytes(bytes));
}

/// Identifiers of letters only, the terminals && || ! ( ), and blanks, tabs and line breaks
/// as whitespace.
inline constexpr std::string_view kLogicGrammar =
    "\"Name\" = 'logic'\n"
    "\"Case Sensitive\" = True\n"
    "\"Start Symbol\" = <Or>\n"
    "{Blank} = {HT} + {LF} + {CR} + {Space}\n"
    "Whitespace = {Blank}+\n"
    "Ident = {Letter}+\n"
    "<Or> ::= <Or> '||' <And> | <And>\n"
    "<And> ::= <And> '&&' <Val> | <Val>\n"
    "<Val> ::= Ident | '!' <Val> | '(' <Or> ')'\n";

/// kLogicGrammar with line comments after "//" and block comments between "/*" and "*/".
inline constexpr std::string_view kCommentGrammar =
    "\"Name\" = 'comments'\n"
    "\"Case Sensitive\" = True\n"
    "\"Start Symbol\" = <Or>\n"
    "{Blank} = {HT} + {LF} + {CR} + {Space}\n"
    "Whitespace = {Blank}+\n"
    "Ident = {Letter}+\n"
    "Comment Line = '//'\n"
    "Comment Start = '/*'\n"
    "Comment End = '*/'\n"
    "<Or> ::= <Or> '||' <And> | <And>\n"
    "<And> ::= <And> '&&' <Val> | <Val>\n"
    "<Val> ::= Ident | '!' <Val> | '(' <Or> ')'\n";

/// The logic grammar's language, compiled once.
inline const GoldLanguage& logicLanguage() {
  static const auto lang = compileLanguage(kLogicGrammar);
  return *lang;
}

/// The comment grammar's language, compiled once.
inline const GoldLanguage& commentLanguage() {
  static const auto lang = compileLanguage(kCommentGrammar);
  return *lang;
}

/// The condition grammar as the build compiled it.
inline const GoldLanguage& exprLanguage() {
  static const auto lang = std::make_shared<const GoldLanguage>(PELLORY_EXPR_CGT);
  return *lang;
}

}  // namespace pellory::testing
