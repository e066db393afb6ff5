// ondrel against the Haxe compiler itself: for each program and define set, Haxe must print
// the same lines for the original (with -D) as for ondrel's output (without), line numbers
// and error positions included. Skipped when no haxe is installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "support/run_binary.h"
#include "support/scratch_folder.h"

namespace ondrel::testing {

namespace {

using Defines = std::vector<std::string>;

struct Program {
  const char* fixture;
  std::vector<Defines> defineSets;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.fixture; }

const std::vector<Defines> kEverySet = {{},          {"A"},           {"B"},      {"C"},
                                        {"A", "B"},  {"A", "C"},      {"B", "C"}, {"A", "B", "C"},
                                        {"my.flag"}, {"my.flag", "A"}};

class AgainstHaxe : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    haxe = findOnPath("haxe");
    if (haxe.empty()) GTEST_SKIP() << "haxe is not installed; scripts/install-deps installs it";
  }

  // Runs `haxe -D ... -main Main --interp` in `dir`; output and errors as one text.
  std::string runHaxe(const std::string& dir, const Defines& defines) {
    std::vector<std::string> args;
    for (const std::string& d : defines) {
      args.push_back("-D");
      args.push_back(d);
    }
    for (const char* a : {"-main", "Main", "--interp"}) args.push_back(a);
    RunResult r = runBinary(haxe, args, dir);
    return "exit " + std::to_string(r.exitCode) + "\n" + r.out + r.err;
  }

  // Under each of `sets`, ondrel's output of `source` keeps its length, and haxe prints the
  // same lines for it (read without defines) as for `source` under the set, one at least.
  void expectSameLinesAsHaxe(const std::string& source, const std::vector<Defines>& sets) {
    ScratchFolder originalFolder, preprocessedFolder;
    const std::string& original = originalFolder.path();
    const std::string& preprocessed = preprocessedFolder.path();
    writeFile(original + "/Main.hx", source);
    for (const Defines& defines : sets) {
      std::string shown = ::testing::PrintToString(defines);
      std::vector<std::string> args = {"Main.hx", "/o:" + preprocessed + "/Main.hx"};
      for (const std::string& d : defines) args.push_back("/d:" + d);
      RunResult ondrel = runBinary(ONDREL_BINARY, args, original);
      ASSERT_EQ(ondrel.exitCode, 0) << shown << "\n" << ondrel.out;
      ASSERT_EQ(readFile(preprocessed + "/Main.hx").size(), source.size());

      std::string expected = runHaxe(original, defines);
      EXPECT_EQ(runHaxe(preprocessed, {}), expected) << shown;
      EXPECT_NE(expected.find("Main.hx:"), std::string::npos) << expected;
    }
  }

  std::string haxe;
};

}  // namespace

TEST_P(AgainstHaxe, SameLinesAsTheOriginal) {
  const Program& program = GetParam();
  expectSameLinesAsHaxe(readFile(std::string(ONDREL_TESTDATA) + "/haxe/" + program.fixture),
                        program.defineSets);
}

// Unselected branches holding strings, regular expressions, divisions and doc comments
// come out blank, and the lexical forms haxe reads in one way are read in that way: the
// original under -D and ondrel's output print the same.
const char* const kUnselectedPrograms[] = {
    R"(class Main {
    /** Shown only with A. */
    #if A
    /** The doc of f, unselected without A. */
    static function f() return "a/b" + 'c' + ~/x\/y/.match("x/y");
    #else
    static function f() return "none";
    #end
    static function main() {
        var x = 10;
        #if B x = Std.int(x / 2); var s = "#end"; var r = ~/a#else/; /* #end */ // #else
        #elseif A x = Std.int(8 /**//2); trace('#if B');
        #else x = x * 3 /* c */* 2;
        #end
        trace(x);
        trace(f());
        #if !B var t = "only without B"; trace(t); #end
        #if A//c
        trace("A");#end
        #if B x++;#end /*/ #end */
        trace("end " + x); // ends at a carriage return: trace("no");)"
    "\r"
    R"(trace("cr");
    }
})",
    R"(class Main {
    static function main() {
        #if (A || B)
        var s = 'single #if C \' " ' + "double \" ' #end";
        #if C trace(s.length / 2); #else trace(~/[#]end/i.match(s)); #end
        #else
        var s = "never\\"; /** doc */ trace(s / 3);
        #end
        trace("done");
    }
} // a line comment ends the input)",
};

TEST_F(AgainstHaxe, UnselectedLiteralsAndCommentsComeOutBlank) {
  for (const char* source : kUnselectedPrograms) {
    SCOPED_TRACE(source);
    expectSameLinesAsHaxe(source, kEverySet);
  }
}

// Code inside single-quoted strings, directives in it included; control bytes other than
// haxe's whitespace in unselected text; a "#!" first line. Lines end in LF, CR and CRLF.
const char* const kLexicalProgram =
    "#!/usr/bin/env haxe\n"
    "class Main {\n"
    "    static function main() {\n"
    "        var x = 1;\n"
    "        trace('${'#end'} ${ { x; } } $${x} $$${x} ${ /* } */ x }');\r"
    "        trace('a ${ #if A \"A\" #elseif B \"B\" #else \"none\" #end } z');\r\n"
    "        trace('${ '${ #if B x + 1 #else x #end }' } ${ \"{\" }\"}');\n"
    "        #if C\n"
    "        /* a form feed \x0c, a vertical tab \x0b, \x1c and \x1f */ trace('${ #if (a $ b) "
    "}');\n"
    "        #end\n"
    "        #if !A trace(\"not A\"); #end\r"
    "        #line 200\n"
    "        trace(\"renumbered\");\n"
    "        trace(\"end\");\n"
    "    }\n"
    "}\n";

TEST_F(AgainstHaxe, StringCodeAndControlBytesAsHaxeReadsThem) {
  expectSameLinesAsHaxe(kLexicalProgram, {{}, {"A"}, {"B"}, {"A", "B"}});
}

// An #error in selected text: ondrel names the line haxe names, with haxe's text.
TEST_F(AgainstHaxe, ErrorMessagesAsHaxeReportsThem) {
  const char* const bodies[] = {
      "#error \"Using SocketHost requires compiling with -lib hxbit\"",
      "#error 'single ${x} quotes'",
      "#error \"escapes \\x41\\u{1F600}.\"",
      "#error",
      "#error /* a comment */ \"not the message\"",
      "#line 40\n#error \"after #line\"",
      "\r\r#if A #else #error \"after carriage returns\" #end",
  };
  for (const char* body : bodies) {
    ScratchFolder scratch;
    const std::string& dir = scratch.path();
    std::string source =
        std::string("class Main {\n  static function main() {}\n}\n") + body + "\n";
    writeFile(dir + "/Main.hx", source);
    RunResult ondrel = runBinary(ONDREL_BINARY, {"Main.hx", "/o:out.hx"}, dir);
    std::string haxe = runHaxe(dir, {});
    // "Main.hx:LINE: character N : TEXT" against "Main.hx:LINE: characters A-B : TEXT".
    size_t ours = ondrel.out.find(": character ");
    size_t theirs = haxe.find(": character");
    ASSERT_NE(ours, std::string::npos) << ondrel.out;
    ASSERT_NE(theirs, std::string::npos) << haxe;
    std::string line = ondrel.out.substr(0, ours);
    EXPECT_EQ(haxe.substr(haxe.rfind('\n', theirs) + 1, theirs - haxe.rfind('\n', theirs) - 1),
              line)
        << body;
    std::string text = ondrel.out.substr(ondrel.out.find(" : ", ours) + 3);
    text = text.substr(0, text.find_first_of("\r\n"));
    size_t haxeText = haxe.find(" : ", theirs) + 3;
    EXPECT_EQ(haxe.substr(haxeText, haxe.find('\n', haxeText) - haxeText), text) << body;
  }
}

// Conditions with values: define values given as NAME=VALUE (names haxe does not reserve),
// strings, numbers, version(), comparisons and their coercions, and errors in conditions
// haxe does not evaluate; parentheses inside strings and comments of a condition.
const char* const kValueProgram = R"hx(class Main {
    static function main() {
        #if (ver >= 4) trace("ver >= 4"); #elseif (ver >= 3) trace("ver >= 3"); #else trace("old"); #end
        #if (ver < 4.2) trace("ver < 4.2"); #end
        #if (es == 5 && es != "6") trace("es 5"); #elseif (es > 5) trace("es > 5"); #end
        #if (name == "js" || name == 'cpp') trace("name " + 'js or cpp'); #end
        #if (full >= version("4.1.0")) trace("full >= 4.1.0"); #end
        #if (full < version("4.2.5-rc.1")) trace("full < rc"); #end
        #if (my_flag) trace("my_flag"); #end
        #if (!big && (ten < nine)) trace("strings compare byte by byte"); #end
        #if (flag || (name == 5)) trace("|| stops at the left"); #end
        #if !flag #if (name < 1) trace("never"); #end #end
        #if (flag) #elseif (version("bad") > full) trace("never"); #end
        #if ("" && "0" && !missing && 1 && !0) trace("truth"); #end
        #if (-1 < 0 && !(missing != 1) && !(missing == missing)) trace("null"); #end
        #if (name /* ) */ == "js" || name == ")(" || name == 'c\'(') trace("name js, in ( )"); #end
        #if (flag /* || big) */ && !big) trace("a comment holds a paren"); #end
        trace("done");
    }
})hx";

const std::vector<Defines> kValueSets = {
    {"ver=4.205", "es=5", "name=js", "full=4.2.5", "my-flag", "ten=10", "nine=9", "flag"},
    {"ver=3", "es=6", "name=cpp", "full=4.0.0", "ten=10", "nine=9", "flag", "big"},
    {"ver=4.205", "ver=2", "es=7", "name=hl", "full=4.2.5-rc.2", "flag", "ten=1", "nine=2"},
    {"flag", "name=abc", "full=4.1.0"},
};

TEST_F(AgainstHaxe, ValueConditionsAsHaxeEvaluatesThem) {
  expectSameLinesAsHaxe(kValueProgram, kValueSets);
}

// Every form haxe parses in a condition: calls, fields, paths and the operators haxe refuses
// where it does not evaluate them, bare numbers and strings as haxe's lexer ends them, and
// single-quoted strings with code.
const char* const kEveryFormProgram = R"hx(class Main {
    static function main() {
        #if (nothing && f(1, "a", B.c) && g() && (a ... b) && (a = 1) && ~x && a++ && "s".b) trace("never"); #end
        #if (true || (a => b) || (a += 1) || (1 % 2 * 3 << 4 | 5) || f(1).b || (a).b) trace("|| stops at true"); #end
        #if (my.name == "js" && my .name != 'x${")"}') trace("paths"); #end
        #if true #elseif (version(WX)) trace("never"); #elseif ((a).b) trace("never"); #end
        #if (flag!) trace("postfix !"); #else trace("flag"); #end
        #if (version("1.2.3-rc.1+b") == version("1.2.3-rc.1")) trace("build dropped"); #end
        #if ('${'#end'}' == "${'#end'}" && '${/* } */a}' == "${a}") trace("one string"); #end
        #if 010; trace("never"); #else trace("zero"); #end
        #if "x" trace("bare string"); #end
        #if !'x' trace("never"); #end
        trace("done");
    }
})hx";

TEST_F(AgainstHaxe, EveryFormHaxeParsesInACondition) {
  expectSameLinesAsHaxe(kEveryFormProgram, {{}, {"flag", "my.name=js"}, {"my.name=ts"}, {"WX=1"}});
}

// Random programs of #if lines whose conditions hold every form haxe parses (calls, fields,
// the operators haxe refuses) wherever haxe does not evaluate them: after a decided && or ||,
// in an #elseif after a taken branch, in a skipped block. What is evaluated never fails, so
// both runs print a line for every condition that holds.
class RandomConditions {
 public:
  explicit RandomConditions(uint32_t seed) : random_(seed) {}

  std::string program(int lines) {
    std::string text = "class Main {\n    static function main() {\n";
    for (int i = 0; i < lines; ++i) {
      std::string n = std::to_string(i);
      switch (pick(4)) {
        case 0:
          text += "        #if true trace(" + n + "); #elseif (" + any(0) + ") trace(-1); #end\n";
          break;
        case 1: text += "        #if false #if (" + any(0) + ") trace(-1); #end #end\n"; break;
        default:
          text += "        #if (" + safe(0) + ") trace(" + n + "); #else trace(\"not " + n +
                  "\"); #end\n";
      }
    }
    return text + "        trace(\"done\");\n    }\n}\n";
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  template <size_t N>
  const char* oneOf(const char* const (&items)[N]) {
    return items[pick(N)];
  }

  // A condition whose evaluation never fails.
  std::string safe(int depth) {
    static constexpr const char* kAtoms[] = {"A",
                                             "B",
                                             "C",
                                             "my.flag",
                                             "my .flag",
                                             "nothing",
                                             "true",
                                             "false",
                                             "\"x\"",
                                             "1",
                                             "0",
                                             "A == \"1\"",
                                             "B != 'x${\")\"}'",
                                             "version(\"1.2.3-rc.1+b\") < version(\"1.2.3\")",
                                             "C!",
                                             "$A"};
    switch (depth > 3 ? 0 : pick(7)) {
      case 0:
      case 1: return oneOf(kAtoms);
      case 2: return "!" + safe(depth + 1);
      case 3: return "(" + safe(depth + 1) + (pick(2) ? " && " : " || ") + safe(depth + 1) + ")";
      case 4: return "(true || " + any(depth + 1) + ")";
      case 5: return "(false && " + any(depth + 1) + ")";
      default: return "(" + safe(depth + 1) + ")";
    }
  }

  // Any condition haxe parses; its evaluation may fail.
  std::string any(int depth) {
    static constexpr const char* kAtoms[] = {"f()",
                                             "f(1, A, \"s\")",
                                             "a.b(1)",
                                             "(A).b",
                                             "\"s\".b",
                                             "f(1).b",
                                             "1 + 2",
                                             "~A",
                                             "A++",
                                             "--1",
                                             "-A",
                                             "version(A)",
                                             "version((\"1.0.0\"))",
                                             "...A",
                                             "1.b",
                                             "0x1F % 3"};
    static constexpr const char* kBinary[] = {" + ",  " - ",  " * ",   " % ", " << ", " >>> ",
                                              " | ",  " ^ ",  " ... ", " = ", " += ", " => ",
                                              " == ", " && ", " || ",  " >= "};
    switch (depth > 3 ? 0 : pick(4)) {
      case 0: return pick(3) ? oneOf(kAtoms) : safe(depth + 1);
      case 1: return "(" + any(depth + 1) + oneOf(kBinary) + any(depth + 1) + ")";
      case 2: return std::string(pick(2) ? "!" : "~") + "(" + any(depth + 1) + ")";
      default: return "g(" + any(depth + 1) + ", " + any(depth + 1) + ")";
    }
  }

  std::mt19937 random_;
};

TEST_F(AgainstHaxe, RandomProgramsWithEveryFormWhereHaxeDoesNotEvaluateIt) {
  for (uint32_t seed : {20261225u, 7u}) {
    std::string source = RandomConditions(seed).program(40);
    SCOPED_TRACE(source);
    expectSameLinesAsHaxe(source, {{}, {"A", "B=x)", "my.flag"}, {"C", "B"}});
  }
}

// A condition haxe rejects when it evaluates it: both fail, and ondrel names its line.
TEST_F(AgainstHaxe, InvalidConditionsFailForBoth) {
  struct Case {
    const char* condition;
    Defines defines;
    const char* message;
  };
  for (const Case& c :
       {Case{"(name < 5)", {"name=abc"}, "Cannot compare string \"abc\" and float 5."},
        Case{"(full > version(\"4.2\"))", {}, "Invalid version string \"4.2\""},
        Case{"(full == version(\"1.0.0\"))", {"full=4"}, "Invalid version string \"4\""},
        Case{"(1 + 2)", {}, "Unsupported operation"},
        Case{"(-name)", {}, "Invalid condition expression"},
        Case{"(name || f(1))", {}, "Invalid condition expression"},
        Case{"(version(name))", {"name=1.2.3"}, "Invalid condition expression"},
        Case{"(name.b.c || name = 1)", {"name"}, "Unsupported operation"},
        Case{"(\"\\377\")", {}, "Invalid escape sequence \\3. Values greater than \\177"}}) {
    ScratchFolder originalFolder, preprocessedFolder;
    const std::string& original = originalFolder.path();
    const std::string& preprocessed = preprocessedFolder.path();
    std::string source = std::string("class Main {\n  static function main() {\n    #if ") +
                         c.condition + " trace(1); #end\n  }\n}\n";
    writeFile(original + "/Main.hx", source);
    std::vector<std::string> args = {"Main.hx", "/o:" + preprocessed + "/Main.hx"};
    for (const std::string& d : c.defines) args.push_back("/d:" + d);
    RunResult ondrel = runBinary(ONDREL_BINARY, args, original);
    EXPECT_EQ(ondrel.exitCode, 1) << c.condition;
    EXPECT_EQ(ondrel.out.rfind("Main.hx:3: character ", 0), 0u) << ondrel.out;
    EXPECT_NE(ondrel.out.find(std::string("': ") + c.message), std::string::npos) << ondrel.out;
    std::string haxe = runHaxe(original, c.defines);
    EXPECT_EQ(haxe.rfind("exit 1\n", 0), 0u) << haxe;
    EXPECT_NE(haxe.find(c.message), std::string::npos) << haxe;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, AgainstHaxe,
                         ::testing::Values(Program{"Chains.hx", kEverySet},
                                           Program{"Lexical.hx", kEverySet},
                                           Program{"TypeError.hx", {{}, {"A"}, {"B"}, {"A", "B"}}}),
                         [](const auto& info) {
                           std::string name = info.param.fixture;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace ondrel::testing
