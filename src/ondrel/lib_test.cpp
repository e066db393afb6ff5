#include "ondrel/lib.h"

#include <gtest/gtest.h>

#include "support/shape.h"
#include "ondrel/test_grammar.h"
#include "ondrel/test_streams.h"

namespace ondrel {

namespace {

// Runs `source` in memory and returns the error it raises.
template <class Exception>
Exception errorOf(const std::string& source) {
  try {
    Ondrel::preprocessString(source);
  } catch (const Exception& e) {
    return e;
  }
  ADD_FAILURE() << "no error for: " << source;
  throw std::logic_error("no error");
}

}  // namespace

TEST(Ondrel, CopiesTextWithoutConstructsByteForByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) {
    if (c != '#' && c != '/' && c != '\'' && c != '"') all += static_cast<char>(c);
  }
  all += "\r\n\t\r";
  EXPECT_EQ(Ondrel::preprocessString(all), all);
  EXPECT_EQ(Ondrel::preprocessString(""), "");
}

TEST(Ondrel, StreamRunWritesToTheOutputStream) {
  std::string text = "class A {}\n// note\n\"s\" ~/r/ x * y\n";
  for (int i = 0; i < 12; ++i) text += text;  // 200 kB: several buffer refills
  TextInputStream in(text, 1000);
  TextOutputStream out;
  Ondrel processor;
  connectStreams(processor, in, out);
  EXPECT_EQ(processor.preprocess(true), "");
  processor.flushOutput();
  EXPECT_EQ(out.text, text);

  // Unbuffered, every character and run goes to the stream as it is made, across the
  // reader's refills and through a blanked branch.
  useTestGrammar();
  const std::string small = "a /* b */ \"c\"\n#if X\nd e\n#end\nf\n";
  TextInputStream in2(small, 5);
  TextOutputStream direct;
  Ondrel again;
  again.setInputStream(&in2);
  again.setOutputStream(&direct);
  again.buffer.load(again.input, Ondrel::kLookAhead, Ondrel::kLookBehind);
  EXPECT_EQ(again.preprocess(true), "");
  EXPECT_EQ(direct.text, "a /* b */ \"c\"\n     \n   \n    \nf\n");
}

TEST(OutputShape, FirstMisplacedByte) {
  const size_t none = std::string_view::npos;
  EXPECT_EQ(firstMisplacedByte("a b\n", "  b\n"), none);
  EXPECT_EQ(firstMisplacedByte("a b\n", "a x\n"), 2u);   // neither kept nor blanked
  EXPECT_EQ(firstMisplacedByte("a\tb", "a  b"), 1u);     // whitespace must stay
  EXPECT_EQ(firstMisplacedByte("abc", "ab"), 2u);         // shorter output
}

// On the first line columns are 0-based; on every later one they count from the newline
// before it, so its first character has column 1, and a newline is on the line it ends.
TEST(PreprocessException, ColumnCountsFromTheLastNewline) {
  struct Case {
    const char* text;
    int64_t line, col;
    uint64_t charIndex;
  };
  const Case cases[] = {
      {"/*hello", 0, 7, 7},      // one past the last character
      {"ab#", 0, 3, 3},
      {"a\nbc\n\"x", 2, 3, 7},
      {"\n#", 1, 2, 2},         // a newline first in the input
      {"ab\ncd\n#\n", 3, 2, 7},  // the word "#\n" ends at a newline: its line, the one before's start
      {"#\n", 1, 1, 1},
      {"\n\n#\n", 3, 2, 3},
  };
  for (const Case& c : cases) {
    try {
      Ondrel::preprocessString(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const PreprocessException& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
      EXPECT_EQ(e.col, c.col) << c.text;
      EXPECT_EQ(e.charIndex, c.charIndex) << c.text;
      std::string where = std::to_string(c.line + 1) + ": character " + std::to_string(c.col + 1);
      EXPECT_EQ(std::string(e.what()).substr(0, where.size()), where) << c.text;
    }
  }
  auto afterNewline = errorOf<UnexpectedEOFException>("//x\r\n/*");
  EXPECT_STREQ(afterNewline.what(), "2: character 4 : Unexpected EOF inside 'Block Comment'");
}

}  // namespace ondrel
