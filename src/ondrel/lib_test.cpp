#include "ondrel/lib.h"

#include <gtest/gtest.h>

#include "ondrel/condition/test_grammar.h"
#include "ondrel/test_processor.h"
#include "support/scratch_folder.h"
#include "support/shape.h"
#include "zorvik/error.h"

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

// The calling order over named files: the output is created (an existing one truncated),
// written, and closed with the input after the run.
TEST(Ondrel, RunOverNamedFiles) {
  useTestGrammar();
  testing::ScratchFolder scratch;
  testing::writeFile(scratch / "in.hx", "a\n#if X\nb\n#else\nc\n#end\n");
  testing::writeFile(scratch / "out.hx", std::string(100, 'o'));
  Ondrel processor;
  processor.setInput(scratch / "in.hx");
  processor.setOutput(scratch / "out.hx");
  EXPECT_TRUE(processor.closeInput);
  EXPECT_TRUE(processor.closeOutput);
  processor.prepareStreams();
  processor.defines = {"X"};
  EXPECT_EQ(processor.preprocess(true), "");
  processor.flushOutput();
  processor.closeStreams();
  EXPECT_EQ(testing::readFile(scratch / "out.hx"), "a\n     \nb\n     \n \n    \n");
  EXPECT_THROW(processor.setOutput(scratch / "missing/out.hx"), zorvik::IoError);
}

TEST(OutputShape, FirstMisplacedByte) {
  const size_t none = std::string_view::npos;
  EXPECT_EQ(firstMisplacedByte("a b\n", "  b\n"), none);
  EXPECT_EQ(firstMisplacedByte("a b\n", "a x\n"), 2u);  // neither kept nor blanked
  EXPECT_EQ(firstMisplacedByte("a\tb", "a  b"), 1u);    // whitespace must stay
  EXPECT_EQ(firstMisplacedByte("abc", "ab"), 2u);       // shorter output
}

// Lines end at a line feed, a carriage return or the two together; a column counts the
// characters before it on its line, from 0 (the message adds 1), a UTF-8 sequence once and
// a byte that begins none once. Where haxe reports the same error, it names the same place.
TEST(PreprocessException, PositionsAsHaxeCountsThem) {
  struct Case {
    const char* text;
    int64_t line, col;
    uint64_t charIndex;
  };
  const Case cases[] = {
      {"/*hello", 0, 7, 7},  // one past the last character
      {"ab#", 0, 3, 3},
      {"a\nbc\n\"x", 2, 2, 7},
      {"\n#", 1, 1, 2},
      {"ab\ncd\n#\n", 2, 1, 7},  // the word "#\n" ends at a line feed, on the line it ends
      {"#\n", 0, 1, 1},
      {"a\rbc\r#x", 2, 1, 6},
      {"a\r\nbc\r\n  #x", 2, 3, 10},
      {"a\n\r\n\r#x", 3, 1, 6},
      {"//x\r\n/*", 1, 2, 7},
      {"/*x\r", 1, 0, 4},               // one past a final carriage return: the next line
      {"\x0c\x0b#x", 0, 3, 3},          // form feed and vertical tab end no line
      {"\xEF\xBB\xBF  #x", 0, 4, 6},    // the byte order mark is one character, as for haxe
      {"/*\xff\xe2\x82*/#x", 0, 8, 8},  // each byte of a broken sequence counts once
  };
  for (const Case& c : cases) {
    try {
      Ondrel::preprocessString(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const PreprocessException& e) {
      EXPECT_EQ(e.line, c.line) << ::testing::PrintToString(c.text);
      EXPECT_EQ(e.col, c.col) << ::testing::PrintToString(c.text);
      EXPECT_EQ(e.charIndex, c.charIndex) << ::testing::PrintToString(c.text);
      std::string where = std::to_string(c.line + 1) + ": character " + std::to_string(c.col + 1);
      EXPECT_EQ(std::string(e.what()).substr(0, where.size()), where) << c.text;
    }
  }
}

// haxe 4.2.5's own reports of the same #error: "characters 11-17" on line 2 names the same
// place on every line, counting "é→😀" as three characters; ondrel names the last letter.
TEST(PreprocessException, ColumnsOfAnErrorAsHaxeReportsThem) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"x\n/* \xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80 */ #error", "2: character 16 "},
      {"/* \xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80 */ #error", "1: character 16 "},
      {"x\r\n\r\r  #error", "4: character 8 "},  // haxe: characters 3-9
      {"    #error", "1: character 10 "},
      {"\n    #error", "2: character 10 "},
  };
  for (const Case& c : cases) {
    std::string message = errorOf<ErrorDirectiveException>(c.text).what();
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
  }
}

// Positions stay exact where a line, or a character, runs across the reader's refills.
TEST(PreprocessException, PositionsAcrossReads) {
  std::string line;
  for (int i = 0; i < 30000; ++i) line += "\xC3\xA9\xE2\x86\x92x";  // three characters, six bytes
  const std::string text = "a\r" + line + "\r\n" + line + "#x";
  for (size_t chunk : {size_t{1} << 20, size_t{7}, size_t{1}}) {
    TextInputStream in(text, chunk);
    TextOutputStream out;
    Ondrel processor;
    connectStreams(processor, in, out);
    try {
      processor.preprocess(true);
      ADD_FAILURE() << "no error";
    } catch (const InvalidDirectiveException& e) {
      EXPECT_STREQ(e.what(), "3: character 90002 : Invalid preprocessor directive '#x'");
    }
  }
  EXPECT_STREQ(errorOf<InvalidDirectiveException>(text).what(),
               "3: character 90002 : Invalid preprocessor directive '#x'");
}

// The run loop writes its input a 64 KB block at a time however the input arrives.
TEST(Ondrel, RunOverShortReadsWritesWholeBlocks) {
  std::string text = "class A {}\n// note\n\"s\" ~/r/ x * y\n";
  while (text.size() < 300000) text += text;
  text += "tail";
  for (size_t chunk : {size_t{1000}, size_t{65536}, size_t{1} << 20}) {
    TextInputStream in(text, chunk);
    TextOutputStream out;
    Ondrel processor;
    connectStreams(processor, in, out);
    processor.preprocess(true);
    processor.flushOutput();
    EXPECT_EQ(out.text, text) << chunk;
    EXPECT_TRUE(out.wholeBlocks(kStreamBufferSize)) << chunk;
    EXPECT_EQ(out.writes.size(), text.size() / kStreamBufferSize + 1) << chunk;
  }
}

}  // namespace ondrel
