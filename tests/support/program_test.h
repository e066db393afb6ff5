#pragma once
// The fixture of the tests that run the built ondrel program (ONDREL_BINARY): a fresh
// folder for each test, the program run in it, and the folder removed afterwards with
// whatever the test made read-only or unreadable in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/run_binary.h"
#include "support/scratch_folder.h"

namespace ondrel::testing {

inline const std::string kBinary = ONDREL_BINARY;

class ProgramTest : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args, const std::string& stdinText = "") {
    return runBinary(kBinary, args, dir, stdinText);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  /// Writes `text` to `name` in the folder, creating the folders on its way.
  void put(const std::string& name, const std::string& text) {
    std::string full = path(name);
    makeDirectories(full.substr(0, full.rfind('/')));
    writeFile(full, text);
  }
  /// Makes `name` in the folder a symbolic link to `target` (POSIX).
  void link(const std::string& target, const std::string& name) {
    std::error_code error;
    std::filesystem::create_symlink(target, path(name), error);
    ASSERT_FALSE(error) << name << ": " << error.message();
  }

  ScratchFolder scratch;
  const std::string& dir = scratch.path();
};

}  // namespace ondrel::testing
