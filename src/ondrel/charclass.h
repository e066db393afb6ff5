#pragma once
// The character classes the scanner and the directive reader use. Every byte is read as the
// Latin-1 code point of the same number.

#include <array>
#include <cstdint>

#include "zorvik/unicode.h"

namespace ondrel {

namespace detail {
enum : uint8_t { kWhitespace = 1, kLowercase = 2, kLetterOrDigit = 4 };

constexpr std::array<uint8_t, 256> makeClassTable() {
  using zorvik::GeneralCategory;
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    GeneralCategory cat = zorvik::kGeneralCategory[static_cast<size_t>(c)];
    uint8_t bits = 0;
    if ((c >= 9 && c <= 13) || (c >= 28 && c <= 32)) bits |= kWhitespace;
    if (cat == GeneralCategory::Ll) bits |= kLowercase;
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

/// Tab, line feed, vertical tab, form feed, carriage return, 28..31 and space.
constexpr bool isWhitespace(char c) {
  return detail::kClasses[static_cast<unsigned char>(c)] & detail::kWhitespace;
}
/// General category Ll.
constexpr bool isLowercaseLetter(char c) {
  return detail::kClasses[static_cast<unsigned char>(c)] & detail::kLowercase;
}
/// General categories Lu, Ll, Lt, Lm, Lo and Nd.
constexpr bool isLetterOrDigit(char c) {
  return detail::kClasses[static_cast<unsigned char>(c)] & detail::kLetterOrDigit;
}

}  // namespace ondrel
