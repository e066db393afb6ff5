#pragma once
// The character classes the scanner and the directive reader use.

#include <array>
#include <cstdint>

namespace ondrel {

namespace detail {
enum : uint8_t { kWhitespace = 1, kWordChar = 2 };

constexpr std::array<uint8_t, 256> makeClassTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    uint8_t bits = 0;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') bits |= kWhitespace;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      bits |= kWordChar;
    }
    table[static_cast<size_t>(c)] = bits;
  }
  return table;
}

inline constexpr std::array<uint8_t, 256> kClasses = makeClassTable();
}  // namespace detail

/// Tab, line feed, carriage return and space: haxe's whitespace. Other control bytes, form
/// feed included, are text and are blanked like any other byte.
constexpr bool isWhitespace(char c) {
  return detail::kClasses[static_cast<unsigned char>(c)] & detail::kWhitespace;
}
/// ASCII letters, digits and '_': what haxe's lexer reads as the word after a '#'.
constexpr bool isWordChar(char c) {
  return detail::kClasses[static_cast<unsigned char>(c)] & detail::kWordChar;
}

}  // namespace ondrel
