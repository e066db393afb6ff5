// Directory runs end to end: every Haxe file of a tree against a single-file run of it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

using OndrelTree = ProgramTest;

// Every regular file below `root`, relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& root) {
  std::string listing = runBinary("/usr/bin/find", {".", "-type", "f"}, root).out;
  std::vector<std::string> files;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) files.push_back(line.substr(2));
  std::sort(files.begin(), files.end());
  return files;
}

// Runs `ondrel IN/REL /so ARGS...` in `workDir` for every relative path, several at a time.
std::vector<RunResult> singleRuns(const std::string& in, const std::vector<std::string>& relative,
                                  const std::vector<std::string>& args,
                                  const std::string& workDir) {
  std::vector<RunResult> results(relative.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < relative.size(); i = next++) {
      std::vector<std::string> all{in + "/" + relative[i], "/so"};
      all.insert(all.end(), args.begin(), args.end());
      results[i] = runBinary(kBinary, all, workDir);
    }
  };
  std::vector<std::thread> threads;
  unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  return results;
}

// True when the message `line` about `file` ("FILE:LINE: character ...") points at a line
// that holds an #error.
bool stoppedByError(const std::string& file, const std::string& line) {
  size_t at = line.find(": character ");
  size_t colon = line.rfind(':', at - 1);
  if (at == std::string::npos || colon == std::string::npos) return false;
  long number = std::stol(line.substr(colon + 1, at - colon - 1));
  std::istringstream text(readFile(file));
  std::string content;
  for (long i = 0; i < number && std::getline(text, content);) ++i;
  return content.find("#error") != std::string::npos;
}

// Checks a directory run of `in` into `out` against single-file runs: the output files of
// the files that succeed and nothing else, and the error lines of the others in path order.
void expectSameAsSingleRuns(const std::string& in, const std::string& out,
                            const std::vector<std::string>& relative, const RunResult& treeRun,
                            const std::vector<std::string>& args, const std::string& workDir) {
  std::vector<RunResult> singles = singleRuns(in, relative, args, workDir);
  std::string expectedMessages;
  std::vector<std::string> expectedFiles;
  bool anyFailed = false;  // a file stopped by its own #error is left out but fails nothing
  for (size_t i = 0; i < relative.size(); ++i) {
    if (singles[i].exitCode == 0) {
      expectedFiles.push_back(relative[i]);
      EXPECT_EQ(readFile(out + "/" + relative[i]), singles[i].out) << relative[i];
    } else {  // a single run with /so reports on standard error
      const std::string& line = singles[i].err;
      expectedMessages += line;
      std::string file = (in[0] == '/' ? in : workDir + "/" + in) + "/" + relative[i];
      if (!stoppedByError(file, line)) anyFailed = true;
    }
  }
  // Beside the outputs, the record of what the run wrote.
  if (!expectedFiles.empty()) expectedFiles.insert(expectedFiles.begin(), ".ondrel-manifest");
  EXPECT_EQ(treeRun.out, expectedMessages);
  EXPECT_EQ(treeRun.exitCode, anyFailed ? 1 : 0);
  EXPECT_EQ(filesBelow(out), expectedFiles);
}

}  // namespace

TEST_F(OndrelTree, EveryHaxeFileAsASingleRunWouldMakeIt) {
  const std::string code = "#if A\nkept\n#else\nother\n#end\n";
  // Sorted first but slow: its message must still come before the quick failures after it.
  put("in/ASlowBad.hx", std::string(8 << 20, 'x') + "\n#end");
  put("in/Main.hx", code);
  put("in/notes.txt", "not Haxe: left alone");
  put("in/pack/Util.hx", "class Util {}\n" + code);
  put("in/pack/Broken.hx", "#if A\n");
  put("in/pack/Err.hx", "#if A\n#error\n#end\n");
  put("in/pack/deep/er/Nested.hx", code);
  put("in/a.hx/Inside.hx", code);  // a folder named like a Haxe file
  put("outside/Away.hx", code);
  link(".", "in/loop");  // cycles
  link("..", "in/pack/up");
  link("deep", "in/pack/alias");           // links to folders are not followed: the folder
  link("../outside", "in/away");           // is read under its own name, once
  link("pack/Util.hx", "in/FileLink.hx");  // a link to a file is a file

  RunResult tree = run({"in", "/o:out/nested", "/d:A"});
  std::vector<std::string> relative{"ASlowBad.hx",    "FileLink.hx",           "Main.hx",
                                    "a.hx/Inside.hx", "pack/Broken.hx",        "pack/Err.hx",
                                    "pack/Util.hx",   "pack/deep/er/Nested.hx"};
  expectSameAsSingleRuns("in", path("out/nested"), relative, tree, {"/d:A"}, dir);
  EXPECT_EQ(tree.out,
            "in/ASlowBad.hx:2: character 4 : '#end' without matching '#if'\n"
            "in/pack/Broken.hx:2: character 1 : Unterminated '#if'\n"
            "in/pack/Err.hx:2: character 6 : Not implemented for current platform\n");
  EXPECT_EQ(tree.err, "");
}

TEST_F(OndrelTree, OutputsThatCannotHoldTheTreeAreRefusedBeforeAnythingIsWritten) {
  put("in/A.hx", "a\n");
  put("file.txt", "");
  ASSERT_EQ(::mkdir(path("in/existing").c_str(), 0755), 0);
  link("in", "in-link");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"in", "/o:in"},
       "IOError: Output directory 'in' is the input directory; nothing was written\n"},
      {{"in", "/o:./in/"},
       "IOError: Output directory './in/' is the input directory; nothing was written\n"},
      {{"in", "/o:in/sub/out"},
       "IOError: Output directory 'in/sub/out' lies inside the input directory 'in'; nothing was "
       "written\n"},
      {{"in", "/o:in-link/existing"},
       "IOError: Output directory 'in-link/existing' lies inside the input directory 'in'; "
       "nothing was written\n"},
      {{"in", "/o:other/../in/x"},
       "IOError: Output directory 'other/../in/x' lies inside the input directory 'in'; "
       "nothing was written\n"},
      {{"in", "/o:file.txt"},
       "IOError: Output 'file.txt' is not a directory; the input 'in' is one\n"},
      {{"in", "/so"},
       "IOError: Input 'in' is a directory: name an output directory with /o:, not /so\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[1];
    EXPECT_EQ(c.args[1] == "/so" ? r.err : r.out, c.out);
  }
  EXPECT_EQ(filesBelow(path("in")), std::vector<std::string>{"A.hx"});
  EXPECT_EQ(listNames(path("in")), (std::vector<std::string>{"A.hx", "existing"}));
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"file.txt", "in", "in-link"}));
}

TEST_F(OndrelTree, TheHaxeStandardLibraryAsSingleRunsWouldMakeIt) {
  const std::string std = "/usr/share/haxe/std";
  struct stat info {};
  if (::stat(std.c_str(), &info) != 0) GTEST_SKIP() << "no Haxe standard library at " << std;
  std::string listing =
      runShell("cd '" + std + "' && find . -name '*.hx' -type f > '" + path("list") + "'", dir) == 0
          ? readFile(path("list"))
          : "";
  std::vector<std::string> relative;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) relative.push_back(line.substr(2));
  std::sort(relative.begin(), relative.end());
  ASSERT_GT(relative.size(), 1000u);

  const std::vector<std::string> defines{"/d:sys", "/d:js", "/d:haxe4"};
  std::vector<std::string> args{std, "/o:" + path("out")};
  args.insert(args.end(), defines.begin(), defines.end());
  RunResult tree = run(args);
  expectSameAsSingleRuns(std, path("out"), relative, tree, defines, dir);
}

}  // namespace ondrel::testing
