/*
 * Runs short source texts through the preprocessor and compares the whole output, or the text of
 * the error it raises. Two fixture helpers carry nearly all of this: one returns the output, the
 * other turns an exception into its message, so that tables of cases can compare plain strings.
 * Directives and unselected text come out as spaces while whitespace stays, so output is as long
 * as input and an expected string also checks positions. Two tests drive a processor by hand, to
 * see its open blocks or to use streams. The grammar for conditions is set up once, before the
 * first test.
 */
#include <gtest/gtest.h>

#include "ondrel/condition/condition.h"
#include "ondrel/condition/test_grammar.h"
#include "ondrel/lib.h"
#include "ondrel/scan/charclass.h"
#include "ondrel/test_processor.h"

namespace ondrel {

namespace {

using Defines = std::vector<std::string>;

class Directives : public ::testing::Test {
 protected:
  // googletest calls this once before the suite's first test. The grammar is therefore shared by
  // all the tests here, and a test that changed it would affect those that run after it.
  static void SetUpTestSuite() { useTestGrammar(); }

  // Each entry of `defines` is either a bare name, as "AB", or a name with a value, as "a=)",
  // which a condition can then compare with a string.
  static std::string run(const std::string& text, const Defines& defines = {}) {
    return Ondrel::preprocessString(text, defines);
  }

  // The message of the PreprocessException that `text` raises.
  static std::string errorOf(const std::string& text, const Defines& defines = {}) {
    // Other exception types are not caught here: they leave the test body and googletest reports
    // them as a failure, so a table case cannot pass on the wrong kind of error.
    try {
      run(text, defines);
    } catch (const PreprocessException& e) {
      return e.what();
    }
    // Text that no expected message equals or begins with, so a case that should fail but runs
    // through shows up as a plain mismatch.
    return "(no error)";
  }
};

// Spaces standing for blanked text. The count is in bytes and covers the directive together with
// the spaces beside it.
std::string blanks(size_t n) { return std::string(n, ' '); }

}  // namespace

// Compares whole outputs, so a directive that lost or gained a byte fails even when the right text
// was selected. In "#if AB hi #end" the directive and the space after it make 7 blanks, "hi"
// stays, and the space before "#end" makes 5 with it: 14 bytes in, 14 out.
TEST_F(Directives, SelectedTextKeepsItsPlace) {
  struct Case {
    const char* text;
    Defines defines;
    std::string output;
  };
  // The two nested cases around "#error" differ in which block is unselected, yet both must come
  // out without an exception: with B defined and A not, the inner condition holds but the outer
  // block still silences it. The "target.sys" pair shows that a dotted name is looked up as a
  // whole, since defining "target" alone does not select the text.
  const Case cases[] = {
      {"#if AB hi #end", {"AB"}, blanks(7) + "hi" + blanks(5)},
      {"#if AB hi #end", {}, blanks(14)},
      {"#if (AB) hi #end", {"AB"}, blanks(9) + "hi" + blanks(5)},
      {"#if (AB) hi #end", {}, blanks(16)},
      {"#if AB #else hi #end", {}, blanks(13) + "hi" + blanks(5)},
      {"#if AB #else hi #end", {"AB"}, blanks(20)},
      {"#if !AB hi #end", {}, blanks(8) + "hi" + blanks(5)},
      {"#if !AB hi #end", {"AB"}, blanks(15)},
      {"a#if(A)b#end", {"A"}, "a" + blanks(6) + "b" + blanks(4)},
      {"#if\nA\nx\n#end", {"A"}, "   \n \nx\n    "},  // the condition runs across lines
      // The character that ends a bare condition is source text.
      {"#if A;\nx\n#end", {"A"}, "     ;\nx\n    "},
      {"#if A;\nx\n#end", {}, "      \n \n    "},
      {"#if A//c #end\nx\n#end", {"A"}, "     //c #end\nx\n    "},
      {"#if A/* #end */x#end", {"A"}, "     /* #end */x    "},
      {"#if A#end x", {}, blanks(9) + " x"},
      {"#if A#else x#end", {}, blanks(11) + "x" + blanks(4)},
      {"#if A)x #end", {"A"}, "     )x     "},
      {"#if A\n#error\n#end", {}, "     \n      \n    "},
      {"#if A\n#if B\n#error\n#end\n#end", {"B"}, "     \n     \n      \n    \n    "},
      {"#if target.sys x #end", {"target.sys"}, blanks(15) + "x" + blanks(5)},
      {"#if target.sys x #end", {"target"}, blanks(21)},
      {"#if !!AB x #end", {"AB"}, blanks(9) + "x" + blanks(5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.text, c.defines), c.output) << c.text;
  }
}

// Unselected text comes out blank whatever its lexical state, whitespace excepted; the
// states are still followed, so a '#' inside an unselected literal or comment is no
// directive.
TEST_F(Directives, UnselectedTextIsBlankInEveryState) {
  // Each body mixes literals, comments, divisions or regular expressions that are easily confused,
  // and several hide a "#end". Were one of those taken for a directive, the block would close
  // early, leaving the rest of the body visible and the real "#end" without a match.
  const char* bodies[] = {
      "\ta / b \"s\" c;\r\n",
      "'#end' // #end\n",
      "/** doc #end */ var x = 4 / 2;\n",
      "var r = ~/a#end\\/b/g; s = \"\\\"#end\";\n",
      "x = a /* c */* 2; // c\r y = 8 /**//2;\n",
      "/*/ #end */ '\\'' \"\t\"\n",
  };
  for (const char* body : bodies) {
    std::string blanked;
    for (const char* p = body; *p != '\0'; ++p) blanked += isWhitespace(*p) ? *p : ' ';
    // Three ways to be unselected when just A is defined: a condition that fails, the #else of one
    // that holds, and a block whose own condition holds inside one that fails.
    const char* wraps[][2] = {
        {"#if X\n", "#end"}, {"#if A\n#else\n", "#end"}, {"#if X #if A\n", "#end #end"}};
    for (const auto& wrap : wraps) {
      std::string before = wrap[0], after = wrap[1];
      std::string text = before + body + after;
      std::string expected = before + blanked + after;
      // Blanks the wrapping directives as well, keeping their line ends. The body is already
      // blanked, so passing over it again changes nothing.
      for (char& c : expected) c = isWhitespace(c) ? c : ' ';
      EXPECT_EQ(run(text, {"A"}), expected) << text;
    }
  }
}

TEST_F(Directives, NestedBlocksCombine) {
  const char* lines[][2] = {
      {"", "#if AB"},  {"\t", "AB"},           {"\t", "#if XY"}, {"\t\t", "AB && XY"},
      {"\t", "#else"}, {"\t\t", "AB && !XY"},  {"\t", "#end"},   {"\t", "AB"},
      {"", "#else"},   {"\t", "!AB"},          {"\t", "#if XY"}, {"\t\t", "!AB && XY"},
      {"\t", "#else"}, {"\t\t", "!AB && !XY"}, {"\t", "#end"},   {"\t", "!AB"},
      {"", "#end"},
  };
  struct Case {
    Defines defines;
    std::vector<int> kept;  // 1-based lines whose text stays
  };
  const Case cases[] = {
      {{}, {10, 14, 16}},
      {{"AB"}, {2, 6, 8}},
      {{"XY"}, {10, 12, 16}},
      {{"AB", "XY"}, {2, 4, 8}},
  };
  std::string input;
  for (int i = 0; i < 17; ++i)
    input += std::string(lines[i][0]) + lines[i][1] + (i < 16 ? "\n" : "");
  for (const Case& c : cases) {
    std::string expected;
    for (int i = 0; i < 17; ++i) {
      bool kept = std::find(c.kept.begin(), c.kept.end(), i + 1) != c.kept.end();
      std::string text = lines[i][1];
      // The indent is added outside the choice because whitespace survives in unselected lines
      // too. The last of the 17 lines gets no line end, matching how `input` was built.
      expected += lines[i][0] + (kept ? text : blanks(text.size())) + (i < 16 ? "\n" : "");
    }
    EXPECT_EQ(run(input, c.defines), expected) << ::testing::PrintToString(c.defines);
  }
}

TEST_F(Directives, ElseifSelectsTheFirstBranchThatHolds) {
  const std::string text = "#if A a #elseif B b #elseif C c #else d #end";
  // Strips the spaces, so what is left names the chosen branch; a second branch kept by mistake
  // would add a letter, as "ab". The length is checked with EXPECT because ASSERT returns void and
  // cannot be used in a lambda that returns a string.
  auto kept = [&](const Defines& defines) {
    std::string out = run(text, defines), letters;
    for (char ch : out)
      if (ch != ' ') letters += ch;
    EXPECT_EQ(out.size(), text.size());
    return letters;
  };
  EXPECT_EQ(kept({}), "d");
  EXPECT_EQ(kept({"A"}), "a");
  EXPECT_EQ(kept({"B"}), "b");
  EXPECT_EQ(kept({"C"}), "c");
  // B and C hold as well, but a branch already taken closes the chain to those after it.
  EXPECT_EQ(kept({"A", "B", "C"}), "a");
  EXPECT_EQ(kept({"B", "C"}), "b");
  // Inside an unselected block nothing is kept, and the chain still needs one #end.
  EXPECT_EQ(run("#if X #if A a #elseif B b #end #end", {"B"}), blanks(35));
  // Characters count from 1 and the position is the last letter of the word: "#if A a " is 8 long,
  // "#elseif B b " brings it to 20, "#else c " to 28, and the 7 letters of "#elseif" end at 35.
  EXPECT_EQ(errorOf("#if A a #elseif B b #else c #elseif C #end"),
            "1: character 35 : '#elseif' without matching '#if', directly inside an '#else'");
  EXPECT_EQ(errorOf("#elseif A"), "1: character 7 : '#elseif' without matching '#if'");
}

TEST_F(Directives, ErrorsNameTheDirectiveAndItsPlace) {
  struct Case {
    const char* text;
    Defines defines;
    const char* message;
  };
  // A wrong or misplaced directive is reported at the last character read for it, so 10 digits and
  // "#error" give 16. An unexpected end of input lies one past the last character: "#if A" has 5,
  // hence 6. After a final line end that place is character 1 of the next line, as in the
  // "Unterminated" case.
  const Case cases[] = {
      {"1\n2\n3\n4\n5\n6234567890#error\n7\n8",
       {},
       "6: character 16 : Not implemented for current platform"},
      {"#if A\n#if B\n#error\n#end\n#end",
       {"A", "B"},
       "3: character 6 : Not implemented for current platform"},
      {"#els", {}, "1: character 4 : Invalid preprocessor directive '#els'"},
      {"#IF AB", {}, "1: character 3 : Invalid preprocessor directive '#IF'"},
      // haxe reads the whole word: letters, digits and '_'.
      {"#ifA", {}, "1: character 4 : Invalid preprocessor directive '#ifA'"},
      {"#if1 x", {}, "1: character 4 : Invalid preprocessor directive '#if1'"},
      {"#if A #end_", {"A"}, "1: character 11 : Invalid preprocessor directive '#end_'"},
      {"#if A #elseifB", {"A"}, "1: character 14 : Invalid preprocessor directive '#elseifB'"},
      {"# if AB", {}, "1: character 4 : Invalid preprocessor directive '# if'"},
      {"#iff A", {}, "1: character 4 : Invalid preprocessor directive '#iff'"},
      {"#\n", {}, "1: character 2 : Invalid preprocessor directive '#\\n'"},
      {"#", {}, "1: character 2 : Unexpected EOF inside 'Preprocessor Directive'"},
      {"#if A", {}, "1: character 6 : Unexpected EOF inside 'Conditional Expression'"},
      {"#if (hi", {}, "1: character 8 : Unexpected EOF inside 'Conditional Expression'"},
      {"#end", {}, "1: character 4 : '#end' without matching '#if'"},
      {"#else", {}, "1: character 5 : '#else' without matching '#if'"},
      {"#if A\n#else\n#else\n#end",
       {},
       "3: character 5 : '#else' without matching '#if', directly inside an '#else'"},
      {"#if A\n", {}, "2: character 1 : Unterminated '#if'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.text, c.defines), c.message) << c.text;
  }
}

// The processor shows its open blocks as the run left them, innermost last: here the run
// ends with two of them open, the inner one in its #else.
TEST_F(Directives, IfStackShowsTheOpenBlocks) {
  // Built by hand because the string helper keeps its processor to itself, and the blocks have to
  // be read after the exception.
  Ondrel processor;
  processor.buffer.load(std::string("#if A\n#if B\n#else\nx\n"));
  processor.defines = {"A"};
  EXPECT_THROW(processor.preprocess(false), UnterminatedIfException);
  const std::vector<Ondrel::IfState>& blocks = processor.ifStack();
  // ASSERT stops the test here, since the lines below index both entries and a shorter stack would
  // be read out of range.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_TRUE(blocks[0].selected && !blocks[0].inElse && blocks[0].branchTaken);
  // B is not defined, so the #else is what selected this block; taking it sets `branchTaken` just
  // as a condition that holds would.
  EXPECT_TRUE(blocks[1].selected && blocks[1].inElse && blocks[1].branchTaken);
  // True because both open blocks are selected; the throw does not unwind them.
  EXPECT_TRUE(processor.allActive());
}

// An #error in selected text reports the string after it as haxe 4.2.5 does (its answers
// are in the comments), at the position of the word's last letter; anything else after
// it, a comment included, leaves the fixed text.
TEST_F(Directives, ErrorReportsItsMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The expected text holds a backslash and an "n" where the string had a line end, which keeps
  // the message on one line. A string that never closes is reported at the end of input instead of
  // at the word: `#error "x` has 9 characters, hence 10. The last case shows that the string is
  // read even in unselected text, where leaving it open is still an error.
  const Case cases[] = {
      {"#error \"hi\\n\\x41\\u{1F600}\"", "1: character 6 : hi\\nA\xF0\x9F\x98\x80"},  // one line
      {"#error \"a\\\n\"", "1: character 6 : Invalid escape sequence \\\\n"},
      {"#error 'a${x}b'", "1: character 6 : a${x}b"},  // haxe: a${x}b
      {"#error\"x\"", "1: character 6 : x"},
      {"#error \"\"", "1: character 6 : "},
      {"x\n #error\r\n\t\"next line\"", "2: character 7 : next line"},
      {"#error 'a' + 'b'", "1: character 6 : a"},
      {"#error \"bad \\q\"", "1: character 6 : Invalid escape sequence \\q"},
      {"#error x", "1: character 6 : Not implemented for current platform"},
      {"#error /* c */ \"x\"", "1: character 6 : Not implemented for current platform"},
      {"#error", "1: character 6 : Not implemented for current platform"},
      {"#error \n", "1: character 6 : Not implemented for current platform"},
      {"#error \"x", "1: character 10 : Unexpected EOF inside 'Double Quote'"},
      {"#error 'x\\'", "1: character 12 : Unexpected EOF inside 'Single Quote'"},
      {"#if X #error \"x #end", "1: character 21 : Unexpected EOF inside 'Double Quote'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.text), c.message) << c.text;
  }
  // With the string closed, an unselected #error raises nothing and is blanked together with its
  // string.
  EXPECT_EQ(run("#if X #error \"x\" #end"), blanks(21));
}

// "#line N" numbers the line after it N in messages, as haxe does (haxe's line numbers in
// the comments), and stays in the output; in unselected text it does nothing.
TEST_F(Directives, LineRenumbersTheLinesOfMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"x\n#line 100\n#foo", "100: character 4 : Invalid preprocessor directive '#foo'"},
      {"x\n#line 100 #foo", "2: character 14 : Invalid preprocessor directive '#foo'"},  // 2
      {"x\n#line 100\n\n#foo", "101: character 4 : Invalid preprocessor directive '#foo'"},
      {"x\n#if X\n#line 100\n#end\n#foo", "5: character 4 : Invalid preprocessor directive '#foo'"},
      {"x\n#line 0x10\n#foo", "16: character 4 : Invalid preprocessor directive '#foo'"},
      {"x\n#line\n10\n#foo", "10: character 4 : Invalid preprocessor directive '#foo'"},
      {"x\n#line 5 y;\r\n#foo", "5: character 4 : Invalid preprocessor directive '#foo'"},
      {"#line 10\n#line 20\n#foo", "20: character 4 : Invalid preprocessor directive '#foo'"},
      {"#line 10\r#if A\n\"", "11: character 2 : Unexpected EOF inside 'Double Quote'"},
      {"x\n#line x\n", "2: character 8 : Expected a line number after '#line', found 'x'"},
      {"x\n#line -5\n", "2: character 7 : Expected a line number after '#line', found '-'"},
      {"#line 0X10\n", "1: character 11 : Expected a line number after '#line', found '0X10'"},
      {"#line 0xffffffffffffffffff\n",
       "1: character 27 : Expected a line number after '#line', found '0xffffffffffffffffff'"},
      {"#line", "1: character 6 : Unexpected EOF inside 'Preprocessor Directive'"},
      {"#line 7 x\ny #lines", "7: character 8 : Invalid preprocessor directive '#lines'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.text), c.message) << c.text;
  }
  EXPECT_EQ(run("#line 7 x\ny"), "#line 7 x\ny");
  EXPECT_EQ(run("#if X #line 7 x #end"), blanks(20));
  // The number may end at the end of input; no line has to follow it.
  EXPECT_EQ(run("#line 7"), "#line 7");
}

// Strings and comments in a condition are tokens of their own, as for haxe: a parenthesis
// inside them does not count, and a block comment is whitespace. Every byte of the
// directive still comes out blank but for whitespace, and 'x' marks the selected text.
TEST_F(Directives, StringsAndCommentsInsideAConditionAreReadAsHaxeReadsThem) {
  // Builds the expected output from the input itself. Since it keeps every 'x' of a selected case,
  // the condition in such a case must not contain that letter, or the expectation would be wrong.
  auto expected = [](const std::string& text, bool selected) {
    std::string out = text;
    for (char& c : out) {
      if (!isWhitespace(c) && !(selected && c == 'x')) c = ' ';
    }
    return out;
  };
  struct Case {
    const char* text;
    Defines defines;
    bool selected;
  };
  // Where a parenthesis, quote or comment mark sits inside a string or comment, taking it for real
  // would end the condition too early or too late. With a set to ")", `(a == ")")` must run to the
  // second parenthesis to compare equal; stopping at the quoted one would leave a broken
  // expression.
  const Case cases[] = {
      {"#if (a == \")\") x #end", {"a=)"}, true},
      {"#if (a == \")\") x #end", {"a=("}, false},
      {"#if (a == '(') x #end", {"a=("}, true},
      {"#if (a == \"\\\")\") x #end", {"a=\")"}, true},
      {"#if (a == '\\')') x #end", {"a=')"}, true},
      {"#if (a == \"'\" || b) x #end", {"b"}, true},
      {"#if (a == \"#end\") x #end", {"a=#end"}, true},
      {"#if (a == \"/*\" || b) x #end", {"b"}, true},
      {"#if (a /* ) */ || b) x #end", {"b"}, true},
      {"#if (a /* ( \" */ || b) x #end", {"b"}, true},
      {"#if (a /* ( \" */ || b) x #end", {}, false},
      {"#if (a /*/ ) */ || b) x #end", {"b"}, true},  // the star of "/*" does not close it
      {"#if (a\n/* one )\r\ntwo */ || b)\nx\n#end", {"b"}, true},
      {"#if (a/**/) x #end", {"a"}, true},
      {"#if /* ( */ a x #end", {"a"}, true},
      {"#if/**/a x #end", {"a"}, true},
      {"#if !/* c */a x #end", {"a"}, false},
      {"#if !/* c */(a) x #end", {}, true},
      // Single-quoted strings hold code in ${…}, with nested braces, strings and comments.
      {"#if ('${'#end'}' == \"${'#end'}\") x #end", {}, true},
      {"#if ('${\")\"}' != b) x #end", {"b=1"}, true},
      {"#if ('${ { ) } }' == \"${ { ) } }\") x #end", {}, true},
      {"#if ('${/* ) */ a}' == \"${ a}\") x #end", {}, true},
      {"#if ('${'${')'}'}' == b) x #end", {"b=${'${')'}'}"}, true},
      {"#if '${')'}' x #end", {}, true},
      {"#if \"y\" x #end", {}, true},
      {"#if !'y' x #end", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.text, c.defines), expected(c.text, c.selected)) << c.text;
  }

  struct Failure {
    const char* text;
    Defines defines;
    const char* message;  // how the message begins
  };
  const Failure failures[] = {
      // haxe rejects a line comment inside a condition; its ')' does not end the condition.
      {"#if (a // ) \"\n|| b) x #end",
       {"b"},
       "2: character 5 : Invalid conditional expression ' (a // ) \"\\n|| b)': "},
      {"#if (a/**/b) x #end", {}, "1: character 12 : Invalid conditional expression"},
      {"#if (a /**// b) x #end",
       {"a"},  // the slash that closes a comment opens none
       "1: character 15 : Invalid conditional expression ' (a /**// b)': Unsupported operation"},
      {"#if (a == \"x) #end", {}, "1: character 19 : Unexpected EOF inside 'Double Quote'"},
      {"#if (a == 'x\\') #end", {}, "1: character 21 : Unexpected EOF inside 'Single Quote'"},
      {"#if (a /* ) #end", {}, "1: character 17 : Unexpected EOF inside 'Block Comment'"},
      {"#if /* #end", {}, "1: character 12 : Unexpected EOF inside 'Block Comment'"},
      {"#if (a // ) #end", {}, "1: character 17 : Unexpected EOF inside 'Conditional Expression'"},
      {"#if ('${'a)#end", {}, "1: character 16 : Unexpected EOF inside 'Single Quote'"},
      {"#if ('${\"\\q\"}' == b) x #end", {}, "1: character 20 : Invalid conditional expression "},
  };
  for (const Failure& f : failures) {
    std::string message = errorOf(f.text, f.defines);
    // `rfind` with position 0 can match at the start alone, so this is a prefix test. The full
    // message is printed because the case gives just its beginning.
    EXPECT_EQ(message.rfind(f.message, 0), 0u) << f.text << "\n" << message;
  }
}

// A bare condition ends where haxe's lexer ends its token; the rest is source text.
TEST_F(Directives, ABareConditionIsOneTokenAsHaxeReadsIt) {
  struct Case {
    const char* text;
    Defines defines;
    const char* output;
  };
  // What follows the token shows where it ended. In "1.e x" the number is "1" and ".e" stays as
  // text, while "1.e3" is one number and is blanked whole. "!010" reads as "!0", which holds,
  // leaving "10"; "0X1" reads as "0", which does not, so the rest is blanked too.
  const Case cases[] = {
      {"#if A.1 x #end", {"A"}, "     .1 x     "},
      {"#if a.b x #end", {"a.b"}, "        x     "},
      {"#if a.if x #end", {"a.if"}, "         x     "},
      {"#if a .b x #end", {"a.b"}, "               "},
      {"#if !010 x #end", {}, "      10 x     "},
      {"#if 0X1 x #end", {}, "              "},
      {"#if 1.e x #end", {}, "     .e x     "},
      {"#if 1.e3 x #end", {}, "         x     "},
      {"#if 1.E+3 x #end", {}, "          x     "},
      {"#if 1. x #end", {}, "       x     "},
      {"#if 0x1G x #end", {}, "       G x     "},
      {"#if 1...5 x #end", {}, "     ...5 x     "},
      {"#if .5e1 x #end", {}, "      e1 x     "},
      {"#if \"y\"x #end", {}, "       x     "},
      {"#if ab\xC3\xA9 x #end", {"ab"}, "      \xC3\xA9 x     "},
      {"#if !!a x #end", {"a"}, "        x     "},
      {"#if ! /* c */ !a x #end", {"a"}, "                 x     "},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.text, c.defines), c.output) << c.text;

  // A token that is read but makes no valid condition is placed one past its end: "#if ~a" has 6
  // characters, hence 7. A character that starts no token is placed at itself, 5. For a character
  // of two bytes the quoted condition stops after the first byte, while "Unexpected" shows both.
  const std::pair<const char*, const char*> failures[] = {
      {"#if ~a x #end",
       "1: character 7 : Invalid conditional expression ' ~a': Invalid condition "
       "expression"},
      {"#if ++a x #end",
       "1: character 8 : Invalid conditional expression ' ++a': Invalid "
       "condition expression"},
      {"#if --1 x #end",
       "1: character 8 : Invalid conditional expression ' --1': Invalid "
       "condition expression"},
      {"#if $a x #end", "1: character 5 : Invalid conditional expression ' $': Unexpected '$'"},
      {"#if -1 x #end", "1: character 5 : Invalid conditional expression ' -': Unexpected '-'"},
      {"#if \xC3\xA9 x #end",
       "1: character 5 : Invalid conditional expression ' \xC3': "
       "Unexpected '\xC3\xA9'"},
      {"#if \xC3", "1: character 5 : Invalid conditional expression ' \xC3': Unexpected '\xC3'"},
  };
  for (auto [text, message] : failures) EXPECT_EQ(errorOf(text), message) << text;
}

TEST_F(Directives, MalformedConditionsAreErrorsWhereverTheyStand) {
  // The outer block is unselected, yet the inner condition must still parse. Blanked text does not
  // hide a malformed directive.
  EXPECT_EQ(errorOf("#if X\n#if (A B) x\n#end\n#end")
                .rfind("2: character 9 : Invalid conditional expression ' (A B)': ", 0),
            0u);
  std::string message = errorOf("#if (AB XY) x #end");
  // The message is matched up to the state number, and the token's details are looked for
  // separately, so the number itself is not fixed by this test.
  EXPECT_EQ(message.rfind("1: character 11 : Invalid conditional expression ' (AB XY)': "
                          "Parse error: LALR state #",
                          0),
            0u)
      << message;
  EXPECT_NE(message.find("Token #4 "), std::string::npos) << message;
  EXPECT_NE(message.find("\"XY\""), std::string::npos) << message;
}

TEST_F(Directives, LongRunsKeepPositionsInBothReaderForms) {
  std::string body;
  for (int i = 0; i < 50000; ++i) body += "\tvalue = other + 1;\r\n";
  const std::string text = "#if X\n" + body + "#else\n" + body + "#end\n\"open";
  std::string blanked;
  for (char c : body) blanked += (c == '\t' || c == '\r' || c == '\n') ? c : ' ';
  const std::string expected = "     \n" + blanked + "     \n" + body + "    \n\"open";
  const std::string message = "100004: character 6 : Unexpected EOF inside 'Double Quote'";
  EXPECT_EQ(errorOf(text), message);
  // Dropping the 5 characters of the open string leaves text that runs through, so the output can
  // be compared without an error.
  EXPECT_EQ(run(text.substr(0, text.size() - 5)), expected.substr(0, expected.size() - 5));

  // The streams are declared before the processor connected to them, so they are destroyed after
  // it.
  TextInputStream in(text, 777);
  TextOutputStream out;
  Ondrel processor;
  connectStreams(processor, in, out);
  try {
    processor.preprocess(true);
    // Without this the test would go on quietly if the open string raised nothing.
    ADD_FAILURE() << "no error";
  } catch (const PreprocessException& e) {
    EXPECT_EQ(e.what(), message);
  }
  // The run ended in an exception, so the output is flushed here before it is compared. It must
  // hold all the text up to the error, the open string included.
  processor.flushOutput();
  EXPECT_EQ(out.text, expected);
}

TEST_F(Directives, DeeplyNestedConditionAndBlocks) {
  // A million levels would be likely to exhaust the call stack of code that recursed once per
  // parenthesis, so this guards the reading and the evaluation of conditions alike.
  const size_t depth = 1000000;
  std::string text = "#if " + std::string(depth, '(') + "A" + std::string(depth, ')') + " x #end";
  std::string out = run(text, {"A"});
  // "x #end" is the last 6 bytes, so everything before it is blank, and 5 blanks follow the "x".
  EXPECT_EQ(out, blanks(text.size() - 6) + "x" + blanks(5));

  std::string blocks;
  for (int i = 0; i < 100000; ++i) blocks += "#if A ";
  blocks += "y";
  for (int i = 0; i < 100000; ++i) blocks += " #end";
  // 100000 openings of 6 bytes each, "#if A " with its space, put the "y" at offset 600000,
  // provided blanking keeps every byte's place.
  EXPECT_EQ(run(blocks, {"A"}).find('y'), 600000u);
  std::string unselected = run(blocks, {});
  EXPECT_EQ(unselected.size(), blocks.size());
  EXPECT_EQ(unselected.find_first_not_of(' '), std::string::npos);
}

}  // namespace ondrel
