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

/// A fresh empty directory under the system's temporary directory.
std::string makeTempDir();
/// Writes `text` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& text);
/// The whole content of `path`; throws when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace ondrel::testing
