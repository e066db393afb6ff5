#pragma once
// Reads the declarations of a grammar text: parameters, character sets, terminals, rules.

#include <string_view>

#include "cgtc/diagnostics.h"
#include "cgtc/grammar_text.h"

namespace cgtc {

/// The declarations of `text` in file order. A declaration with a syntax error is recorded
/// in `diags` and left out; parsing goes on at the next declaration, so every such error of
/// the text is reported. Nested parentheses are handled with explicit stacks, never by
/// recursion, so no nesting depth overflows the stack.
GrammarText parseGrammar(std::string_view text, Diagnostics& diags);

}  // namespace cgtc
