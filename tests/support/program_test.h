#pragma once
// The fixture of the tests that run the built ondrel program (ONDREL_BINARY): a fresh
// folder for each test, the program run in it, and the folder removed afterwards with
// whatever the test made read-only or unreadable in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace ondrel::testing {

inline const std::string kBinary = ONDREL_BINARY;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir(); }
  void TearDown() override { removeTree(dir); }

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

  std::string dir;
};

}  // namespace ondrel::testing
