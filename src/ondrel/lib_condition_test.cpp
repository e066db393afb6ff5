/*
 * Checks the values and errors of #if and #elseif conditions, with haxe's recorded answers as the
 * yardstick. A table of conditions and block-selection cases runs through
 * Ondrel::preprocessString, while the fixture hands condition text straight to one processor whose
 * defines are swapped and indexed again between calls. Random conditions then go through the fast
 * path, the parse tree and the program's own entry, which must agree down to the error message.
 * The test grammar has to be in place before a condition is read, so plain tests install it
 * themselves and fixture tests get it from the suite set-up. Further tests cover very deep
 * nesting, parallel runs and forgetting remembered values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

#include "ondrel/condition/condition.h"
#include "ondrel/condition/defines.h"
#include "ondrel/condition/test_grammar.h"
#include "ondrel/lib.h"
#include "zorvik/error.h"

namespace ondrel {

namespace {

using Defines = std::vector<std::string>;

// What the block around a condition must do: False keeps the #else text, True keeps the #if text,
// and Error means a ConditionalExpressionException with the recorded message.
enum Expected { False, True, Error };

// What haxe 4.2.5 answers for `#if COND trace("T"); #else trace("F"); #end` under the
// defines, and the message of its error (haxe --interp -main Main with one -D per entry;
// checked once, kept as data).
struct HaxeCase {
  // Written without the space that follows "#if". The test adds that space to the source, and it
  // comes back inside the quotes of the error message.
  const char* condition;
  Defines defines;
  Expected value;
  // Compared for equality with what follows the quoted condition, so number formatting counts too:
  // a float 5 has to be shown as "5." and a negative zero as "-0.".
  const char* message;  // Error: haxe's message without its position
};

// The operand kinds decide how a comparison is made. With x=10, (x < 9) is false because a literal
// number makes it numeric, yet with y=9 (x < y) is true because two defines compare as text and
// "1" sorts before "9". A define without a value equals 1 and "1", while x=0 is still true when it
// stands alone, since it is a non-empty string and not the number 0. When a name is given twice
// the later entry counts: x=1 then x=2 makes (x == 2) true.
const HaxeCase kHaxeCases[] = {
    {"(!(a || b) && c)", {"c"}, True, ""},
    {"(!a && (x == 5))", {"x=abc"}, Error, "Cannot compare string \"abc\" and float 5."},
    {"(!a && b || c)", {"c"}, True, ""},
    {"(!a == 1)", {}, False, ""},
    {"(!a)", {}, True, ""},
    {"('x' == \"x\")", {}, True, ""},
    {"((!a) < (!!a))", {}, False, ""},
    {"((!a) == (!b))", {}, True, ""},
    {"((a && b) == (c && d))", {}, True, ""},
    {"(- -1 == 1)", {}, True, ""},
    {"(- 1 < 0)", {}, True, ""},
    {"(-(1) < 0)", {}, Error, "Invalid condition expression"},
    {"(-0 == x)", {"x=a"}, Error, "Cannot compare float -0. and string \"a\""},
    {"(-0)", {}, False, ""},
    {"(-0x10 == -16)", {}, True, ""},
    {"(-1 < 0)", {}, True, ""},
    {"(-1.5 < -1)", {}, True, ""},
    {"(-\"1\" < 0)", {}, Error, "Invalid condition expression"},
    {"(-x)", {}, Error, "Invalid condition expression"},
    {"(.5 == 0.5)", {}, True, ""},
    {"(0)", {}, False, ""},
    {"(0.0)", {}, False, ""},
    {"(0x1F == 31)", {}, True, ""},
    {"(1 + 2)", {}, Error, "Unsupported operation"},
    {"(1 < 2 < 3)", {}, False, ""},
    {"(1 < \"abc\")", {}, Error, "Cannot compare float 1. and string \"abc\""},
    {"(1 < version(\"1.0.0\"))", {}, Error, "Cannot compare float 1. and version 1.0.0"},
    {"(1 == 1 == true)", {}, False, ""},
    {"(1)", {}, True, ""},
    {"(1.5e1 == 15)", {}, True, ""},
    {"(1e20 == x)", {"x=a"}, Error, "Cannot compare float 1e+20 and string \"a\""},
    {"(1e400 > 1)", {}, True, ""},
    {"(2 > \"10\")", {}, False, ""},
    {"(5. == 5)", {}, True, ""},
    {"(\"0\")", {}, True, ""},
    {"(\"2\" > \"10\")", {}, True, ""},
    {"(\"\" == 0)", {}, Error, "Cannot compare string \"\" and float 0."},
    {"(\"\")", {}, True, ""},
    {"(\"\\u{41}\\t\" == \"A\t\")", {}, True, ""},
    {"(\"a\\x41\" == 'aA')", {}, True, ""},
    {"(\"abc\" < 5)", {}, Error, "Cannot compare string \"abc\" and float 5."},
    {"(a != 1)", {"a"}, False, ""},
    {"(a != 1)", {}, False, ""},
    {"(a != null)", {}, False, ""},
    {"(a && b)", {"a", "b"}, True, ""},
    {"(a && b)", {"a"}, False, ""},
    {"(a - 1)", {}, Error, "Unsupported operation"},
    {"(a == 1)", {"a"}, True, ""},
    {"(a == 1.0)", {"a"}, True, ""},
    {"(a == \"1\")", {"a"}, True, ""},
    {"(a == null)", {}, False, ""},
    {"(a || (1 + 2))", {"a"}, True, ""},
    {"(a || (x == 5))", {"a", "x=abc"}, True, ""},
    {"(a || -x)", {"a"}, True, ""},
    {"(a || b)", {"b"}, True, ""},
    {"(a || f(\"x\"))", {"a"}, True, ""},
    {"(a || version(\"abc\"))", {"a"}, True, ""},
    {"(a)", {"a"}, True, ""},
    {"(a)", {}, False, ""},
    {"(f(\"1\"))", {}, Error, "Invalid condition expression"},
    {"(false)", {}, False, ""},
    {"(my.name == \"js\")", {"my.name=js"}, True, ""},
    {"(my.name == \"js\")", {"my.name=ts"}, False, ""},
    {"(my.name)", {"my"}, False, ""},
    {"(my_flag == 2)", {"my-flag=1", "my_flag=2"}, True, ""},
    {"(my_flag)", {"my-flag"}, True, ""},
    {"(null == null)", {}, False, ""},
    {"(true)", {}, True, ""},
    {"(version(\"01.2.3\") == version(\"1.2.3\"))", {}, True, ""},
    {"(version(\"1.0.0\") == version(\"1.0.0-\"))",
     {},
     Error,
     "Invalid version string \"1.0.0-\". Should follow SemVer."},
    {"(version(\"1.0.0\") > \"0.9.9\")", {}, True, ""},
    {"(version(\"1.2.3+build\"))",
     {},
     Error,
     "Invalid version string \"1.2.3+build\". Should follow SemVer."},
    {"(version(\"1.2.3-\"))",
     {},
     Error,
     "Invalid version string \"1.2.3-\". Should follow SemVer."},
    {"(version(\"1.2.3-a.01\") == 1)", {}, Error, "Cannot compare version 1.2.3-a.1 and float 1."},
    {"(version(\"1.2.3-a\") < version(\"1.2.3-a.1\"))", {}, True, ""},
    {"(version(\"1.2.3-alpha.1\") < version(\"1.2.3-alpha.beta\"))", {}, True, ""},
    {"(version(\"1.2.3-alpha.2\") < version(\"1.2.3-alpha.10\"))", {}, True, ""},
    {"(version(\"1.2.3-alpha\") < version(\"1.2.3\"))", {}, True, ""},
    {"(version(\"1.2.3\") == (a && b))",
     {"a", "b"},
     Error,
     "Cannot compare version 1.2.3 and boolean true"},
    {"(version(\"1.2.3\") == 1)", {}, Error, "Cannot compare version 1.2.3 and float 1."},
    {"(version(\"1.2.3\") == \"1.2.3\")", {}, True, ""},
    {"(version(\"1.2.3\") == true)",
     {},
     Error,
     "Invalid version string \"1\". Should follow SemVer."},
    {"(version(\"1.2.3\") == x)", {}, False, ""},
    {"(version(\"1.2.3\"))", {}, True, ""},
    {"(version(\"1.2\"))", {}, Error, "Invalid version string \"1.2\". Should follow SemVer."},
    {"(x != 5)", {"x=abc"}, Error, "Cannot compare string \"abc\" and float 5."},
    {"(x < 1)", {"x=nan"}, True, ""},
    {"(x < 5)", {"x=abc"}, Error, "Cannot compare string \"abc\" and float 5."},
    {"(x < 9)", {"x=10"}, False, ""},
    {"(x < y)", {"x=10", "y=9"}, True, ""},
    {"(x == 0.5)", {"x=.5"}, True, ""},
    {"(x == 1)", {"x=", "1"}, Error, "Cannot compare string \"\" and float 1."},
    {"(x == 1)", {"x=1"}, True, ""},
    {"(x == 10)", {"x=1_0"}, True, ""},
    {"(x == 100)", {"x=1e2"}, True, ""},
    {"(x == 16)", {"x=0x10"}, True, ""},
    {"(x == 2)", {"x=1", "x=2"}, True, ""},
    {"(x == \"a=b\")", {"x=a=b"}, True, ""},
    {"(x == x)", {"x=nan"}, True, ""},
    {"(x > 1)", {"x=inf"}, True, ""},
    {"(x > \"9\")", {"x=10"}, False, ""},
    {"(x >= 4)", {"x=4.205"}, True, ""},
    {"(x >= 4.3)", {"x=4.205"}, False, ""},
    {"(x >= version(\"4.1.0\"))",
     {"x=4"},
     Error,
     "Invalid version string \"4\". Should follow SemVer."},
    {"(x >= version(\"4.1.0\"))", {"x=4.0.5"}, False, ""},
    {"(x >= version(\"4.1.0\"))", {"x=4.2.5"}, True, ""},
    {"(x)", {"x="}, True, ""},
    {"(x)", {"x=0"}, True, ""},
    // Calls: only version() on one string literal evaluates; haxe looks at no other call
    // nor at its arguments.
    {"(f())", {}, Error, "Invalid condition expression"},
    {"(f(1, \"a\", B.c))", {}, Error, "Invalid condition expression"},
    {"(f(x == 5))", {"x=abc"}, Error, "Invalid condition expression"},
    {"(version(1))", {}, Error, "Invalid condition expression"},
    {"(version(WX))", {"WX=1.2.3"}, Error, "Invalid condition expression"},
    {"(version((\"1.2.3\")))", {}, Error, "Invalid condition expression"},
    {"(version(\"1.2.3\", 1))", {}, Error, "Invalid condition expression"},
    {"(a.version(\"1.0.0\"))", {}, Error, "Invalid condition expression"},
    {"(a.b.c(1))", {}, Error, "Invalid condition expression"},
    {"(false && f(1))", {}, False, ""},
    {"(version)", {"version"}, True, ""},
    // Fields: a path of names reads the define of that dotted name; a field of anything
    // else is refused.
    {"(a.b)", {"a.b"}, True, ""},
    {"(a .b .c)", {"a.b.c"}, True, ""},
    {"(a.if)", {"a.if"}, True, ""},
    {"(a.$b)", {"a.$b"}, True, ""},
    {"(a.b == null)", {}, False, ""},
    {"(!a.b)", {"a.b"}, False, ""},
    {"((a).b)", {"a.b"}, Error, "Invalid condition expression"},
    {"(\"a\".b)", {}, Error, "Invalid condition expression"},
    {"(f(1).b)", {}, Error, "Invalid condition expression"},
    {"(1.b)", {}, Error, "Invalid condition expression"},
    {"(1.e)", {}, Error, "Invalid condition expression"},
    {"(a!.b)", {}, Error, "Invalid condition expression"},
    {"((x == 5).b)", {"x=abc"}, Error, "Invalid condition expression"},
    // Names: keywords and $names are names too.
    {"($a)", {"$a"}, True, ""},
    {"($a)", {"a"}, False, ""},
    {"($)", {}, False, ""},
    {"(if)", {"if"}, True, ""},
    {"(a || if)", {}, False, ""},
    {"(null)", {}, False, ""},
    {"(this)", {}, False, ""},
    // Unary operators: ! before or after, - on a literal; the others are refused.
    {"(a!)", {}, True, ""},
    {"(a!!)", {}, False, ""},
    {"(a! == true)", {}, False, ""},
    {"(\"a\"!)", {}, False, ""},
    {"(!-1)", {}, False, ""},
    {"(- - -1 == -1)", {}, True, ""},
    {"(~a)", {}, Error, "Invalid condition expression"},
    {"(++a)", {}, Error, "Invalid condition expression"},
    {"(a++)", {}, Error, "Invalid condition expression"},
    {"(a--)", {}, Error, "Invalid condition expression"},
    {"(...a)", {}, Error, "Invalid condition expression"},
    {"(--1 == 1)", {}, Error, "Invalid condition expression"},
    {"(-!1)", {}, Error, "Invalid condition expression"},
    {"(-f(1))", {}, Error, "Invalid condition expression"},
    {"(~(x == 5))", {"x=abc"}, Error, "Invalid condition expression"},
    // Binary operators: haxe evaluates both operands, then refuses the operator; its
    // precedence decides which error comes first and what && and || skip.
    {"(a ... b)", {}, Error, "Unsupported operation"},
    {"(a = 1)", {}, Error, "Unsupported operation"},
    {"(a += 1)", {}, Error, "Unsupported operation"},
    {"(a >>>= 1)", {}, Error, "Unsupported operation"},
    {"(a => 1)", {}, Error, "Unsupported operation"},
    {"(a && b ... c)", {}, False, ""},
    {"(a || b = c)", {"a"}, Error, "Unsupported operation"},
    {"(a || b => c)", {"a"}, Error, "Unsupported operation"},
    {"(a => b || f(1))", {"b"}, Error, "Unsupported operation"},
    {"(f(1) + g)", {}, Error, "Invalid condition expression"},
    {"(a + f(1))", {}, Error, "Invalid condition expression"},
    {"(1 % 1 * f(1))", {}, Error, "Unsupported operation"},
    {"(1 * 1 % f(1))", {}, Error, "Invalid condition expression"},
    {"(1 + 1 * f(1))", {}, Error, "Invalid condition expression"},
    {"(1 << 1 + f(1))", {}, Error, "Invalid condition expression"},
    {"(1 | 1 << f(1))", {}, Error, "Invalid condition expression"},
    {"(1 | 1 & f(1))", {}, Error, "Unsupported operation"},
    {"(x == 5 | f(1))", {"x=abc"}, Error, "Invalid condition expression"},
    {"(x == 5 ... f(1))", {"x=abc"}, Error, "Cannot compare string \"abc\" and float 5."},
    {"(1 ... 1 ... f(1))", {}, Error, "Unsupported operation"},
    {"(1 => 1 = f(1))", {}, Error, "Invalid condition expression"},
    {"(1 = 1 => f(1))", {}, Error, "Invalid condition expression"},
    {"(0 && 1 = f(1))", {}, Error, "Invalid condition expression"},
    {"(1 ... 5)", {}, Error, "Unsupported operation"},
    {"(1...5)", {}, Error, "Unsupported operation"},
    // Literals.
    {"(1.)", {}, True, ""},
    {"(1. == 1)", {}, True, ""},
    {"(1.e3 == 1000)", {}, True, ""},
    {"(1.E3 == 1000)", {}, True, ""},
    {"(0.5e1 == 5)", {}, True, ""},
    {"(0e0)", {}, False, ""},
    {"(0x1f == 31)", {}, True, ""},
    {"(\"\\000\" == \"\\x00\")", {}, True, ""},
    {"(\"\\u{0}\" == \"\")", {}, False, ""},
    {"(\"\\177\" == \"\\x7F\")", {}, True, ""},
    {"(\"\\u{10FFFF}\")", {}, True, ""},
    {"(\"\\ud7ff\" == \"\\u{d7ff}\")", {}, True, ""},
    {"('$$' == \"$$\")", {}, True, ""},
    {"('${a}' == \"${a}\")", {}, True, ""},
    {"('${\"}\"}' == \"${\\\"}\\\"}\")", {}, True, ""},
    {"('${ {a:1} }' == \"${ {a:1} }\")", {}, True, ""},
    {"('${'${a}'}' == \"${'${a}'}\")", {}, True, ""},
    {"('${/* } */a}' == \"${a}\")", {}, True, ""},
    {"('${\"\\n\"}' == \"${\\\"\\n\\\"}\")", {}, True, ""},
    {"('${'\\n'}' == \"${'\\\\n'}\")", {}, False, ""},
    {"(version(\"1.2.3-rc.1+b\") == version(\"1.2.3-rc.1\"))", {}, True, ""},
    {"(version(\"1.2.3-rc.1+\"))", {}, True, ""},
    {"(version(\"1.2.3-rc+b.1\") > version(\"1.2.3-rc\"))", {}, False, ""},
    {"(version(\"1.2.3-a+b\") == 1)", {}, Error, "Cannot compare version 1.2.3-a and float 1."},
    {"(version(\"1.2.3-+b\") == 1)", {}, Error, "Cannot compare version 1.2.3- and float 1."},
    {"(version(\"1.2.3-+b\") < version(\"1.2.3-0\"))", {}, True, ""},
    {"(version(\"1.2.3-+b\") == version(\"1.2.3\"))", {}, False, ""},
    {"(version(\"1.2.3+b-rc\"))",
     {},
     Error,
     "Invalid version string \"1.2.3+b-rc\". Should follow SemVer."},
    // Bare conditions.
    {"\"x\"", {}, True, ""},
    {"!\"x\"", {}, False, ""},
    {"'x'", {}, True, ""},
    {"1", {}, True, ""},
    {"0", {}, False, ""},
    {"0x10", {}, True, ""},
    {".5", {}, True, ""},
    {"!!a", {}, False, ""},
    {"a.b.c", {"a.b.c"}, True, ""},
    {"a.if", {"a.if"}, True, ""},
    {"~a", {}, Error, "Invalid condition expression"},
};

// For tests that look at single conditions without a directive around them. Their texts start with
// a blank or a line break, as the text does when the directive reader has collected it after
// "#if".
class Condition : public ::testing::Test {
 protected:
  // googletest runs this once, before the first test of the suite, so no test body here has to
  // install the grammar.
  static void SetUpTestSuite() { useTestGrammar(); }

  // The define table is built at the first condition and then kept, so assigning the defines is
  // not enough. Without the indexDefines call a second eval in the same test would answer from the
  // table, and from the remembered values, of the first one.
  bool eval(const std::string& text, const Defines& defines) {
    processor.defines = defines;
    processor.indexDefines();
    return processor.evaluateCondition(text);
  }

  // googletest makes a new fixture object for each test, so the defines and remembered values of
  // one test do not reach the next. Within a test they stay until eval or indexDefines replaces
  // them.
  Ondrel processor;
};

}  // namespace

// A condition over 10^5 defines, each name twice: the table built once answers every one.
TEST(Defines, ManyDefinesIndexedOnceForARun) {
  // Ends up with 200000 entries. The "=old" ones come first, so the numeric ones must win: if the
  // first entry counted, d97 would be "old", and comparing that with 97 is an evaluation error
  // that would end the run.
  std::vector<std::string> many;
  for (int i = 0; i < 100000; ++i) many.push_back("d" + std::to_string(i) + "=old");
  for (int i = 0; i < 100000; ++i)
    many.push_back("d" + std::to_string(i) + "=" + std::to_string(i));
  std::string source;
  // The step of 97 spreads the lookups over the table and stays inside it: the last name is
  // d96903, from 999 * 97, below the 100000 names defined.
  for (int i = 0; i < 1000; ++i)
    source += "#if (d" + std::to_string(i * 97) + " == " + std::to_string(i * 97) + ") x #end\n";
  // This is a plain TEST without the fixture's suite set-up, so the grammar is installed here,
  // before preprocessString reaches its first condition.
  useTestGrammar();
  std::string output = Ondrel::preprocessString(source, many);
  // The letter x occurs in the source nowhere but in the 1000 bodies, not in a directive or a
  // define name, so a count of 1000 means that every condition held.
  EXPECT_EQ(std::count(output.begin(), output.end(), 'x'), 1000);
}

// The files of a tree run share one table, which counts in place of `defines`.
TEST(Defines, SharedTableReadInPlaceOfTheProcessorsOwn) {
  // The processor keeps a pointer to this table, so the table must outlive it. Being declared
  // first, it is destroyed last.
  SharedDefines shared({"a=1", "b=4.2.5"});
  useTestGrammar();
  Ondrel processor;
  processor.useDefines(shared);
  // Assigned after useDefines on purpose: the order must not matter. When the first condition
  // builds the lookup, indexDefines finds the shared table and returns before it looks at this
  // vector. Were a=2 read instead, a == 1 would be false and the check below would fail.
  processor.defines = {"a=2"};  // the shared table counts
  EXPECT_TRUE(processor.evaluateCondition("a == 1 && b >= version(\"4.2.0\")"));
}

// The table of haxe's answers, each condition inside a whole #if / #else block, through the
// preprocessor as the program runs it.
TEST(HaxeConditions, ValuesAndErrorsAsHaxeGivesThem) {
  useTestGrammar();
  for (const HaxeCase& c : kHaxeCases) {
    // T and F mark the branches. The line break after the condition separates it from the text,
    // which matters for the bare conditions at the end of the table that have no closing
    // parenthesis.
    std::string source = std::string("#if ") + c.condition + "\nT\n#else\nF\n#end\n";
    std::string shown = std::string(c.condition) + " " + ::testing::PrintToString(c.defines);
    try {
      std::string output = Ondrel::preprocessString(source, c.defines);
      if (c.value == Error) {
        // A wrong answer is recorded and the loop goes on, so one run shows every entry that
        // differs and not just the first.
        ADD_FAILURE() << shown << ": no error";
        continue;
      }
      EXPECT_NE(output.find(c.value == True ? 'T' : 'F'), std::string::npos) << shown;
      // The other marker must be absent as well, or output that kept both branches would pass.
      // This relies on condition text being blanked in the output: (0x1F == 31) is expected to be
      // true, and the F of its own 0x1F would otherwise be found here.
      EXPECT_EQ(output.find(c.value == True ? 'F' : 'T'), std::string::npos) << shown;
    } catch (const ConditionalExpressionException& e) {
      if (c.value != Error) {
        ADD_FAILURE() << shown << ": " << e.what();
        continue;
      }
      // The quoted text opens with a space because the condition is collected from right after the
      // word "#if". For (1 + 2) the whole expected text is: Invalid conditional expression ' (1 +
      // 2)': Unsupported operation.
      std::string expected =
          "Invalid conditional expression ' " + std::string(c.condition) + "': " + c.message;
      std::string what = e.what();
      // Cuts off whatever precedes the first "Invalid", so the table need not know how a position
      // is shown. The rest is compared whole, so extra text after haxe's message fails too.
      EXPECT_EQ(what.substr(what.find("Invalid")), expected) << shown;
    } catch (const PreprocessException& e) {
      // Some other error of the processor, such as one about directives that do not match, is not
      // what an Error entry means, so it fails for every expected value. Handlers are tried in
      // order, so this broader one has to stand after the one for conditions.
      ADD_FAILURE() << shown << ": " << e.what();
    }
  }
}

// haxe evaluates an #if only in selected text and an #elseif only when its block is
// selected and no branch was taken; && and || stop when the left side decides. A failing
// evaluation that is never made is no error; a syntax error is one everywhere.
TEST(HaxeConditions, EvaluatedOnlyWhereHaxeEvaluatesThem) {
  useTestGrammar();
  // With x=abc, the condition (x == 5) parses but fails as soon as it is evaluated, which makes it
  // a probe: an exception shows that it was evaluated. Since a is defined, "#if a" opens selected
  // text and "#if !a" unselected text.
  const Defines defines = {"x=abc", "a"};
  // Each source puts a failing condition where its value is not needed: inside an unselected
  // block, in an #elseif after a taken branch, or behind a deciding && or ||. In "#if !a #elseif a
  // #elseif (x == 5)" the second branch is taken, so the third condition is parsed and no more.
  for (const char* source : {
           "#if !a #if (x == 5) y #end #end",
           "#if a #elseif (x == 5) y #end",
           "#if !a #elseif a #elseif (x == 5) y #end",
           "#if !a #if a #elseif (x == 5) y #end #end",
           "#if (a || x == 5) y #end",
           "#if (!a && version(\"bad\") > x) y #end",
           // Forms haxe parses and refuses only when it evaluates them.
           "#if !a #if (f(1)) y #end #end",
           "#if a #elseif (version(WX)) y #end",
           "#if (!a && (A ... B)) y #end",
           "#if (!a && (a = 1)) y #end",
           "#if (!a && g() && f(1, \"a\", B.c)) y #end",
           "#if !a #if (~a++ ... b.c! => -x.y(1)) y #end #end",
           "#if a #elseif (\"a\".b || (a).b || f(1).b) y #end",
       }) {
    EXPECT_NO_THROW(Ondrel::preprocessString(source, defines)) << source;
  }
  // The first three put the probe where its value is needed: at the top level, in an #elseif with
  // no branch taken yet, and to the right of && with a true left side. The others stand in text
  // that is not selected and still must throw, because a condition is parsed even when
  // evaluateCondition is called with evaluate false.
  for (const char* source : {
           "#if (x == 5) y #end",
           "#if !a #elseif (x == 5) y #end",
           "#if (a && x == 5) y #end",
           "#if !a #if (A $ B) y #end #end",
           "#if a #elseif (A &&& B) #end",
           "#if !a #if (\"\\q\") #end #end",
           // Forms haxe refuses wherever they stand.
           "#if !a #if (a ? b : c) #end #end",
           "#if !a #if (\"a\"(1)) #end #end",
           "#if !a #if (0X10) #end #end",
           "#if !a #if (\"\\377\") #end #end",
           "#if !a #if (a . b) #end #end",
           "#if !a #if ('${\"\\q\"}') #end #end",
       }) {
    EXPECT_THROW(Ondrel::preprocessString(source, defines), ConditionalExpressionException)
        << source;
  }
}

// evaluateNode walks a tree that parseCondition made, for the object's defines; an
// evaluation error is haxe's message.
TEST_F(Condition, EvaluateNodeOnAParsedTree) {
  processor.defines = {"A"};
  processor.indexDefines();
  // parseCondition returns a shared pointer, and the temporary lives to the end of the full
  // expression, so the tree outlasts the evaluateNode call that walks it.
  EXPECT_TRUE(processor.evaluateNode(*processor.parseCondition(" (A && !B)")));
  EXPECT_FALSE(processor.evaluateNode(*processor.parseCondition(" B")));
  try {
    processor.evaluateNode(*processor.parseCondition(" (1 < \"abc\")"));
    ADD_FAILURE() << "no error";
  } catch (const zorvik::Error& e) {
    // evaluateNode has no condition text to report, so the zorvik::Error arrives bare.
    // evaluateCondition would wrap the same message in a ConditionalExpressionException together
    // with the text.
    EXPECT_STREQ(e.what(), "Cannot compare float 1. and string \"abc\"");
  }
}

TEST_F(Condition, IdentifiersMatchExactly) {
  // The near misses that follow would each pass under a looser comparison: nAB ends in the name,
  // ABC begins with it, and ab differs in case alone.
  EXPECT_TRUE(eval(" AB ", {"AB"}));
  EXPECT_FALSE(eval(" AB ", {"nAB"}));
  EXPECT_FALSE(eval(" AB ", {"ABC"}));
  EXPECT_FALSE(eval(" AB ", {}));
  EXPECT_FALSE(eval(" ab ", {"AB"}));
  EXPECT_TRUE(eval(" !AB\n", {}));
  EXPECT_FALSE(eval(" !AB ", {"AB"}));
  EXPECT_TRUE(eval(" !AB ", {"nAB"}));
  EXPECT_TRUE(eval(" (AB)", {"AB"}));
  EXPECT_TRUE(eval("\n\t\r(AB)", {"AB"}));
  EXPECT_TRUE(eval(" target.sys ", {"target.sys"}));
  // A dotted path is looked up as one name. Defining its parts separately does not define
  // target.sys.
  EXPECT_FALSE(eval(" target.sys ", {"target", "sys"}));
  EXPECT_TRUE(eval(" _x9 ", {"_x9"}));
  EXPECT_TRUE(eval(" !!AB ", {"AB"}));
  EXPECT_TRUE(eval(" if ", {"if"}));  // keywords are names in a condition, as for haxe
  EXPECT_TRUE(eval(" (version) ", {"version"}));
}

// A string in a condition may hold any byte, NUL too, as for haxe; outside one a NUL is junk.
TEST_F(Condition, StringsHoldNulBytes) {
  // The lengths are given because building a std::string from a plain literal would stop at the
  // NUL. They count the bytes without the literal's own terminator: 16 here, then 11 for the next
  // text, 3 for its define and 13 for the last. Adjust them when a text changes.
  EXPECT_TRUE(eval(std::string(" (\"a\0b\" != \"ab\")", 16), {}));
  EXPECT_TRUE(eval(std::string(" ('\0' == x)", 11), {std::string("x=\0", 3)}));
  // The text after the NUL would make the condition true, so the exception can come from nothing
  // but the NUL outside a string.
  EXPECT_THROW(eval(std::string(" (a\0 || true)", 13), {}), ConditionalExpressionException);
}

TEST_F(Condition, AndBindsMoreTightlyThanOr) {
  // Must group as (!AB && !CD) || (!WX && YZ). With no defines the left pair alone makes it true,
  // whereas a tighter || would leave YZ as a required operand and make it false.
  const std::string text = " (!AB && ! CD || !WX && YZ )";
  // Together the two lists hold 7 and 9 sets, which are all 16 combinations of the four names, so
  // the whole truth table is checked.
  const std::vector<Defines> holds = {
      {}, {"YZ"}, {"WX"}, {"WX", "YZ"}, {"CD", "YZ"}, {"AB", "YZ"}, {"AB", "CD", "YZ"}};
  const std::vector<Defines> fails = {{"CD"},       {"CD", "WX"},       {"CD", "WX", "YZ"},
                                      {"AB"},       {"AB", "WX"},       {"AB", "WX", "YZ"},
                                      {"AB", "CD"}, {"AB", "CD", "WX"}, {"AB", "CD", "WX", "YZ"}};
  for (const Defines& d : holds) EXPECT_TRUE(eval(text, d)) << ::testing::PrintToString(d);
  for (const Defines& d : fails) EXPECT_FALSE(eval(text, d)) << ::testing::PrintToString(d);

  // Reads as !(AB || (CD && WX)). The set {AB} tells the groupings apart: here the inner part is
  // true and the whole false, while (AB || CD) && WX would be false without WX and make the whole
  // true.
  const std::string nested = " (!(AB || CD && !(!WX)))";
  for (const Defines& d : std::vector<Defines>{{}, {"WX"}, {"CD"}}) EXPECT_TRUE(eval(nested, d));
  for (const Defines& d : std::vector<Defines>{{"CD", "WX"}, {"AB"}, {"AB", "CD", "WX"}}) {
    EXPECT_FALSE(eval(nested, d));
  }
}

TEST_F(Condition, MalformedConditionsCarryTheirError) {
  struct Case {
    const char* text;
    // The message is searched for, not compared whole, so an entry may stop early. The parse
    // errors end at "LALR state #" and thus do not depend on how the states of the grammar are
    // numbered.
    const char* message;  // what follows "Invalid conditional expression 'TEXT': "
  };
  for (const Case& c : {Case{" (AB XY)", "Parse error: LALR state #"},
                        Case{" ()", "Parse error: LALR state #"},
                        Case{" AB)", "Parse error: LALR state #"},
                        Case{" A;", "Unexpected ';'"},
                        Case{" (A @ && B)", "Unexpected '@'"},
                        Case{" (!@A)", "Unexpected '@'"},
                        Case{" (A $ B)", "Parse error: LALR state #"},
                        Case{" (\xEA)", "Unexpected '\xEA'"},  // names are ASCII
                        Case{" (0X10)", "Parse error: LALR state #"},
                        Case{" (010)", "Parse error: LALR state #"},
                        Case{" (00.5)", "Parse error: LALR state #"},
                        Case{" (.5e1)", "Parse error: LALR state #"},
                        Case{" (1_0 == 10)", "Parse error: LALR state #"},
                        Case{" (0x)", "Parse error: LALR state #"},
                        Case{" (1..5)", "Unexpected '.'"},
                        Case{" (a . b)", "Unexpected '.'"},
                        Case{" (a. b)", "Unexpected '.'"},
                        Case{" (a.1)", "Parse error: LALR state #"},
                        Case{" (\"a\"(1))", "Parse error: LALR state #"},
                        Case{" ((a)(1))", "Parse error: LALR state #"},
                        Case{" (f(1)(2))", "Parse error: LALR state #"},
                        Case{" (a!(1))", "Parse error: LALR state #"},
                        Case{" (f(,))", "Parse error: LALR state #"},
                        Case{" (f(1,))", "Parse error: LALR state #"},
                        Case{" (a ? b : c)", "Unexpected '?'"},
                        Case{" (a[1])", "Unexpected '['"},
                        Case{" (\"\\377\")",
                             "Invalid escape sequence \\3. Values greater than \\177 are not "
                             "allowed. Use \\u00ff instead."},
                        Case{" (\"\\0\")", "Invalid escape sequence \\0"},
                        Case{" (\"\\uD800\")",
                             "Invalid escape sequence \\u. UTF-16 surrogates are not allowed in "
                             "strings."},
                        Case{" (\"\\u{DFFF}\")",
                             "Invalid escape sequence \\u. UTF-16 surrogates are not allowed in "
                             "strings."},
                        Case{" (\"\\u{110000}\")",
                             "Invalid escape sequence \\u. Maximum allowed value for unicode "
                             "escape sequence is \\u{10FFFF}"},
                        Case{" (\"\\u{}\")",
                             "Invalid escape sequence \\u. Must be followed by a hexadecimal "
                             "sequence enclosed in curly brackets."},
                        Case{" ('${\"\\q\"}' == \"x\")", "Invalid escape sequence \\q"},
                        Case{" (A &&& B)", "Parse error: LALR state #"},
                        Case{" (\"\\q\" == a)", "Invalid escape sequence \\q"},
                        Case{" (\"\\xFF\" == a)",
                             "Invalid escape sequence \\x. Values greater than \\x7f are not "
                             "allowed. Use \\u00FF instead."}}) {
    try {
      eval(c.text, {});
      // Reached when eval returns at all: a malformed text must not be given a value, neither true
      // nor false.
      ADD_FAILURE() << c.text;
    } catch (const ConditionalExpressionException& e) {
      // The exception keeps the text exactly as passed in, with its leading blank.
      EXPECT_EQ(e.expression, c.text);
      std::string prefix =
          std::string("Invalid conditional expression '") + c.text + "': " + c.message;
      EXPECT_NE(std::string(e.what()).find(prefix), std::string::npos) << e.what();
      // An ASSERT and not an EXPECT, because rethrowing a null exception_ptr on the next line
      // would be undefined behaviour.
      ASSERT_TRUE(e.cause);
      EXPECT_THROW(std::rethrow_exception(e.cause), zorvik::Error);
    }
  }
  // The parse error names the token.
  try {
    eval(" (AB XY)", {});
  } catch (const ConditionalExpressionException& e) {
    EXPECT_NE(std::string(e.what()).find("Token #4 (\"Ident\") \"XY\""), std::string::npos);
  }
  // The shared tokeniser and parser start afresh for the next condition.
  EXPECT_TRUE(eval(" (AB)", {"AB"}));
}

namespace {

// A random condition: from the grammar (mostly valid, with values that make comparisons and
// versions fail now and then), or a soup of tokens and junk (mostly invalid).
class ConditionGenerator {
 public:
  // The seed fixes the sequence for a given standard library, so a failing condition turns up
  // again in the next run. The engine's numbers are laid down by the standard, but how
  // uniform_int_distribution maps them is left to the library.
  explicit ConditionGenerator(uint32_t seed) : random_(seed) {}

  // One text in four is a soup of 1 to 12 tokens, each followed by one blank or none, so
  // neighbours may merge into other tokens. The rest are a parenthesised expression. Both begin
  // with a blank, like text collected after "#if".
  std::string next() {
    std::string text = " ";
    if (pick(4) == 0) {
      size_t n = 1 + pick(12);
      for (size_t i = 0; i < n; ++i) text += oneOf(kSoup) + std::string(pick(2), ' ');
    } else {
      text += "(";
      expression(text, 0);
      text += ")";
    }
    return text;
  }

 private:
  // Chosen to fit the defines of the test that uses them: a, b, x, n, v and my_flag have values
  // there. Some atoms fail on purpose, in both ways: "\q" is a syntax error wherever it stands,
  // while version("1.2") and f() fail when they are evaluated.
  static constexpr const char* kAtoms[] = {"a",
                                           "b",
                                           "x",
                                           "n",
                                           "v",
                                           "my_flag",
                                           "true",
                                           "false",
                                           "1",
                                           "0",
                                           "5",
                                           "0x10",
                                           "1.5",
                                           ".5",
                                           "1.",
                                           "\"1\"",
                                           "\"abc\"",
                                           "''",
                                           "'1.2.3'",
                                           "\"\\x41\"",
                                           "\"\\q\"",
                                           "'${a}'",
                                           "'${\"}\"}'",
                                           "version(\"1.2.3\")",
                                           "version(\"1.2\")",
                                           "version('4.0.0-rc.1+b')",
                                           "f(\"1\")",
                                           "f()",
                                           "f(a, 1)",
                                           "a.b",
                                           "a .b",
                                           "(a).b",
                                           "\"s\".b",
                                           "1.b",
                                           "a!",
                                           "~a",
                                           "a++",
                                           "--a",
                                           "...a",
                                           "$a",
                                           "x.y(1)"};
  // Mixes operators that conditions support with ones haxe parses and then refuses with
  // "Unsupported operation", such as + and =>. The mix also exercises precedence, which decides
  // the error that comes first.
  static constexpr const char* kBinary[] = {"||",  "&&",  "==", "!=", "<", "<=", ">",
                                            ">=",  "+",   "-",  "*",  "&", "|",  "%",
                                            ">>>", "...", "=",  "=>", "+="};
  // Holds pieces that cannot stand on their own, such as an unclosed string, a lone parenthesis
  // and the call opening "f(", so most sequences break off in the middle of a construct.
  static constexpr const char* kSoup[] = {
      "a", "b",   "5",       "\"s\"", "(",      ")", "!",  "-", "||",  "&&", "==", "<",   "$",  "@",
      ";", "&&&", "version", ",",     "\"open", ".", ".b", "?", "...", "=>", "f(", "0X1", "010"};

  // Gives 0 to n - 1, as the distribution includes both ends. n must be at least 1: with 0 the
  // unsigned subtraction would wrap to the largest size_t.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  template <size_t N>
  std::string oneOf(const char* const (&items)[N]) {
    return items[pick(N)];
  }
  void expression(std::string& text, int depth) {
    // Two in five choices give an atom, and one in five each a unary operator, parentheses or a
    // binary operator. Below depth 4 only atoms are left, so nesting is bounded and an expression
    // has at most 32 atoms, from five levels of binary operators.
    switch (depth > 4 ? 0 : pick(5)) {
      case 0:
      case 1: text += oneOf(kAtoms); break;
      case 2:
        // A minus comes up one time in three. Since it is accepted on numeric literals but refused
        // on names, this also produces evaluation errors.
        text += pick(3) == 0 ? "-" : "!";
        expression(text, depth + 1);
        break;
      case 3:
        text += "(";
        expression(text, depth + 1);
        text += ")";
        break;
      default:
        // No parentheses go around the operands, so the tree is settled by the precedence of the
        // operators and not by the order in which they were generated here.
        expression(text, depth + 1);
        text += std::string(pick(2), ' ') + oneOf(kBinary) + std::string(pick(2), ' ');
        expression(text, depth + 1);
    }
  }

  std::mt19937 random_;
};

// What a path makes of a condition: its value, or the message of its failure, and whether
// that failure is one of evaluation.
std::string outcomeOf(const std::function<bool(bool)>& evaluate) {
  // The argument passed to evaluate says whether the condition is to be evaluated or just checked.
  // Success gives "true" or "false"; a failure gives its kind, a colon and the full message.
  try {
    bool value = evaluate(true);
    return value ? "true" : "false";
  } catch (const ConditionalExpressionException& e) {
    bool syntax = false;
    try {
      // Asks again with evaluation off. A syntax error is thrown in that case too, but an
      // evaluation error is not, so a second exception marks the failure as one of syntax. For (x
      // == 5) with x=abc the first call throws and this one returns, giving "evaluation: ...".
      evaluate(false);
    } catch (const ConditionalExpressionException&) {
      syntax = true;
    }
    return std::string(syntax ? "syntax: " : "evaluation: ") + e.what();
  }
}

}  // namespace

// The fast path and the tree path agree on every condition: the same value, and where the
// fast path fails, the tree path fails the same way (a syntax error, or an evaluation error).
TEST_F(Condition, FastPathAgreesWithTheTree) {
  // The loop below runs through this pointer, so the test has to stop here when the grammar offers
  // no fast path.
  ASSERT_TRUE(conditionEngine().fastPath) << "the condition grammar should take the fast path";
  processor.defines = {"a", "x=abc", "v=1.2.3", "n=5", "my-flag", "b=0"};
  processor.indexDefines();
  DefineTable defines(processor.defines);
  // The machine and the state stack are this test's own and are reused for all the conditions, so
  // anything a run left behind from the previous text would show up as a disagreement.
  ConditionMachine machine;
  std::vector<int32_t> states;
  ConditionGenerator generator(20261224);
  size_t outcomes[3] = {};  // true or false, evaluation errors, syntax errors
  for (int i = 0; i < 20000; ++i) {
    std::string text = generator.next();
    using Outcome = FastConditionPath::Outcome;
    // Called directly, because evaluateCondition falls back to the tree for a syntax error and
    // would hide a wrong verdict of the fast path.
    Outcome outcome = conditionEngine().fastPath->run(text, defines, machine, states);
    std::string fast = outcome == Outcome::True      ? "true"
                       : outcome == Outcome::False   ? "false"
                       : outcome == Outcome::Invalid ? "syntax"
                                                     : "evaluation";
    std::string tree =
        outcomeOf([&](bool e) { return processor.evaluateConditionByTree(text, e); });
    // Compares the kind alone, since the fast path's outcome has no message. "syntax: ..." is cut
    // at its first colon to "syntax"; "true" has no colon, so find gives npos and substr keeps the
    // whole word.
    ASSERT_EQ(fast, tree.substr(0, tree.find(':'))) << text << "\n" << tree;
    // The program's answer: the fast path's value or evaluation error, or the tree path's
    // syntax error, each with the tree path's exact message.
    ASSERT_EQ(outcomeOf([&](bool e) { return processor.evaluateCondition(text, e); }), tree);
    // Both truth values count in slot 0, evaluation errors in slot 1 and syntax errors in slot 2.
    ++outcomes[outcome == Outcome::Invalid ? 2 : outcome == Outcome::EvaluationError ? 1 : 0];
  }
  // The generator reaches every kind of outcome.
  for (size_t kind = 0; kind < 3; ++kind) EXPECT_GT(outcomes[kind], 1000u) << kind;
}

// A million nested parentheses evaluate on both paths without recursion.
TEST_F(Condition, AMillionNestedParentheses) {
  const size_t depth = 1000000;
  // x is defined without a value and so equals "1", which makes the first check true. Without the
  // define the comparison is false, so the value must really come up from the innermost level.
  std::string text = " " + std::string(depth, '(') + "x == \"1\"" + std::string(depth, ')');
  EXPECT_TRUE(eval(text, {"x"}));
  EXPECT_FALSE(eval(text, {}));
  // The same depth with a failure at the bottom: "abc" cannot be compared with the number 5, and
  // the error has to be reported with the whole condition text.
  std::string bad = " " + std::string(depth, '(') + "x == 5" + std::string(depth, ')');
  EXPECT_THROW(eval(bad, {"x=abc"}), ConditionalExpressionException);
}

// Several runs at once in different threads share the grammar and nothing else: each gets
// the output it would get alone. The sanitizer build checks for races on shared state.
TEST_F(Condition, RunsInSeveralThreadsAtOnce) {
  std::string source;
  for (int i = 0; i < 200; ++i) {
    // The define sets reach different branches: A alone keeps a, C keeps a through the right side
    // of ||, and D=3 fails the first condition and keeps d. The repeated blocks also make a run
    // meet the same conditions again.
    source += "#if (A && !B || (C))\na\n#elseif (D >= 2)\nd\n#else\ne\n#end\n";
  }
  const std::vector<Defines> defineSets = {{},      {"A"},      {"A", "B"},
                                           {"D=3"}, {"C", "D"}, {"B", "D=2"}};
  std::vector<std::string> expected;
  // The reference outputs are made one after another, before a thread starts. From then on the
  // threads just read this vector.
  for (const Defines& d : defineSets) expected.push_back(Ondrel::preprocessString(source, d));

  constexpr size_t kThreads = 6;
  // One counter per thread, sized in advance, so no two threads write to the same element. The
  // counts are read after the joins, which also keeps the assertions on the main thread.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. The rest
    // is taken by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 20; ++round) {
        // In the same round the six threads use six different define sets, so a value leaking
        // between runs would give wrong output. Thread 4 in round 3 takes set 7 % 6 = 1. In 20
        // rounds a thread goes through every set at least three times.
        size_t which = (t + round) % defineSets.size();
        if (Ondrel::preprocessString(source, defineSets[which]) != expected[which]) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// What the program remembers holds for the defines it was found with: after a change of
// the defines and indexDefines(), the same text is evaluated again.
TEST(RememberedConditions, ForgottenWhenTheDefinesChange) {
  useTestGrammar();
  Ondrel processor;
  processor.defines = {"A"};
  processor.indexDefines();
  EXPECT_TRUE(processor.evaluateCondition(" (A && !B)"));
  // The same text again under the same defines, so that a remembered value can answer before the
  // defines change.
  EXPECT_TRUE(processor.evaluateCondition(" (A && !B)"));
  processor.defines = {"A", "B"};
  // Replaces the table and drops the remembered values with it. Without this call the processor
  // would go on reading the table built from A alone, and the condition would still be true.
  processor.indexDefines();
  EXPECT_FALSE(processor.evaluateCondition(" (A && !B)"));
}

}  // namespace ondrel
