#include "pellory/utf16.h"

#include <gtest/gtest.h>

namespace pellory {

TEST(Utf16ToUtf8, EncodesEveryRangeAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"", ""},
      {u"AB && !x", "AB && !x"},
      {u"\u00E9\u00FF", "\xC3\xA9\xC3\xBF"},             // Latin-1 letters
      {u"\u20AC", "\xE2\x82\xAC"},                       // euro sign, three bytes
      {u"\U0001F600", "\xF0\x9F\x98\x80"},               // a surrogate pair
      {std::u16string(1, u'\0'), std::string(1, '\0')},  // units are not validated
      {std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},   // high surrogate without low
      {std::u16string{0xDE00}, "\xEF\xBF\xBD"},          // low surrogate alone
      {std::u16string{0xD83D}, "\xEF\xBF\xBD"},          // high surrogate at the end
  };
  for (const Case& c : cases) EXPECT_EQ(utf16ToUtf8(c.in), c.out);
}

}  // namespace pellory
