#include "ondrel/lib.h"

#include <gtest/gtest.h>

#include "ondrel/shape.h"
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

  // Unbuffered, every character goes to the stream on its own.
  TextInputStream empty("");
  Ondrel again;
  again.setInputStream(&empty);
  again.setOutputStream(&out);
  again.buffer.load(again.input, 16, 1);
  EXPECT_EQ(again.preprocess(true), "");
}

TEST(OutputShape, FirstMisplacedByte) {
  const size_t none = std::string_view::npos;
  EXPECT_EQ(firstMisplacedByte("a b\n", "  b\n"), none);
  EXPECT_EQ(firstMisplacedByte("a b\n", "a x\n"), 2u);   // neither kept nor blanked
  EXPECT_EQ(firstMisplacedByte("a\tb", "a  b"), 1u);     // whitespace must stay
  EXPECT_EQ(firstMisplacedByte("abc", "ab"), 2u);         // shorter output
}

TEST(PreprocessException, ColumnCountsFromTheLastNewline) {
  // The marks after the first are the newlines themselves: on the first line columns are
  // 0-based, on every later one the first character after the newline has column 1.
  LineStarts marks{0, 3, 7};
  EXPECT_EQ(PreprocessException::columnOf(marks, 0), 0);
  EXPECT_EQ(PreprocessException::columnOf(marks, 2), 2);
  EXPECT_EQ(PreprocessException::columnOf(marks, 3), 3);  // the newline itself
  EXPECT_EQ(PreprocessException::columnOf(marks, 4), 1);
  EXPECT_EQ(PreprocessException::columnOf(marks, 9), 2);
}

TEST(PreprocessException, EndOfInputIsOnePastTheLastCharacter) {
  auto e = errorOf<UnexpectedEOFException>("/*hello");
  EXPECT_STREQ(e.what(), "1: character 8 : Unexpected EOF inside 'Block Comment'");
  EXPECT_EQ(e.line, 0);
  EXPECT_EQ(e.col, 7);
  EXPECT_EQ(e.charIndex, 7u);
  EXPECT_EQ(*e.lineStarts, LineStarts{0});

  auto later = errorOf<UnexpectedEOFException>("a\nbc\n\"x");
  EXPECT_STREQ(later.what(), "3: character 4 : Unexpected EOF inside 'Double Quote'");
  EXPECT_EQ(*later.lineStarts, (LineStarts{0, 1, 4}));

  auto afterNewline = errorOf<UnexpectedEOFException>("//x\r\n/*");
  EXPECT_STREQ(afterNewline.what(), "2: character 4 : Unexpected EOF inside 'Block Comment'");
}

}  // namespace ondrel
