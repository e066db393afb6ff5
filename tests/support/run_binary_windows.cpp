// Windows: the built program started with CreateProcessW, its standard streams on files.

#include <windows.h>

#include <stdexcept>

#include "support/run_binary.h"
#include "zorvik/widetext_windows.h"

namespace ondrel::testing {

namespace {

// Call it straight after the failed call: a later system call may overwrite the error that
// GetLastError returns.
std::runtime_error systemFailure(const std::string& what) {
  return std::runtime_error(what + " failed: system error " + std::to_string(::GetLastError()));
}

// One argument as the C runtime's command-line parser splits it again: quoted when it is
// empty or holds blanks or quotes, a backslash doubled before a quote and at the end.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  // Nothing to protect: C:\a\b goes in as it is, since backslashes are special only before a
  // quote.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // The held-back run of backslashes is written now. In a\"b one stands before the quote, so 2 *
    // 1 + 1 = 3 go in, read back as one backslash and a plain quote. Before another character the
    // count stays as it was.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // This run stands before the closing quote: an argument "a b" with one backslash at its end gets
  // two, or the last would escape that quote.
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    // Both values mean there is nothing to close: CreateFileW fails with INVALID_HANDLE_VALUE,
    // many other calls with null.
    if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE openInheritable(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE h = ::CreateFileW(zorvik::widen(path).c_str(), access, FILE_SHARE_READ, &inherit,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw systemFailure("opening " + path);
  return h;
}

}  // namespace

std::string makeTempDir() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the size needed, and `base` then holds no path.
  if (n == 0 || n > MAX_PATH) throw systemFailure("GetTempPathW");
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring dir = std::wstring(base, n) + L"ondrel-test-" +
                       std::to_wstring(::GetCurrentProcessId()) + L"-" +
                       std::to_wstring(::GetTickCount()) + L"-" + std::to_wstring(++counter);
    if (::CreateDirectoryW(dir.c_str(), nullptr)) return zorvik::narrow(dir);
    // A name already taken is worth another try with the next counter value; other errors go
    // straight to the throw.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw systemFailure("CreateDirectoryW");
}

bool fileExists(const std::string& path) {
  return ::GetFileAttributesW(zorvik::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& workDir, const std::string& stdinText) {
  // Files rather than pipes: no deadlock however much either side writes.
  std::string scratch = makeTempDir();
  std::string inPath = scratch + "\\stdin", outPath = scratch + "\\stdout",
              errPath = scratch + "\\stderr";
  writeFile(inPath, stdinText);

  RunResult result;
  {
    // These handles close with the block, ahead of DeleteFileW below, which fails on a file still
    // open without delete sharing.
    Handle in(openInheritable(inPath, GENERIC_READ, OPEN_EXISTING));
    Handle out(openInheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS));
    Handle err(openInheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS));

    std::wstring application = zorvik::widen(binary);
    std::wstring line;
    appendQuoted(line, application);
    for (const std::string& a : args) {
      line += L' ';
      appendQuoted(line, zorvik::widen(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence data() of a mutable string; TRUE
    // passes the inheritable stream handles on.
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          zorvik::widen(workDir).c_str(), &startup, &process)) {
      throw systemFailure("starting " + binary);
    }
    Handle child(process.hProcess), thread(process.hThread);
    ::WaitForSingleObject(child.get(), INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.get(), &code)) throw systemFailure("GetExitCodeProcess");
    // A crash code keeps its bits and turns negative: 0xC0000005 becomes -1073741819.
    result.exitCode = static_cast<int>(code);
  }
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  for (const std::string& file : {inPath, outPath, errPath}) {
    ::DeleteFileW(zorvik::widen(file).c_str());
  }
  ::RemoveDirectoryW(zorvik::widen(scratch).c_str());
  return result;
}

}  // namespace ondrel::testing
