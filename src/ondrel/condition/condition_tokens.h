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

#include "ondrel/condition/condition_value.h"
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
  /// Inline: the fast condition path calls it for every token.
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

inline bool startsConditionName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Longest match, as the grammar engine's tokeniser makes tokens (note [longest match] in
// lexer.cpp); a byte that no accepting state follows is an error token of its own.
inline ConditionTokenizer::Token ConditionTokenizer::next(std::string_view text, size_t pos) const {
  const char* bytes = text.data();
  const size_t size = text.size();
  const uint32_t start = static_cast<uint32_t>(pos);
  if (string_ >= 0 && (bytes[pos] == '"' || bytes[pos] == '\'')) {
    size_t end = readStringLiteral(text, pos);
    if (end == std::string_view::npos) return Token{kError, start, start + 1};
    return Token{string_, start, static_cast<uint32_t>(end)};
  }
  const uint8_t* classOf = dfa_.classTable();
  const int32_t* targets = dfa_.targetTable();
  const int32_t* accepts = dfa_.acceptTable();
  const size_t classes = dfa_.classCount();
  int32_t state = initial_;
  int32_t acceptSymbol = kError;
  size_t acceptEnd = pos;
  for (size_t p = pos; p < size; ++p) {
    state = targets[size_t(state) * classes + classOf[static_cast<unsigned char>(bytes[p])]];
    if (state < 0) break;
    const int32_t accepted = accepts[state];
    if (accepted >= 0) {
      acceptSymbol = accepted;
      acceptEnd = p + 1;
    }
  }
  if (acceptSymbol < 0) return Token{kError, start, start + 1};
  if (acceptSymbol == number_ && bytes[acceptEnd - 1] == '.' && acceptEnd < size &&
      (bytes[acceptEnd] == '.' || startsConditionName(bytes[acceptEnd])) && acceptEnd - pos > 1) {
    --acceptEnd;  // "1.b", "1...5": the number is 1
  }
  return Token{acceptSymbol, start, static_cast<uint32_t>(acceptEnd)};
}

}  // namespace ondrel
