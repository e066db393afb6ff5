#pragma once
// The character classes the scanner and the directive reader use. Every byte is read as the
// Latin-1 code point of the same number.

#include <array>
#include <cstdint>

#include "zorvik/unicode.h"

namespace ondrel {

namespace detail {
enum : uint8_t { kWhitespace = 1, kWordChar = 2, kLetterOrDigit = 4 };

constexpr std::array<uint8_t, 256> makeClassTable() {
  using zorvik::GeneralCategory;
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    GeneralCategory cat = zorvik::kGeneralCategory[static_cast<size_t>(c)];
    uint8_t bits = 0;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') bits |= kWhitespace;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      bits |= kWordChar;
    }
    if (cat == GeneralCategory::Lu || cat == GeneralCategory::Ll || cat == GeneralCategory::Lt ||
        cat == GeneralCategory::Lm || cat == GeneralCategory::Lo || cat == GeneralCategory::Nd) {
      bits |= kLetterOrDigit;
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
/// General categories Lu, Ll, Lt, Lm, Lo and Nd.
constexpr bool isLetterOrDigit(char c) {
  return detail::kClasses[static_cast<unsigned char>(c)] & detail::kLetterOrDigit;
}

}  // namespace ondrel
