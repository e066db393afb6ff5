#include "zorvik/text.h"

#include <gtest/gtest.h>

namespace zorvik {

// Quoted text keeps a message on one line: escaped as a string literal writes it, and left
// as it is, backslashes too, when nothing in it needs an escape.
TEST(Text, EscapeControlsWritesLineBreaksAndControlBytesAsALiteralDoes) {
  struct Case {
    std::string text, shown;
  };
  for (const Case& c : {Case{"plain 'text' \\ as is", "plain 'text' \\ as is"},
                        Case{"C:\\dir\\a.hx", "C:\\dir\\a.hx"}, Case{"a\nb", "a\\nb"},
                        Case{"a\\n\r\n", "a\\\\n\\r\\n"},
                        Case{std::string("\0\t\x1b\x7f", 4), "\\x00\\t\\x1b\\x7f"},
                        Case{"\xc2\x85|\xe2\x80\xa8|\xe2\x80\xa9", "\\u0085|\\u2028|\\u2029"},
                        Case{"caf\xc3\xa9 \xe2\x80\xa6", "caf\xc3\xa9 \xe2\x80\xa6"},
                        Case{"\xe2\x80", "\xe2\x80"}, Case{"", ""}}) {
    EXPECT_EQ(escapeControls(c.text), c.shown) << c.text;
  }
}

TEST(Text, TrimRemovesAsciiWhiteSpaceOnly) {
  EXPECT_EQ(trim(" \t\r\n\f\vHi there \n"), "Hi there");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("\xA0x\xA0"), "\xA0x\xA0");
}

}  // namespace zorvik
