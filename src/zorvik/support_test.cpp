/*
 * Tests several small helpers side by side: the top-level error report, executable paths, Latin-1
 * categories and lower-casing, and text escaping and trimming. The tests share no state, so their
 * order does not matter. Most compare against complete expected strings, so a changed separator,
 * escape or line end fails here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "zorvik/error.h"
#include "zorvik/exepath.h"
#include "zorvik/text.h"
#include "zorvik/toplevel.h"
#include "zorvik/unicode.h"

namespace zorvik {

TEST(TopLevel, WritesKindMessageAndEachCause) {
  auto inner = std::make_exception_ptr(IoError("Cannot open file 'x.cgt'"));
  auto outer = std::make_exception_ptr(Error("Problem loading GOLD .cgt file", inner));
  // The outermost error comes first and its cause follows after one empty line, with the kind
  // label taken from each error's own type.
  EXPECT_EQ(describeError(outer),
            "Error: Problem loading GOLD .cgt file\n\nIOError: Cannot open file 'x.cgt'\n");
  EXPECT_EQ(describeError(outer, "\r\n"),
            "Error: Problem loading GOLD .cgt file\r\n\r\nIOError: Cannot open file 'x.cgt'\r\n");
  EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("plain"))),
            "Exception: plain\n");
}

TEST(TopLevel, AZeroByteDoesNotCutTheMessage) {
  // Both strings carry explicit lengths because a literal with a zero byte would otherwise be cut
  // there: 7 for "Error: ", 3 for the message and 1 for the line feed make 11.
  EXPECT_EQ(describeError(std::make_exception_ptr(Error(std::string("a\0b", 3)))),
            std::string("Error: a\0b\n", 11));
}

TEST(TopLevel, EveryCauseOfALongChainIsWritten) {
  std::exception_ptr chain = std::make_exception_ptr(Error("root"));
  for (int i = 0; i < 1000; ++i) chain = std::make_exception_ptr(Error("wrap", chain));
  // Each wrapper adds "Error: wrap" and two line feeds, 13 bytes; the root adds "Error: root" and
  // one, 12 bytes. The total is 13012.
  EXPECT_EQ(describeError(chain).size(), 1000 * 13 + 12);
}

TEST(ExecPath, DirectoryPartKeepsTheSeparator) {
  EXPECT_EQ(directoryOf("/usr/local/bin/ondrel"), "/usr/local/bin/");
  // Blanks around the path are dropped, and a drive path with forward slashes is cut after its
  // last slash.
  EXPECT_EQ(directoryOf(" C:/tools/prog.exe "), "C:/tools/");
  EXPECT_EQ(directoryOf("ondrel"), "");
  std::string self = getExecFilePath();
  // Stops the test here when the path is empty, since front() and substr(1, 2) below need
  // characters to work on.
  ASSERT_FALSE(self.empty());
#ifdef _WIN32
  EXPECT_EQ(self.substr(1, 2), ":/") << self;  // a drive, and forward slashes throughout
  EXPECT_EQ(self.find('\\'), std::string::npos) << self;
#else
  EXPECT_EQ(self.front(), '/');
#endif
  EXPECT_TRUE(endsWith(getExecPath(), "/"));
}

TEST(Unicode, CategoriesOfTheLatin1Block) {
  EXPECT_EQ(generalCategory('a'), GeneralCategory::Ll);
  EXPECT_EQ(generalCategory('Z'), GeneralCategory::Lu);
  EXPECT_EQ(generalCategory('7'), GeneralCategory::Nd);
  EXPECT_EQ(generalCategory('_'), GeneralCategory::Pc);
  EXPECT_EQ(generalCategory(0xAA), GeneralCategory::Lo);
  EXPECT_EQ(generalCategory(0xB5), GeneralCategory::Ll);
  EXPECT_EQ(generalCategory(0xD7), GeneralCategory::Sm);
  EXPECT_EQ(generalCategory(0xDF), GeneralCategory::Ll);
  EXPECT_EQ(generalCategory(0xA0), GeneralCategory::Zs);
  EXPECT_EQ(generalCategory(0xFF), GeneralCategory::Ll);
}

TEST(Unicode, LowerCasesLatin1CodePointsInUtf8) {
  EXPECT_EQ(toLowerUtf8("HeLLo_09"), "hello_09");
  // U+00D7 lies between the capitals U+00C0 and U+00DE but is a sign, not a letter, so adding 32
  // to it would wrongly give the division sign U+00F7.
  EXPECT_EQ(toLowerUtf8("\xC3\x80\xC3\x9E\xC3\x97"), "\xC3\xA0\xC3\xBE\xC3\x97");  // À Þ × → à þ ×
  EXPECT_EQ(toLowerUtf8("\xCE\x91"), "\xCE\x91");  // Greek capital alpha is beyond 255
  EXPECT_EQ(toLowerUtf8("\xC3"), "\xC3");           // a cut sequence stays as it is
}

// Quoted text keeps a message on one line: escaped as a string literal writes it, and left
// as it is, backslashes too, when nothing in it needs an escape.
TEST(Text, EscapeControlsWritesLineBreaksAndControlBytesAsALiteralDoes) {
  struct Case {
    std::string text, shown;
  };
  // The first two cases keep their single backslashes because nothing else needs an escape. In the
  // fourth, the line break forces escaping, so the backslash before 'n' is doubled and cannot be
  // mistaken for an escaped line feed.
  for (const Case& c : {Case{"plain 'text' \\ as is", "plain 'text' \\ as is"},
                        Case{"C:\\dir\\a.hx", "C:\\dir\\a.hx"},
                        Case{"a\nb", "a\\nb"},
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
  // 0xA0 is a no-break space in Latin-1, but it is not among the six characters that trim removes.
  EXPECT_EQ(trim("\xA0x\xA0"), "\xA0x\xA0");
}

}  // namespace zorvik
