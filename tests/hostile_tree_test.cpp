// Directory runs against hostile trees end to end: links and FIFOs planted in the output,
// input and output inside each other, trees deeper than a path can name, folders that can be
// listed but not entered, and links that multiply the folders a naive walk would read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

// Each test plants a small tree under `dir`, runs the program on it as a child process, then
// compares exit code, messages and the files left on disk. Tests use `run` when plain arguments
// are enough and `runShell` when they need a redirection, a time limit, another user or a mount
// namespace. Paths in the commands and expected messages are relative to `dir`. The checks cover
// the untouched inputs as well as the outputs, since a wrong write would land there.
class OndrelHostileTree : public ProgramTest {
 protected:
  // `readlink` writes no terminating zero, so the string is built from the returned length. A
  // missing file or one that is no longer a link gives an empty string, which fails the comparison
  // with the planted target.
  std::string linkTarget(const std::string& name) {
    char buffer[PATH_MAX] = {};
    ssize_t n = ::readlink(path(name).c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
  }
};

// A shell command run as an ordinary user when the tests run as root, for whom every
// permission bit is void.
std::string asOrdinaryUser(const std::string& command) {
  if (::geteuid() != 0) return command;
  // The supplementary groups are dropped too, or one of root's groups could still grant access. A
  // redirection appended after the command is opened by the calling shell, before the user
  // changes.
  return "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
}

}  // namespace

TEST_F(OndrelHostileTree, LinksInTheOutputAreNeverFollowed) {
  // Were `out/a` followed, this file's output would replace `in/c/C.hx`.
  put("in/a/C.hx", "#if A\nfrom a\n#end\n");
  put("in/c/C.hx", "#if A\nthe input c\n#else\nkept text\n#end\n");
  put("in/A.hx", "a\n");
  put("in/B.hx", "b\n");
  put("victim.txt", "victim");
  put("out/keep.txt", "");
  link("../in/c", "out/a");           // a folder of the output leading into the input
  link("../victim.txt", "out/A.hx");  // an output leading to another file
  link("/dev/null", "out/B.hx");      // and to a device
  RunResult r = run({"in", "/o:out", "/d:A"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "IOError: Cannot create output file 'out/A.hx': Is a symbolic link\n"
            "IOError: Cannot create output file 'out/B.hx': Is a symbolic link\n"
            "IOError: Cannot create directory 'out/a': Is a symbolic link\n");
  EXPECT_EQ(readFile(path("victim.txt")), "victim");
  EXPECT_EQ(readFile(path("in/c/C.hx")), "#if A\nthe input c\n#else\nkept text\n#end\n");
  // A single name here also rules out a temporary file created through the link.
  EXPECT_EQ(listNames(path("in/c")), std::vector<std::string>{"C.hx"});
  EXPECT_EQ(linkTarget("out/a"), "../in/c");
  EXPECT_EQ(linkTarget("out/A.hx"), "../victim.txt");
  // The refusals do not stop the run. Directives and the dropped branch become spaces of equal
  // length, so "kept text" leaves 9 spaces and every line break stays.
  EXPECT_EQ(readFile(path("out/c/C.hx")), "     \nthe input c\n     \n         \n    \n");
}

TEST_F(OndrelHostileTree, AFifoAtAnOutputIsRefusedWithoutWaiting) {
  put("in/F.hx", "f\n");
  put("in/G.hx", "g\n");
  ASSERT_EQ(::mkdir(path("out").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(path("out/F.hx").c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader comes, and none does here. A hang would end
  // as `timeout`'s status 124 instead of 1.
  int code = runShell("timeout 20 '" + kBinary + "' in /o:out > report", dir);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(readFile(path("report")),
            "IOError: Cannot create output file 'out/F.hx': Not a regular file\n");
  EXPECT_EQ(readFile(path("out/G.hx")), "g\n");
}

TEST_F(OndrelHostileTree, StandardOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  put("in/A.hx", "#end\n");  // its error line would be appended to the input below
  put("in/B.hx", "keep me\n");
  EXPECT_EQ(runShell("exec '" + kBinary + "' in /o:out >> in/B.hx 2> err", dir), 1);
  EXPECT_EQ(readFile(path("in/B.hx")), "keep me\n");
  EXPECT_EQ(readFile(path("err")),
            "IOError: Input and output are the same file 'in/B.hx'; nothing was written\n");
  EXPECT_FALSE(fileExists(path("out")));
  // The same command with a harmless log exits with 1 only because of the stray `#end` in `A.hx`;
  // `B.hx` is still written.
  EXPECT_EQ(runShell("exec '" + kBinary + "' in /o:out >> log 2> err", dir), 1);  // elsewhere: runs
  EXPECT_EQ(readFile(path("log")), "in/A.hx:1: character 4 : '#end' without matching '#if'\n");
  EXPECT_EQ(readFile(path("out/B.hx")), "keep me\n");
}

TEST_F(OndrelHostileTree, InputAndOutputMayNotHoldEachOther) {
  const std::string text = "#if A\nkept\n#else\nelse text\n#end\n";
  put("w/src/A.hx", text);
  // With `w` as output, this file maps to `w/src/A.hx`, which is itself an input, so a run that
  // went ahead would overwrite it with "other".
  put("w/src/src/A.hx", "other\n");
  RunResult r = run({"w/src", "/o:w"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.out,
      "IOError: Output directory 'w' holds the input directory 'w/src'; nothing was written\n");
  // This is an absolute path two levels above the input. Only the exit code is checked, as the
  // message would contain the temporary directory's name.
  r = run({"w/src", "/o:" + dir});  // however it is spelled
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(readFile(path("w/src/A.hx")), text);
  EXPECT_EQ(listNames(path("w")), std::vector<std::string>{"src"});
}

TEST_F(OndrelHostileTree, ABindMountDoesNotHideTheInputInTheOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "bind mounts need root";
  put("w/src/A.hx", "#if A\nkept\n#else\nelse text\n#end\n");
  put("w/src/src/A.hx", "other\n");
  ASSERT_EQ(::mkdir(path("mnt").c_str(), 0755), 0);
  // In a mount namespace of its own, so that nothing outlives the test.
  const std::string mount =
      "unshare --mount sh -c 'mount --make-rprivate / 2>/dev/null; "
      "mount --bind w/src mnt && ";
  // `mount` leaves the quote after `sh -c` open, so whatever is appended must close it. This first
  // use only probes whether the namespace and the bind mount can be made.
  if (runShell(mount + "true'", dir) != 0) GTEST_SKIP() << "no mount namespace here";
  // The binary's path follows the closing quote and so becomes `$0` of the inner shell. Each run's
  // status is appended to its own report, hence the final "1" in both, while the last `echo` makes
  // the whole command return 0.
  int code = runShell(mount +
                          "\"$0\" mnt /o:w/src/out > out-inside 2>&1; echo $? >> out-inside;"
                          "\"$0\" mnt /o:w > holds 2>&1; echo $? >> holds' '" +
                          kBinary + "'",
                      dir);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path("out-inside")),
            "IOError: Output directory 'w/src/out' lies inside the input directory 'mnt'; nothing "
            "was written\n1\n");
  // The parents of `mnt` do not include `w`, so the overlap shows only where the input's `src`
  // folder maps to `w/src`, the mounted folder itself.
  EXPECT_EQ(
      readFile(path("holds")),
      "IOError: Output directory 'w/src' is a folder of the input 'mnt'; no file was written\n1\n");
  EXPECT_EQ(listNames(path("w/src")), (std::vector<std::string>{"A.hx", "src"}));
  EXPECT_EQ(readFile(path("w/src/A.hx")), "#if A\nkept\n#else\nelse text\n#end\n");
}

TEST_F(OndrelHostileTree, ATreeDeeperThanAPathCanNameIsWalkedWhole) {
  // 60 folders of 100 characters each: 6,000 characters below the input, past PATH_MAX.
  const std::string name(100, 'd');
  int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  ASSERT_EQ(::mkdirat(at, "in", 0755), 0);
  std::vector<std::string> parts{"in"};
  // Each pass enters the newest folder relative to its parent's descriptor, so no call is given a
  // long path. Depth 0 is `in` itself and depth 60 gets no child, which makes 61 files.
  for (int depth = 0; depth <= 60; ++depth) {
    int next = ::openat(at, parts.back().c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    ASSERT_GE(next, 0) << depth;
    at = next;
    int file = ::openat(at, "A.hx", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << depth;
    ASSERT_EQ(::write(file, "#if A\nx\n#end\n", 13), 13);
    ::close(file);
    if (depth < 60) {
      ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
    }
    parts.push_back(name);
  }
  ::close(at);

  RunResult r = run({"in", "/o:out", "/d:A"});
  // Paths in a failure message could run to thousands of characters, so only the start is printed.
  EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 300);
  EXPECT_EQ(r.out, "");
  // Each level's output, reached one folder at a time.
  at = ::open(path("out").c_str(), O_RDONLY | O_DIRECTORY);
  for (int depth = 0; depth <= 60; ++depth) {
    ASSERT_GE(at, 0) << "no output folder at depth " << depth;
    char text[32] = {};
    int file = ::openat(at, "A.hx", O_RDONLY);
    ASSERT_GE(file, 0) << "no output at depth " << depth;
    // The output is as long as the input: 5 spaces, "x" and 4 spaces with three line breaks make
    // 13 bytes. The zeroed buffer ends the string.
    EXPECT_EQ(::read(file, text, sizeof text), 13);
    EXPECT_EQ(std::string(text), "     \nx\n    \n");
    ::close(file);
    // A folder that cannot be opened leaves -1, which the assertion at the top of the next pass
    // reports with its depth.
    int next = depth < 60 ? ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    ::close(at);
    at = next;
  }
}

TEST_F(OndrelHostileTree, AFolderThatCanBeListedButNotEnteredIsReported) {
  put("in/A.hx", "a\n");
  put("in/listed/B.hx", "b\n");
  put("in/listed/sub/C.hx", "c\n");
  ASSERT_EQ(::chmod(path("in/listed").c_str(), 0444), 0);  // names readable, nothing reachable
  // The ordinary user must be able to create `out` here.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  int code = runShell(asOrdinaryUser("'" + kBinary + "' in /o:out") + " > report", dir);
  EXPECT_EQ(code, 1);
  // Without search permission on `listed`, its entries cannot be examined by `stat`, yet the file
  // and the folder must each get their own message.
  EXPECT_EQ(readFile(path("report")),
            "IOError: Cannot open input file 'in/listed/B.hx': Permission denied\n"
            "IOError: Cannot read directory 'in/listed/sub': Permission denied\n");
  EXPECT_EQ(readFile(path("out/A.hx")), "a\n");
}

TEST_F(OndrelHostileTree, LinksThatMultiplyFoldersReadEachFolderOnce) {
  // 17 folders, each with two links to the next: a walk that follows them reads 2^17.
  for (int i = 0; i < 17; ++i) {
    std::string folder = "in/d" + std::to_string(i);
    put(folder + "/A.hx", "a\n");
    if (i > 0) {
      // The target is resolved from the link's own folder: `in/d0/x` leads to `in/d1`. From `d0`
      // alone, a naive walk makes 1 + 2 + 4 + ... + 2^16 = 2^17 - 1 visits.
      link("../d" + std::to_string(i), "in/d" + std::to_string(i - 1) + "/x");
      link("../d" + std::to_string(i), "in/d" + std::to_string(i - 1) + "/y");
    }
  }
  // These two add cycles: one leads back to `in`, the other to its parent, which also holds the
  // output.
  link(".", "in/self");
  link("..", "in/up");
  int code = runShell("timeout 60 '" + kBinary + "' in /o:out > report", dir);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path("report")), "");
  // One output for each folder's `A.hx`; `find` does not follow links, so only real files count.
  EXPECT_EQ(runShell("test $(find out -name '*.hx' | wc -l) -eq 17", dir), 0);
}

TEST_F(OndrelHostileTree, AWalkOfTheSystemFoldersEnds) {
  struct stat info {};
  if (::stat("/sys/class", &info) != 0) GTEST_SKIP() << "no /sys here";
  int code = runShell("timeout 120 '" + kBinary + "' /i:/sys /o:out > report 2>&1", dir);
  EXPECT_NE(code, 124) << "the walk of /sys did not end";
  // What can be read under /sys depends on the system and the user, so both success and reported
  // errors pass; a crash does not.
  EXPECT_TRUE(code == 0 || code == 1) << code;
}

}  // namespace ondrel::testing
