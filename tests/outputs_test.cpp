// Outputs end to end: a named output changes only when the run succeeds, and standard
// output keeps the error line apart from the text.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

using OndrelOutputs = ProgramTest;

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

}  // namespace

TEST_F(OndrelOutputs, ASuccessfulRunReplacesTheFileKeepingItsModeAndLinks) {
  writeFile(path("a.hx"), "#if A\nkept\n#end\n");
  writeFile(path("out.hx"), "old");
  ASSERT_EQ(::chmod(path("out.hx").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("out.hx", path("link.hx").c_str()), 0);
  ASSERT_EQ(::symlink("missing-target.hx", path("dangling.hx").c_str()), 0);

  EXPECT_EQ(run({"a.hx", "/o:out.hx", "/d:A"}).exitCode, 0);
  EXPECT_EQ(readFile(path("out.hx")), "     \nkept\n    \n");
  EXPECT_EQ(modeOf(path("out.hx")) & 07777, 0640u);

  EXPECT_EQ(run({"a.hx", "/o:link.hx"}).exitCode, 0);  // the link stays, its target changes
  EXPECT_TRUE(S_ISLNK(modeOf(path("link.hx"))));
  EXPECT_EQ(readFile(path("out.hx")), "     \n    \n    \n");
  EXPECT_EQ(modeOf(path("out.hx")) & 07777, 0640u);

  EXPECT_EQ(run({"a.hx", "/o:dangling.hx"}).exitCode, 0);  // creates what the link names
  EXPECT_TRUE(S_ISLNK(modeOf(path("dangling.hx"))));
  EXPECT_EQ(readFile(path("missing-target.hx")), "     \n    \n    \n");

  std::string longest(255, 'n');  // the longest name a file can have
  EXPECT_EQ(run({"a.hx", "/o:" + longest}).exitCode, 0);
  EXPECT_EQ(readFile(path(longest)), "     \n    \n    \n");
  ASSERT_EQ(::unlink(path(longest).c_str()), 0);

  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(run({"a.hx", "/o:new.hx"}).exitCode, 0);
  EXPECT_EQ(modeOf(path("new.hx")) & 07777, 0666u & ~mask);
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.hx", "dangling.hx", "link.hx",
                                                      "missing-target.hx", "new.hx", "out.hx"}));
}

TEST_F(OndrelOutputs, OtherKindsOfFileAreWrittenDirectly) {
  writeFile(path("a.hx"), "text\n");
  EXPECT_EQ(run({"a.hx", "/o:/dev/null"}).exitCode, 0);
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(
      runShell("cat fifo > got & '" + kBinary + "' a.hx /o:fifo; status=$?; wait; exit $status",
               dir),
      0);
  EXPECT_EQ(readFile(path("got")), "text\n");
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.hx", "fifo", "got"}));
}

TEST_F(OndrelOutputs, AReadOnlyOutputIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: every file is writable";
  writeFile(path("a.hx"), "text\n");
  writeFile(path("out.hx"), "protected");
  ASSERT_EQ(::chmod(path("out.hx").c_str(), 0444), 0);
  RunResult r = run({"a.hx", "/o:out.hx"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "IOError: Cannot create output file 'out.hx': Permission denied\n");
  EXPECT_EQ(readFile(path("out.hx")), "protected");
}

TEST_F(OndrelOutputs, AFileSizeLimitIsAFailedWriteThatKeepsTheOldOutput) {
  // A full disk as a test can make it: the shell limits file sizes to 1 KB. The limit's
  // signal kills a program that does not ignore it, so it must not matter whether the
  // shell ignored it first.
  // The larger limit fails a write of the writer thread, after the first blocks.
  struct Case {
    size_t size;
    const char* limit;
  };
  for (Case c : {Case{300000, "1"}, Case{3 << 20, "1024"}}) {
    writeFile(path("a.hx"), std::string(c.size, 'x'));
    for (const char* trap : {"trap '' XFSZ;", ""}) {
      writeFile(path("out.hx"), "old content");
      int code = runShell(std::string("ulimit -f ") + c.limit + "; " + trap + " exec '" + kBinary +
                              "' a.hx /o:out.hx > report",
                          dir);
      EXPECT_EQ(code, 1) << trap;
      EXPECT_EQ(readFile(path("report")), "IOError: Cannot write to 'out.hx': File too large\n");
      EXPECT_EQ(readFile(path("out.hx")), "old content");
      EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.hx", "out.hx", "report"}));
    }
  }
}

// Outputs of many blocks, which are written on a thread of their own, to every kind of
// destination; and one whose input fails at its end.
TEST_F(OndrelOutputs, LongOutputsReachEveryDestinationWhole) {
  std::string text, expected;
  for (int i = 0; i < 40000; ++i) {
    text += "#if A\nkept " + std::to_string(i) + "\n#else\ngone\n#end\n";
    expected += "     \nkept " + std::to_string(i) + "\n     \n    \n    \n";
  }
  writeFile(path("a.hx"), text);
  EXPECT_EQ(run({"a.hx", "/o:new.hx", "/d:A"}).exitCode, 0);
  EXPECT_EQ(readFile(path("new.hx")), expected);

  std::string changed = expected;  // the same size: compared block by block up to there
  changed[500000] = '!';
  writeFile(path("old.hx"), changed);
  EXPECT_EQ(run({"a.hx", "/o:old.hx", "/d:A"}).exitCode, 0);
  EXPECT_EQ(readFile(path("old.hx")), expected);
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(path("old.hx").c_str(), &before), 0);
  EXPECT_EQ(run({"a.hx", "/o:old.hx", "/d:A"}).exitCode, 0);  // the same bytes: left alone
  ASSERT_EQ(::stat(path("old.hx").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  writeFile(path("f.log"), "earlier\n");
  EXPECT_EQ(runShell("'" + kBinary + "' a.hx /o:/dev/stdout /d:A >> f.log", dir), 0);
  EXPECT_EQ(runShell("'" + kBinary + "' a.hx /so /d:A >> f.log", dir), 0);
  EXPECT_EQ(readFile(path("f.log")), "earlier\n" + expected + expected);

  writeFile(path("a.hx"), text + "#if A\n");
  RunResult r = run({"a.hx", "/o:old.hx", "/d:A"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "a.hx:200002: character 1 : Unterminated '#if'\n");
  EXPECT_EQ(readFile(path("old.hx")), expected);
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.hx", "f.log", "new.hx", "old.hx"}));
}

TEST_F(OndrelOutputs, AStandardStreamNamedAsTheOutputIsWrittenWhereItStands) {
  writeFile(path("a.hx"), "#if A\nkept\n#end\n");
  const std::string out = "     \n    \n    \n";
  writeFile(path("f.log"), "earlier\n");
  EXPECT_EQ(runShell("'" + kBinary + "' a.hx /o:/dev/stdout >> f.log", dir), 0);
  EXPECT_EQ(readFile(path("f.log")), "earlier\n" + out);
  EXPECT_EQ(runShell("(echo 1; '" + kBinary + "' a.hx /o:/dev/stdout; echo 3) > build.log", dir),
            0);
  EXPECT_EQ(readFile(path("build.log")), "1\n" + out + "3\n");
  // The same file under its own name, while it is standard output.
  EXPECT_EQ(runShell("(echo 1; '" + kBinary + "' a.hx /o:named.log; echo 3) > named.log", dir), 0);
  EXPECT_EQ(readFile(path("named.log")), "1\n" + out + "3\n");
  EXPECT_EQ(runShell("'" + kBinary + "' a.hx /o:/dev/stderr 2>> f.log", dir), 0);
  EXPECT_EQ(readFile(path("f.log")), "earlier\n" + out + out);
  // Standard output that is the input: refused, and the refusal goes to standard error.
  EXPECT_EQ(runShell("'" + kBinary + "' a.hx /o:/dev/stdout >> a.hx 2> err", dir), 1);
  EXPECT_EQ(readFile(path("a.hx")), "#if A\nkept\n#end\n");
  EXPECT_EQ(readFile(path("err")),
            "IOError: Input and output are the same file '/dev/stdout'; nothing was written\n");
  EXPECT_EQ(listNames(dir),
            (std::vector<std::string>{"a.hx", "build.log", "err", "f.log", "named.log"}));
}

TEST_F(OndrelOutputs, ClosedStandardStreamsNeverReceiveOtherFiles) {
  // With standard output closed, the first file opened would take its descriptor, and the
  // error lines of a tree run would land in some output.
  ASSERT_EQ(::mkdir(path("in").c_str(), 0755), 0);
  for (int i = 0; i < 40; ++i) {
    std::string name = "in/F" + std::to_string(100 + i) + ".hx";
    writeFile(path(name), i % 3 == 0 ? "#end\n" : "good " + std::to_string(i) + "\n");
  }
  for (const char* closing : {">&-", "<&- >&- 2>&-", "> /dev/null 2>&-"}) {
    removeTree(path("out"));
    EXPECT_EQ(runShell("exec '" + kBinary + "' in /o:out " + closing, dir), 1) << closing;
    for (int i = 0; i < 40; ++i) {
      std::string name = "out/F" + std::to_string(100 + i) + ".hx";
      if (i % 3 == 0) {
        EXPECT_FALSE(fileExists(path(name))) << name;
      } else {
        EXPECT_EQ(readFile(path(name)), "good " + std::to_string(i) + "\n") << name << closing;
      }
    }
  }
  writeFile(path("a.hx"), "a\n");
  EXPECT_EQ(runShell("exec '" + kBinary + "' a.hx /o:single.hx >&- 2>&-", dir), 0);
  EXPECT_EQ(readFile(path("single.hx")), "a\n");
}

TEST_F(OndrelOutputs, ASignalInTheMiddleLeavesTheOldOutputAndNoTemporaryFile) {
  for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
    writeFile(path("out.hx"), "old content");
    Child child = startBinary(kBinary, {"/si", "/o:out.hx"}, dir);
    // Enough for several blocks to reach the temporary file; then the input stalls.
    std::string block(1 << 20, 'x');
    ASSERT_EQ(::write(child.stdinFd, block.data(), block.size()),
              static_cast<ssize_t>(block.size()));
    bool temporarySeen = false;
    for (int wait = 0; wait < 500 && !temporarySeen; ++wait) {
      temporarySeen = listNames(dir).size() == 2;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temporarySeen);
    ::kill(child.pid, signal);
    EXPECT_EQ(waitChild(child), 128 + signal);
    EXPECT_EQ(readFile(path("out.hx")), "old content");
    EXPECT_EQ(listNames(dir), std::vector<std::string>{"out.hx"});
  }
}

TEST_F(OndrelOutputs, ASignalInTheMiddleOfADirectoryRunLeavesNoTemporaryFile) {
  ASSERT_EQ(::mkdir(path("in").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("out").c_str(), 0755), 0);
  for (const char* name : {"A.hx", "B.hx", "C.hx"}) writeFile(path("in/") + name, "new\n");
  // A sparse file: long to preprocess, nothing to store; the run is stopped long before its end.
  writeFile(path("in/Big.hx"), "");
  ASSERT_EQ(::truncate(path("in/Big.hx").c_str(), off_t{4} << 30), 0);
  writeFile(path("out/Big.hx"), "old content");

  Child child = startBinary(kBinary, {"in", "/o:out"}, dir);
  bool temporarySeen = false;
  for (int wait = 0; wait < 20000 && !temporarySeen; ++wait) {
    for (const std::string& name : listNames(path("out"))) {
      temporarySeen = temporarySeen || name.rfind(".Big.hx.", 0) == 0;
    }
    if (!temporarySeen) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(temporarySeen);
  ::kill(child.pid, SIGTERM);
  EXPECT_EQ(waitChild(child), 128 + SIGTERM);
  EXPECT_EQ(readFile(path("out/Big.hx")), "old content");
  for (const std::string& name : listNames(path("out"))) {
    EXPECT_NE(name[0], '.') << "left behind: " << name;
  }
}

TEST_F(OndrelOutputs, StandardOutputThatIsTheInputIsRefused) {
  writeFile(path("in.hx"), "keep me\n");
  int code = runShell("exec '" + kBinary + "' in.hx /so >> in.hx 2> err", dir);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(readFile(path("in.hx")), "keep me\n");
  EXPECT_EQ(readFile(path("err")),
            "IOError: Input and output are the same file 'in.hx'; nothing was written\n");
  code = runShell("exec '" + kBinary + "' /si /so < in.hx >> in.hx 2> err", dir);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(readFile(path("in.hx")), "keep me\n");
  EXPECT_EQ(readFile(path("err")),
            "IOError: Input and output are the same file '{stdin}'; nothing was written\n");
}

TEST_F(OndrelOutputs, AClosedPipeEndsTheRunWithAnError) {
  writeFile(path("big.hx"), std::string(1 << 22, 'x'));
  // The reader takes 10 bytes and goes; the program must not die of the signal, nor hang.
  int code = runShell("{ '" + kBinary +
                          "' big.hx /so 2> err; echo $? > status; } | "
                          "head -c 10 > /dev/null",
                      dir);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path("status")), "1\n");
  EXPECT_EQ(readFile(path("err")), "IOError: Unexpected EOF in output stream\n");
}

}  // namespace ondrel::testing
