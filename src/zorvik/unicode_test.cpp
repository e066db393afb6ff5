/*
 * Checks the category lookup and UTF-8 lower-casing at chosen points of the Latin-1 block, mostly
 * where neighbouring code points differ in kind.
 */
#include "zorvik/unicode.h"

#include <gtest/gtest.h>

namespace zorvik {

TEST(Unicode, CategoriesOfTheLatin1Block) {
  EXPECT_EQ(generalCategory('a'), GeneralCategory::Ll);
  EXPECT_EQ(generalCategory('Z'), GeneralCategory::Lu);
  EXPECT_EQ(generalCategory('7'), GeneralCategory::Nd);
  EXPECT_EQ(generalCategory('_'), GeneralCategory::Pc);
  EXPECT_EQ(generalCategory(0xAA), GeneralCategory::Lo);
  EXPECT_EQ(generalCategory(0xB5), GeneralCategory::Ll);
  // A symbol in the middle of the capitals, which splits them into the ranges 192 to 214 and 216
  // to 222.
  EXPECT_EQ(generalCategory(0xD7), GeneralCategory::Sm);
  EXPECT_EQ(generalCategory(0xDF), GeneralCategory::Ll);
  EXPECT_EQ(generalCategory(0xA0), GeneralCategory::Zs);
  EXPECT_EQ(generalCategory(0xFF), GeneralCategory::Ll);
}

TEST(Unicode, LowerCasesLatin1CodePointsInUtf8) {
  EXPECT_EQ(toLowerUtf8("HeLLo_09"), "hello_09");
  // U+00C0 becomes U+00E0 and U+00DE becomes U+00FE, each 32 higher, while U+00D7 is left out.
  EXPECT_EQ(toLowerUtf8("\xC3\x80\xC3\x9E\xC3\x97"), "\xC3\xA0\xC3\xBE\xC3\x97");  // À Þ × → à þ ×
  EXPECT_EQ(toLowerUtf8("\xCE\x91"), "\xCE\x91");  // Greek capital alpha is beyond 255
  EXPECT_EQ(toLowerUtf8("\xC3"), "\xC3");          // a cut sequence stays as it is
}

}  // namespace zorvik
