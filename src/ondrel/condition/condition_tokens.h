#pragma once
// ConditionTokenizer: the tokens of a condition as haxe's lexer makes them. The grammar's
// DFA makes them by longest match; what a DFA cannot do is done here: string literals are
// read by readStringLiteral() (they may hold NUL bytes, which no character set of the table
// format can, and a single-quoted one code in ${…} with nested braces), and the dot that
// ends a number such as "1." is given back before a name or another dot, as haxe's lexer
// does ("1.b" is a field of 1, "1...5" an interval).

#include <cstdint>
#include <string_view>
#include <vector>

#include "pellory/lang.h"
#include "pellory/lexer.h"

namespace ondrel {

class ConditionTokenizer {
 public:
  static constexpr int32_t kError = -1;  // the symbol of a byte no token begins with

  struct Token {
    int32_t symbol;  // the grammar's symbol index, or kError
    uint32_t start;  // first byte
    uint32_t end;    // one past the last byte; start + 1 for an error
  };

  /// The tokeniser for `lang`; usable() is false when the grammar has comment symbols
  /// (whose modes GoldLexer follows) or a DFA that does not build.
  explicit ConditionTokenizer(const pellory::GoldLanguage& lang);

  bool usable() const { return usable_; }

  /// The token that begins at text[pos], pos < text.size(). Texts are at most 4 GB.
  Token next(std::string_view text, size_t pos) const;
  /// True for a symbol that the parser passes over (whitespace and block comments).
  bool skipped(int32_t symbol) const { return skipped_[static_cast<size_t>(symbol)] != 0; }

 private:
  pellory::CompactDfa dfa_;
  std::vector<uint8_t> skipped_;  // by symbol
  int32_t initial_ = 0;
  int32_t string_ = -1;  // the String symbol, -1 when the grammar has none
  int32_t number_ = -1;  // the Number symbol, -1 when the grammar has none
  bool usable_ = false;
};

}  // namespace ondrel
