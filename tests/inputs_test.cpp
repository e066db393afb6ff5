// Hostile inputs and outputs end to end: kinds of file the program is not meant for, files
// it may not read or write, and the same file under two names.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

using OndrelHostile = ProgramTest;

// Root reads and writes whatever the permission bits say: those cases cannot be shown then.
#define SKIP_WHEN_ROOT()                                                             \
  if (::geteuid() == 0) {                                                            \
    GTEST_SKIP() << "running as root, for whom no file is unreadable or unwritable"; \
  }

}  // namespace

TEST_F(OndrelHostile, AFifoIsReadAsAStreamAndSkippedInATree) {
  ASSERT_EQ(::mkfifo(path("fifo.hx").c_str(), 0600), 0);
  int code = runShell("printf '#if A\\nkept\\n#end\\n' > fifo.hx & timeout 20 '" + kBinary +
                          "' fifo.hx /o:out.hx /d:A; status=$?; wait; exit $status",
                      dir);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path("out.hx")), "     \nkept\n    \n");

  // In a directory run only regular files are opened: the FIFO (no writer) cannot block it.
  ASSERT_EQ(::mkdir(path("in").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(path("in/Blocked.hx").c_str(), 0600), 0);
  writeFile(path("in/A.hx"), "a\n");
  code = runShell("timeout 20 '" + kBinary + "' in /o:tree > report", dir);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path("report")), "");
  EXPECT_EQ(listNames(path("tree")), (std::vector<std::string>{".ondrel-manifest", "A.hx"}));
}

TEST_F(OndrelHostile, TheSameFileThroughAHardLinkIsRefused) {
  writeFile(path("a.hx"), "keep me");
  ASSERT_EQ(::link(path("a.hx").c_str(), path("hard.hx").c_str()), 0);
  RunResult r = run({"a.hx", "/o:hard.hx"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "IOError: Input and output are the same file 'hard.hx'; nothing was written\n");
  EXPECT_EQ(readFile(path("a.hx")), "keep me");

  // In a tree: the one file whose output is its input is refused, the others run.
  ASSERT_EQ(::mkdir(path("in").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("out").c_str(), 0755), 0);
  writeFile(path("in/A.hx"), "a\n");
  writeFile(path("in/B.hx"), "b\n");
  ASSERT_EQ(::link(path("in/A.hx").c_str(), path("out/A.hx").c_str()), 0);
  RunResult tree = run({"in", "/o:out"});
  EXPECT_EQ(tree.exitCode, 1);
  EXPECT_EQ(tree.out,
            "IOError: Input and output are the same file 'out/A.hx'; nothing was written\n");
  EXPECT_EQ(readFile(path("in/A.hx")), "a\n");
  EXPECT_EQ(readFile(path("out/B.hx")), "b\n");
}

TEST_F(OndrelHostile, AnUnreadableInputIsAnErrorNamingIt) {
  SKIP_WHEN_ROOT();
  writeFile(path("secret.hx"), "x");
  ASSERT_EQ(::chmod(path("secret.hx").c_str(), 0), 0);
  RunResult r = run({"secret.hx", "/o:out.hx"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "IOError: Cannot open input file 'secret.hx': Permission denied\n");
  EXPECT_FALSE(fileExists(path("out.hx")));

  ASSERT_EQ(::mkdir(path("in").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("in/closed").c_str(), 0755), 0);
  writeFile(path("in/A.hx"), "a\n");
  writeFile(path("in/Secret.hx"), "s\n");
  ASSERT_EQ(::chmod(path("in/Secret.hx").c_str(), 0), 0);
  ASSERT_EQ(::chmod(path("in/closed").c_str(), 0), 0);
  RunResult tree = run({"in", "/o:tree"});
  EXPECT_EQ(tree.exitCode, 1);
  EXPECT_EQ(tree.out,
            "IOError: Cannot open input file 'in/Secret.hx': Permission denied\n"
            "IOError: Cannot read directory 'in/closed': Permission denied\n");
  EXPECT_EQ(listNames(path("tree")), (std::vector<std::string>{".ondrel-manifest", "A.hx"}));
}

TEST_F(OndrelHostile, AnOutputInAReadOnlyDirectoryIsAnError) {
  SKIP_WHEN_ROOT();
  writeFile(path("a.hx"), "x");
  ASSERT_EQ(::mkdir(path("ro").c_str(), 0555), 0);
  RunResult r = run({"a.hx", "/o:ro/out.hx"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "IOError: Cannot create output file 'ro/out.hx': Permission denied\n");
  EXPECT_TRUE(listNames(path("ro")).empty());
}

}  // namespace ondrel::testing
