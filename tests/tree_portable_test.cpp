// Directory runs end to end on every system. The cases that need what one system alone has
// (links, a shell, separators and drives) are in tree_test.cpp (POSIX) and
// tree_windows_test.cpp.

#include <gtest/gtest.h>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

using OndrelTree = ProgramTest;

}  // namespace

TEST_F(OndrelTree, AFailedFileKeepsAnOlderOutput) {
  put("in/Bad.hx", "#end");
  put("in/Good.hx", "good\n");
  put("out/Bad.hx", "older");
  RunResult r = run({"in", "/o:out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(readFile(path("out/Bad.hx")), "older");
  EXPECT_EQ(readFile(path("out/Good.hx")), "good\n");
  EXPECT_EQ(listNames(path("out")),
            (std::vector<std::string>{".ondrel-manifest", "Bad.hx", "Good.hx"}));
}

TEST_F(OndrelTree, AnEmptyTreeMakesAnEmptyOutputDirectory) {
  makeDirectories(path("in"));
  std::vector<std::string> outputs{"a/b/out"};
#ifdef _WIN32
  outputs.push_back("c\\d\\out");  // the other separator makes its folders too
#endif
  for (const std::string& output : outputs) {
    RunResult r = run({"in", "/o:" + output});
    EXPECT_EQ(r.exitCode, 0) << output;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(listNames(path("a/b/out")).empty());
#ifdef _WIN32
  EXPECT_TRUE(listNames(path("c/d/out")).empty());
#endif
}

}  // namespace ondrel::testing
