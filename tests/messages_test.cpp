// Every message is one line: input text that a message quotes (a condition, a define value,
// a file name) is shown escaped, nothing in it cuts the message short, and every line of a
// tree run names its file.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

using OndrelMessages = ProgramTest;

// `text` is exactly one console line.
bool isOneLine(const std::string& text) {
  size_t end = text.find(kLineEnd);
  return end != std::string::npos && end + kLineEnd.size() == text.size() &&
         text.find_first_of(std::string("\r\n\0", 3)) == end;
}

}  // namespace

TEST_F(OndrelMessages, QuotedConditionsAndValuesAreEscapedOntoOneLine) {
  struct Case {
    std::string source;
    std::vector<std::string> defines;
    std::string shown;  // part of the message
  };
  const Case cases[] = {
      {"#if (a\n&&\r\n)\nx\n#end\n", {}, "Invalid conditional expression ' (a\\n&&\\r\\n)': "},
      {"#if (x == 5) y #end",
       {"/d:x=a\nb\\c"},
       "Cannot compare string \"a\\nb\\\\c\" and float 5."},
      {"#if (x == 5) y #end", {"/d:x=a\\b"}, "Cannot compare string \"a\\b\" and float 5."},
      {std::string("#if (a \0 b) x #end", 18),
       {},
       "Invalid conditional expression ' (a \\x00 b)': "},
      {"#\t", {}, "Invalid preprocessor directive '#\\t'"},
  };
  for (const Case& c : cases) {
    writeFile(path("a.hx"), c.source);
    std::vector<std::string> args = {"a.hx", "/o:out.hx"};
    args.insert(args.end(), c.defines.begin(), c.defines.end());
    RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 1) << c.shown;
    EXPECT_TRUE(isOneLine(r.out)) << r.out;
    EXPECT_EQ(r.out.rfind("a.hx:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
  }
  // A zero byte does not end the message: the parser's error after it is there too.
  writeFile(path("a.hx"), std::string("#if (a \0 b) x #end", 18));
  RunResult zero = run({"a.hx", "/o:out.hx"});
  EXPECT_NE(zero.out.find("(a \\x00 b)': Unexpected '\\x00'"), std::string::npos) << zero.out;
}

#ifndef _WIN32
// A file name with a line break cannot forge a second message, in a single run or a tree.
TEST_F(OndrelMessages, FileNamesAreEscaped) {
  const std::string forged = "a\nB.hx:1: character 1 : forged.hx";
  makeDirectories(path("in"));
  writeFile(path("in/" + forged), "#end");
  RunResult tree = run({"in", "/o:out"});
  EXPECT_EQ(tree.exitCode, 1);
  EXPECT_EQ(tree.out,
            "in/a\\nB.hx:1: character 1 : forged.hx:1: character 4 : '#end' without "
            "matching '#if'\n");
  RunResult single = run({"in/" + forged, "/so"});
  EXPECT_EQ(single.err, tree.out);
  RunResult missing = run({"no\nsuch.hx", "/so"});
  EXPECT_EQ(missing.err,
            "IOError: Cannot open input file 'no\\nsuch.hx': No such file or directory\n");
  RunResult switchProblem = run({"a.hx", "/so", "/x\nIOError: forged"});
  EXPECT_NE(switchProblem.err.find("Unknown switch: \"/x\\nIOError: forged\""), std::string::npos)
      << switchProblem.err;
}

#if defined(__SANITIZE_ADDRESS__)
#define ONDREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDREL_UNDER_ASAN 1
#endif
#endif

// Running out of memory on one file of a tree is reported for that file.
TEST_F(OndrelMessages, OutOfMemoryInATreeNamesTheFile) {
#ifdef ONDREL_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  makeDirectories(path("in"));
  writeFile(path("in/Big.hx"), "#if " + std::string(16 << 20, 'a') + " x #end");
  writeFile(path("in/Small.hx"), "#if a x #end");
  int code = runShell(
      "ulimit -v 32768 && exec '" + std::string(ONDREL_BINARY) + "' in /o:out > report 2>&1", dir);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(readFile(path("report")), "in/Big.hx: OutOfMemory: not enough memory\n");
  EXPECT_TRUE(fileExists(path("out/Small.hx")));
}
#endif

}  // namespace ondrel::testing
