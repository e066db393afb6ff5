// The run loop's fast path (note [plain runs]) against byte-at-a-time processing: on every
// input, in both reader forms and at every read size, the same output and the same error.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ondrel/condition/test_grammar.h"
#include "ondrel/lib.h"
#include "ondrel/test_processor.h"
#include "support/shape.h"

namespace ondrel {

namespace {

using Defines = std::vector<std::string>;

// The output, then the error message when there was one.
struct Outcome {
  std::string output;
  std::string error;
  bool operator==(const Outcome& o) const { return output == o.output && error == o.error; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << ::testing::PrintToString(o.output) << " / " << o.error;
}

Outcome runText(const std::string& text, const Defines& defines, bool plainRuns,
                BlockLevel level = activeBlockLevel()) {
  Ondrel processor;
  processor.buffer.load(text);
  processor.defines = defines;
  processor.plainRuns = plainRuns;
  processor.blockLevel = level;
  Outcome o;
  try {
    o.output = processor.preprocess(false);
  } catch (const PreprocessException& e) {
    o.output = processor.outputText;
    o.error = e.what();
  }
  return o;
}

// Through the streams, reading at most `chunk` bytes at a time; the output is what reached
// the stream, also after an error.
Outcome runStream(const std::string& text, const Defines& defines, bool plainRuns, size_t chunk) {
  TextInputStream in(text, chunk);
  TextOutputStream out;
  Ondrel processor;
  connectStreams(processor, in, out);
  processor.defines = defines;
  processor.plainRuns = plainRuns;
  Outcome o;
  try {
    processor.preprocess(true);
  } catch (const PreprocessException& e) {
    o.error = e.what();
  }
  processor.flushOutput();
  o.output = out.text;
  return o;
}

// Checks every form against byte-at-a-time processing of the text in memory: the text
// form at every block level, the stream forms at the one in use. The text form's output
// after an error is what the run had put so far and is not compared.
void expectSameEverywhere(const std::string& text, const Defines& defines) {
  static const std::vector<BlockLevel> levels = availableBlockLevels();
  Outcome slow = runStream(text, defines, false, 1 << 20);
  for (BlockLevel level : levels) {
    Outcome fastText = runText(text, defines, true, level);
    ASSERT_EQ(fastText.error, slow.error)
        << ::testing::PrintToString(text) << " level " << static_cast<int>(level);
    if (slow.error.empty()) {
      ASSERT_EQ(fastText.output, slow.output)
          << ::testing::PrintToString(text) << " level " << static_cast<int>(level);
    }
  }
  if (slow.error.empty()) {
    ASSERT_EQ(firstMisplacedByte(text, slow.output), std::string_view::npos)
        << ::testing::PrintToString(text);
  }
  for (size_t chunk : {size_t{1} << 20, size_t{7}}) {
    ASSERT_EQ(runStream(text, defines, true, chunk), slow)
        << ::testing::PrintToString(text) << " chunk " << chunk;
  }
}

// Texts that put the scanner into each lexical state, and close it again.
struct Context {
  const char* open;
  const char* close;
};
void PrintTo(const Context& c, std::ostream* out) { *out << c.open; }
const Context kContexts[] = {
    {"", ""},
    {"// ", "\n"},
    {"/* ", " */"},
    {"'", "'"},
    {"\"", "\""},
    {"x = ~/", "/;"},
    {"#if (A || ", ") x #end"},
    {"#if (A == \"", "\") x #end"},
    {"#if (A /* ", " */) x #end"},
    {"x = '${ ", " }';"},
};

// Unselected and selected, at two depths.
const char* const kWraps[][2] = {
    {"", ""}, {"#if A\n", "\n#end"}, {"#if B\n", "\n#end"}, {"#if A #if !A\n", "\n#end #end"}};

const char kSpecials[] = {'/', '*', '\'', '"', '\\', '\n', '\r',   '~',
                          '#', ' ', 'e',  '$', '{',  '}',  '\x0c', '\xc3'};

}  // namespace

class RunLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useTestGrammar(); }
};

// A special byte, or a pair of them, at every offset around the vector widths and the
// reader's refills, in every state (one test per state), selected and unselected.
class RunLoopInState : public ::testing::TestWithParam<Context> {
 protected:
  static void SetUpTestSuite() { useTestGrammar(); }
};

TEST_P(RunLoopInState, FastPathMatchesByteAtATimeAroundEveryBoundary) {
  const Context& context = GetParam();
  for (const auto& wrap : kWraps) {
    for (char special : kSpecials) {
      for (char second : {'\0', '/', '*', '\\', '\n'}) {
        for (size_t at = 0; at < 72; ++at) {
          std::string body(at, 'a');
          if (at > 3) body[at / 2] = '\n';
          body += special;
          if (second != '\0') body += second;
          body += std::string(75 - at, 'b');
          std::string text = std::string(wrap[0]) + context.open + body + context.close + wrap[1];
          expectSameEverywhere(text, {"A"});
        }
      }
    }
  }
}

std::string contextName(const ::testing::TestParamInfo<Context>& info) {
  const char* names[] = {"Source",           "LineComment",       "BlockComment", "SingleQuote",
                         "DoubleQuote",      "RegularExpression", "Condition",    "ConditionString",
                         "ConditionComment", "StringCode"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(States, RunLoopInState, ::testing::ValuesIn(kContexts), contextName);

// Random texts of special bytes and short plain runs: a model of nothing, only agreement.
TEST_F(RunLoop, FastPathMatchesByteAtATimeOnRandomTexts) {
  std::mt19937 random(20261224);
  const char* pieces[] = {"/",        "*",        "//",         "/*",      "*/",
                          "'",        "\"",       "\\",         "~/",      "\n",
                          "\r",       "#if A ",   "#if B ",     "#else ",  "#end ",
                          "#if (A)",  "#if !B\n", "#elseif A ", "abc",     "  ",
                          "\t",       "x",        "\xff",       "#error ", "#if (A == ')' ",
                          "/* ( */)", "\"(\")",   "(",          ")",       "'${",
                          "${",       "$",        "$$",         "{",       "}",
                          "\r\n",     "\xc3\xa9", "\x0c",       "#!"};
  for (int round = 0; round < 8000; ++round) {
    std::string text;
    size_t count = std::uniform_int_distribution<size_t>(1, 60)(random);
    for (size_t i = 0; i < count; ++i) {
      text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    }
    expectSameEverywhere(text, {"A"});
  }
}

// Texts of a few hundred kilobytes, long runs of every kind among short ones, with blocks
// opened and closed: runs across the 64-byte blocks and the reader's stretches agree with
// byte-at-a-time processing.
TEST_F(RunLoop, LongTextsAcrossBlocksAndStretches) {
  std::mt19937 random(20261226);
  const std::string filler(700, 'x');
  const std::string pieces[] = {"a = b;\n",
                                "  ",
                                "\t",
                                "/* " + filler + " */",
                                "// " + filler.substr(0, 90) + "\n",
                                "\"" + filler.substr(0, 200) + "\\\"\"",
                                "'" + filler.substr(0, 70) + "$$'",
                                "~/a" + filler.substr(0, 50) + "/",
                                "/* * / ** */",
                                "//\n",
                                "x / y",
                                filler,
                                "'${ f('a') }'",
                                "\r\n",
                                "\xc3\xa9",
                                "#if (A /* ) */ || B)\n",
                                "#error \"" + filler.substr(0, 60) + "\"\n"};
  for (int round = 0; round < 3; ++round) {
    std::string text;
    std::vector<bool> open;  // the open blocks: selected or not
    while (text.size() < 200000) {
      size_t pick = std::uniform_int_distribution<size_t>(0, std::size(pieces) + 2)(random);
      bool selected = std::find(open.begin(), open.end(), false) == open.end();
      if (pick == std::size(pieces) && open.size() < 3) {
        bool b = open.size() % 2 == 0;
        text += b ? "#if B\n" : "#if A\n";
        open.push_back(!b);
      } else if (pick > std::size(pieces) && !open.empty()) {
        text += "#end\n";
        open.pop_back();
      } else if (pick < std::size(pieces)) {
        if (pieces[pick].compare(0, 6, "#error") == 0 && selected) continue;
        if (pieces[pick].compare(0, 3, "#if") == 0) open.push_back(true);
        text += pieces[pick];
      }
    }
    for (; !open.empty(); open.pop_back()) text += "\n#end";
    expectSameEverywhere(text, {"A"});
    ASSERT_EQ(runText(text, {"A"}, true).error, "");
  }
}

// Short lines of source text, line comments (empty ones too), divisions and what a slash
// may open, repeated past the end of the first stretch at every shift, so that each byte of
// each pattern falls on the stretch's last byte and on the next one's first.
TEST_F(RunLoop, ShortLinesAndCommentsAcrossTheStretchEnd) {
  const std::string patterns[] = {"//\n",
                                  "x;\n//\n{\n//\r\n//x\n",
                                  "a/b/c\n//\n~/r/\n/*c*/\n'q'\"d\"\n",
                                  "////\n/ /\n//\n/*/ */\n",
                                  "//\n#if A\n//\n#end\n",
                                  "//\n/#if B\nx\n#end\n//x\n/*#if B*/\n"};
  for (const std::string& pattern : patterns) {
    std::string cycle;
    while (cycle.size() < kStreamBufferSize + 64) cycle += pattern;  // a stretch is a read block
    for (const auto& wrap : kWraps) {
      for (size_t shift = 0; shift < pattern.size(); ++shift) {
        std::string text = std::string(wrap[0]) + std::string(shift, 'x') + cycle + wrap[1];
        expectSameEverywhere(text, {"A"});
      }
    }
  }
}

// Every byte value in every lexical state, selected and unselected: the output keeps its
// shape, and the fast path agrees with byte-at-a-time processing.
TEST_F(RunLoop, EveryByteValueInEveryState) {
  for (const auto& wrap : kWraps) {
    for (const Context& context : kContexts) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = std::string(wrap[0]) + context.open + "ab" + static_cast<char>(byte) +
                           "cd" + context.close + wrap[1];
        expectSameEverywhere(text, {"A"});
      }
    }
  }
}

// Runs longer than a read: the line count and the column after them are exact.
TEST_F(RunLoop, PositionsAfterRunsLongerThanARead) {
  for (const Context& context : kContexts) {
    std::string body;
    for (int i = 0; i < 5000; ++i) body += "abc def\n";
    std::string text = std::string(context.open) + body + context.close + "\n  #x";
    expectSameEverywhere(text, {});
    if (context.close[0] == ')') continue;  // the words make the condition invalid
    Outcome o = runText(text, {}, true);
    int line = 5002 + (std::string(context.close) == "\n" ? 1 : 0);
    EXPECT_EQ(o.error, std::to_string(line) + ": character 4 : Invalid preprocessor directive '#x'")
        << context.open;
  }
}

// Directives read where they stand in the window (note [directives in place]) against byte
// at a time: each directive and condition form, what it may not take (errors, #error, #line,
// strings with code, comments), at every offset around the reader's refills, so that some
// cross the end of a stretch.
TEST_F(RunLoop, DirectivesReadInPlaceMatchByteAtATime) {
  const char* const texts[] = {
      "#if A x #end",
      "#if !A x #else y #end",
      "#if (A && !B) x #elseif B y #else z #end",
      // An #elseif after a taken branch, one evaluated, one inside an unselected block.
      "#if A x #elseif (v >= 4) y #end",
      "#if B x #elseif (v >= 4) y #end",
      "#if B #if A x #elseif A y #end #end",
      "#if (A)\n#elseif (A)\n#end",
      // Strings, escapes and what may open code or a comment.
      "#if (s == \"js\") x #end",
      "#if (s == 'js') x #end",
      "#if (s == 'j$s') x #end",
      "#if (s == '${s}') x #end",
      "#if (s == \"j\\\"s\") x #end",
      "#if (\"(\" == s) x #end",
      "#if (A /* ) */) x #end",
      "#if (A // )\n) x #end",
      "#if /* c */ A x #end",
      "#if 'x' x #end",
      "#if (A / 2) x #end",
      "#if ((A) || (B && (C))) x #end",
      "#if (A)(B) x #end",
      "#if ((A && B) || (s == \"(\") || ((C)) || s == ')') x #end",
      "#if (((((((((((((((((A))))))))))))))))) && B) x #end #end",
      // Prefix operators and bare tokens with each ending.
      "#if ++A x #end",
      "#if --A x #end",
      "#if +A x #end",
      "#if -A x #end",
      "#if !~A x #end",
      "#if 1.5e3 x #end",
      "#if 0x1F x #end",
      "#if 010 x #end",
      "#if 1.b x #end",
      "#if 1...2 #end",
      "#if .5 x #end",
      "#if A.b.c x #end",
      "#if A.1 x #end",
      "#if A#end",
      "#if A#else x#end",
      "#if A\xc3\xa9 x #end",
      "#if \xc3\xa9 x #end",
      "#if\tA\r\nx\r\n#end",
      // Errors, and what ends the input too early.
      "#if (A",
      "#if A",
      "#if",
      "#if ",
      "#end",
      "#else",
      "#elseif A",
      "#if A #else #else #end",
      "#if A #else x #elseif B #end",
      "#ifA #end",
      "# if A #end",
      "#if (v > 'x') x #end",
      "#if (1 +) x #end",
      "#if (A) x #end #end",
      "#if B #if (v > 'x') #end #end",
      // Directives the handlers read.
      "#line 5\n#x",
      "#if B #line 5 #end",
      "#error \"m\"",
      "#if B #error #end",
      "#!x\n#if A x #end",
      "x = '${ #if A 1 #else 2 #end }';",
      // The value remembered for a text, and errors after it in texts like it.
      "#if (v >= 4) a #end #if (v >= 4) b #end #if B #if (v >= 4) c #end #end",
      "#if (v >= 4) a #end #if (v >= 'a') b #end",
      "#if (s > 1) #end",
      "#if B #if (s > 1) #end #end #if (s > 1) #end",
  };
  const Defines defines = {"A", "v=4.205", "s=js"};
  for (const char* text : texts) {
    for (size_t at = 0; at < 24; ++at) {
      expectSameEverywhere(std::string(at, ' ') + text + " " + text, defines);
    }
  }
}

// Conditions known by their line (note [condition lines] in lib_directives.cpp): each line
// read twice, after an #if and an #elseif and with more than a key's bytes held after it,
// so that later ones are taken from what the first left. Among them lines whose condition
// does not end on them, that hold more than the condition or more bytes than a key, and
// each line break.
TEST_F(RunLoop, ConditionLinesMatchByteAtATime) {
  const std::string pad(80, 'x');
  const std::string lines[] = {" A",
                               " (A && !B)",
                               " (v >= 4) x;",
                               " A // c",
                               " (s == \"js\")",
                               " (s == 'j$s')",
                               " !",
                               " (A ||",
                               " A.b",
                               " 1.e",
                               " 1.e+",
                               " (A) /* ) */",
                               "\tA\t",
                               " 0x1F",
                               " A#end",
                               " (v > 'x')",
                               " (A",
                               " ",
                               std::string(" ") + std::string(54, 'A'),
                               std::string(" ") + std::string(55, 'A')};
  const Defines defines = {"A", "v=4.205", "s=js"};
  for (const std::string& line : lines) {
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
      const std::string tail = lineBreak + std::string(" B)\n") + pad + "\n#end\n";
      const std::string block = "#if" + line + tail + "#if B\n#elseif" + line + tail;
      for (size_t at = 0; at < 3; ++at) {
        expectSameEverywhere(std::string(at, ' ') + block + block + block, defines);
      }
    }
  }
}

// Directives read in place in selected text leave a range of bytes each to be blanked;
// more of them than the loop notes before it blanks them.
TEST_F(RunLoop, ManyDirectivesInOneStretch) {
  std::string text;
  const char* const pieces[] = {"#if A x #end ", "#if (A) y #else z #end\n", "#if B #end w "};
  for (int i = 0; i < 300; ++i) text += pieces[i % 3];
  expectSameEverywhere(text, {"A"});
}

// What a line was found to be holds for the defines it was found with.
TEST_F(RunLoop, ConditionLinesAreForgottenWhenTheDefinesChange) {
  // Not at the text's first byte, where the in-place reader declines: the line's remembered
  // end of condition is what is looked up.
  const std::string text = "x;\n#if (A && !B)\nyes\n#else\nno\n#end\n" + std::string(80, ' ');
  Ondrel processor;
  processor.defines = {"A"};
  processor.indexDefines();
  processor.buffer.load(text);
  EXPECT_NE(processor.preprocess(false).find("yes"), std::string::npos);
  processor.defines = {"A", "B"};
  processor.indexDefines();
  processor.buffer.load(text);
  EXPECT_EQ(processor.preprocess(false), Ondrel::preprocessString(text, {"A", "B"}));
}

}  // namespace ondrel
