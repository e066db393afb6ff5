#pragma once
// Runs the built ondrel binary as a user would, for the end-to-end tests.

#include <string>
#include <vector>

namespace ondrel::testing {

struct RunResult {
  int exitCode = -1;
  std::string out;  // what the program wrote to standard output
  std::string err;  // what it wrote to standard error
};

/// Runs `binary` with `args` in `workDir`, feeding `stdinText` on standard input.
RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& workDir, const std::string& stdinText = "");

/// A running binary whose standard input is a pipe the test writes; its standard output and
/// error go to /dev/null. This, waitChild and runShell exist on POSIX systems only.
struct Child {
  int pid = -1;
  int stdinFd = -1;  // the writing end of the pipe; closed by waitChild when still open
};
/// Starts `binary` with `args` in `workDir`.
Child startBinary(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& workDir);
/// Waits for `child` to end; returns its exit code, or 128 + the signal that ended it.
int waitChild(Child& child);

/// Runs `script` with /bin/sh in `workDir` and returns its exit code.
int runShell(const std::string& script, const std::string& workDir);

/// The names in directory `path`, sorted, without "." and "..".
std::vector<std::string> listNames(const std::string& path);

/// A fresh empty directory under the system's temporary directory.
std::string makeTempDir();
/// Writes `text` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& text);
/// The whole content of `path`; throws when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
/// Creates the directory `path` and any missing parents.
void makeDirectories(const std::string& path);
/// Removes `path` and everything below it, also what was made read-only or unreadable; no
/// error when it does not exist.
void removeTree(const std::string& path);
/// Copies the file `from` to `to`, replacing it.
void copyFile(const std::string& from, const std::string& to);
/// Gives the file `existing` the second name `alias`: a symbolic link where the system has
/// them for every user, a hard link on Windows.
void makeAlias(const std::string& existing, const std::string& alias);

/// The line end the program writes after a console line: CR LF on Windows.
#ifdef _WIN32
inline const std::string kLineEnd = "\r\n";
#else
inline const std::string kLineEnd = "\n";
#endif

}  // namespace ondrel::testing
