// Outputs end to end on Windows: a named output changes only when the run succeeds, names
// in UTF-8 reach the file system, the program finds its grammar beside itself wherever it
// runs, and console lines end with CR LF.

#include <gtest/gtest.h>
#include <windows.h>

#include "support/program_test.h"
#include "zorvik/widetext_windows.h"

namespace ondrel::testing {

namespace {

using OndrelOutputs = ProgramTest;

// Runs ondrel with `commandLine` (after the program's name) in `workDir`, standard input
// from `inPath` (none when empty), standard output appended to `outPath` and standard error
// written to `errPath`, as a shell's "< in >> out 2> err" would; returns the exit code.
int runRedirected(const std::string& commandLine, const std::string& workDir,
                  const std::string& inPath, const std::string& outPath,
                  const std::string& errPath) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const std::string& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(zorvik::widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE in = inPath.empty() ? INVALID_HANDLE_VALUE : open(inPath, GENERIC_READ, OPEN_EXISTING);
  HANDLE out = open(outPath, FILE_APPEND_DATA, OPEN_ALWAYS);
  HANDLE err = open(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring application = zorvik::widen(ONDREL_BINARY);
  std::wstring line = zorvik::widen("ondrel " + commandLine);
  PROCESS_INFORMATION process{};
  DWORD code = 255;
  if (::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       zorvik::widen(workDir).c_str(), &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  return static_cast<int>(code);
}

}  // namespace

TEST_F(OndrelOutputs, StandardOutputThatIsTheInputIsRefused) {
  writeFile(path("in.hx"), "keep me\n");
  EXPECT_EQ(runRedirected("in.hx /so", dir, "", path("in.hx"), path("err")), 1);
  EXPECT_EQ(readFile(path("in.hx")), "keep me\n");
  EXPECT_EQ(readFile(path("err")),
            "IOError: Input and output are the same file 'in.hx'; nothing was written\r\n");
  EXPECT_EQ(runRedirected("/si /so", dir, path("in.hx"), path("in.hx"), path("err")), 1);
  EXPECT_EQ(readFile(path("in.hx")), "keep me\n");
  EXPECT_EQ(readFile(path("err")),
            "IOError: Input and output are the same file '{stdin}'; nothing was written\r\n");
  // Another file as standard output is no reason to refuse.
  EXPECT_EQ(runRedirected("in.hx /so", dir, "", path("out.hx"), path("err")), 0);
  EXPECT_EQ(readFile(path("out.hx")), "keep me\n");
}

TEST_F(OndrelOutputs, AReadOnlyOutputIsNotReplaced) {
  writeFile(path("a.hx"), "new");
  writeFile(path("out.hx"), "protected");
  ASSERT_TRUE(::SetFileAttributesW(zorvik::widen(path("out.hx")).c_str(), FILE_ATTRIBUTE_READONLY));
  RunResult r = run({"a.hx", "/o:out.hx"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "IOError: Cannot create output file 'out.hx': Permission denied\r\n");
  EXPECT_EQ(readFile(path("out.hx")), "protected");
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"a.hx", "out.hx"}));
}

TEST_F(OndrelOutputs, TheSameFileUnderAnotherSpellingIsRefused) {
  writeFile(path("a.hx"), "keep me");
  const std::string here = dir.substr(dir.find_last_of("/\\") + 1);
  for (const std::string& shown :
       {std::string("/o:A.HX"), std::string("/o:.\\a.hx"), "/o:..\\" + here + "\\a.hx"}) {
    RunResult r = run({"a.hx", shown});
    EXPECT_EQ(r.exitCode, 1) << shown;
    EXPECT_EQ(r.out.rfind("IOError: Input and output are the same file '", 0), 0u) << r.out;
    EXPECT_EQ(readFile(path("a.hx")), "keep me");
  }
}

TEST_F(OndrelOutputs, NamesInUtf8ReachTheFileSystem) {
  const std::string input = "\xC3\xBCnicode-\xE6\x97\xA5\xE6\x9C\xAC.hx";  // ünicode-日本.hx
  const std::string output = "sortie-\xC3\xA9t\xC3\xA9.hx";                // sortie-été.hx
  writeFile(path(input), "#if A a #end\n");
  RunResult r = run({input, "/o:" + output, "/d:A"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(path(output)), "      a     \n");
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{output, input}));

  writeFile(path(input), "#end");
  RunResult bad = run({input, "/so"});
  EXPECT_EQ(bad.err, input + ":1: character 4 : '#end' without matching '#if'\r\n");
}

// The grammar is looked for beside the executable, not in the working directory, also when
// the executable's directory has blanks and letters beyond ASCII in its name.
TEST_F(OndrelOutputs, TheProgramFindsItsGrammarFromAnyDirectory) {
  const std::string binary = ONDREL_BINARY;
  const std::string built = binary.substr(0, binary.find_last_of("/\\") + 1);
  const std::string home = path("pr\xC3\xB6gram files");  // prögram files
  makeDirectories(home + "/lang");
  copyFile(binary, home + "/ondrel.exe");
  copyFile(built + "lang/expr.cgt", home + "/lang/expr.cgt");
  makeDirectories(path("work"));
  RunResult r = runBinary(home + "/ondrel.exe", {"/si", "/so", "/d:B"}, path("work"),
                          "#if (A || B)\nyes\n#else\nno\n#end\n");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "            \nyes\n     \n  \n    \n");
}

}  // namespace ondrel::testing
