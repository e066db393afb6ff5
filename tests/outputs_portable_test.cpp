// Outputs end to end on every system: a named output changes only when the run succeeds,
// and with /so standard output carries the text alone. The cases that need what
// one system alone has are in outputs_test.cpp (POSIX) and outputs_windows_test.cpp.

#include <gtest/gtest.h>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

using OndrelOutputs = ProgramTest;

}  // namespace

TEST_F(OndrelOutputs, AFailedRunLeavesTheOldOutputAndNoTemporaryFile) {
  // Early and late errors: the late one comes after several blocks were written out.
  for (const std::string& bad : {std::string("\"open"), std::string(300000, 'x') + "\n#end"}) {
    writeFile(path("bad.hx"), bad);
    writeFile(path("out.hx"), "old content");
    RunResult r = run({"bad.hx", "/o:out.hx"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(path("out.hx")), "old content");
    EXPECT_EQ(listNames(dir), (std::vector<std::string>{"bad.hx", "out.hx"}));
  }
  RunResult fresh = run({"bad.hx", "/o:new.hx"});
  EXPECT_EQ(fresh.exitCode, 1);
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"bad.hx", "out.hx"}));
}

TEST_F(OndrelOutputs, ASuccessfulRunReplacesTheFile) {
  writeFile(path("a.hx"), "#if A\r\nkept\r\n#end\r\n");
  writeFile(path("out.hx"), "old content, longer than the new one");
  RunResult r = run({"a.hx", "/o:out.hx", "/d:A"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(path("out.hx")), "     \r\nkept\r\n    \r\n");  // CR LF kept as read
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.hx", "out.hx"}));
}

// With /so standard output holds the text alone, cut where the run stopped; every message
// goes to standard error.
TEST_F(OndrelOutputs, WithSoMessagesStayOffTheText) {
  // Enough text for the first blocks to be written before the error stops the run.
  writeFile(path("mid.hx"), std::string(300000, 'x') + "#end");
  RunResult mid = run({"mid.hx", "/so"});
  EXPECT_EQ(mid.exitCode, 1);
  EXPECT_GT(mid.out.size(), 0u);
  EXPECT_EQ(mid.out, std::string(mid.out.size(), 'x'));
  EXPECT_EQ(mid.err, "mid.hx:1: character 300004 : '#end' without matching '#if'" + kLineEnd);

  RunResult missing = run({"nothing.hx", "/so"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "IOError: Cannot open input file 'nothing.hx': No such file or directory" + kLineEnd);
}

}  // namespace ondrel::testing
