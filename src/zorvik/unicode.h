#pragma once
// Unicode general categories and lower-casing for the code points 0 to 255 (Latin-1):
// every byte of the input is classified as the code point of the same number.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvik {

enum class GeneralCategory : uint8_t {
  Lu,
  Ll,
  Lt,
  Lm,
  Lo,  // letters
  Mn,
  Mc,
  Me,  // marks
  Nd,
  Nl,
  No,  // numbers
  Pc,
  Pd,
  Ps,
  Pe,
  Pi,
  Pf,
  Po,  // punctuation
  Sm,
  Sc,
  Sk,
  So,  // symbols
  Zs,
  Zl,
  Zp,  // separators
  Cc,
  Cf,
  Cs,
  Co,
  Cn,  // others
};

namespace detail {
struct CategoryRange {
  uint8_t first, last;
  GeneralCategory category;
};
// Latin-1 block of the Unicode character database, range by range.
inline constexpr CategoryRange kLatin1Ranges[] = {
    {0, 31, GeneralCategory::Cc},    {32, 32, GeneralCategory::Zs},
    {33, 35, GeneralCategory::Po},   {36, 36, GeneralCategory::Sc},
    {37, 39, GeneralCategory::Po},   {40, 40, GeneralCategory::Ps},
    {41, 41, GeneralCategory::Pe},   {42, 42, GeneralCategory::Po},
    {43, 43, GeneralCategory::Sm},   {44, 44, GeneralCategory::Po},
    {45, 45, GeneralCategory::Pd},   {46, 47, GeneralCategory::Po},
    {48, 57, GeneralCategory::Nd},   {58, 59, GeneralCategory::Po},
    {60, 62, GeneralCategory::Sm},   {63, 64, GeneralCategory::Po},
    {65, 90, GeneralCategory::Lu},   {91, 91, GeneralCategory::Ps},
    {92, 92, GeneralCategory::Po},   {93, 93, GeneralCategory::Pe},
    {94, 94, GeneralCategory::Sk},   {95, 95, GeneralCategory::Pc},
    {96, 96, GeneralCategory::Sk},   {97, 122, GeneralCategory::Ll},
    {123, 123, GeneralCategory::Ps}, {124, 124, GeneralCategory::Sm},
    {125, 125, GeneralCategory::Pe}, {126, 126, GeneralCategory::Sm},
    {127, 159, GeneralCategory::Cc}, {160, 160, GeneralCategory::Zs},
    {161, 161, GeneralCategory::Po}, {162, 165, GeneralCategory::Sc},
    {166, 166, GeneralCategory::So}, {167, 167, GeneralCategory::Po},
    {168, 168, GeneralCategory::Sk}, {169, 169, GeneralCategory::So},
    {170, 170, GeneralCategory::Lo}, {171, 171, GeneralCategory::Pi},
    {172, 172, GeneralCategory::Sm}, {173, 173, GeneralCategory::Cf},
    {174, 174, GeneralCategory::So}, {175, 175, GeneralCategory::Sk},
    {176, 176, GeneralCategory::So}, {177, 177, GeneralCategory::Sm},
    {178, 179, GeneralCategory::No}, {180, 180, GeneralCategory::Sk},
    {181, 181, GeneralCategory::Ll}, {182, 183, GeneralCategory::Po},
    {184, 184, GeneralCategory::Sk}, {185, 185, GeneralCategory::No},
    {186, 186, GeneralCategory::Lo}, {187, 187, GeneralCategory::Pf},
    {188, 190, GeneralCategory::No}, {191, 191, GeneralCategory::Po},
    {192, 214, GeneralCategory::Lu}, {215, 215, GeneralCategory::Sm},
    {216, 222, GeneralCategory::Lu}, {223, 246, GeneralCategory::Ll},
    {247, 247, GeneralCategory::Sm}, {248, 255, GeneralCategory::Ll},
};

constexpr std::array<GeneralCategory, 256> makeCategoryTable() {
  std::array<GeneralCategory, 256> table{};
  for (const CategoryRange& r : kLatin1Ranges)
    for (int c = r.first; c <= r.last; ++c) table[static_cast<size_t>(c)] = r.category;
  return table;
}
}  // namespace detail

/// The general category of each code point 0..255.
inline constexpr std::array<GeneralCategory, 256> kGeneralCategory = detail::makeCategoryTable();

constexpr GeneralCategory generalCategory(unsigned char c) { return kGeneralCategory[c]; }

/// Unicode lower case of a code point; code points above 255 are returned unchanged.
constexpr uint32_t toLowerCodePoint(uint32_t cp) {
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 32;
  return cp;
}

/// `text` (UTF-8) with every code point of 0..255 lower-cased; everything else, malformed
/// sequences included, is kept byte for byte.
std::string toLowerUtf8(std::string_view text);

}  // namespace zorvik
