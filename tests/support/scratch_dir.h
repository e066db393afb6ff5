#pragma once
// The fixture of the POSIX end-to-end tests: a fresh folder for each test, removed after it
// whatever modes the test left on its contents, and the built program run inside it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace ondrel::testing {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir(); }
  void TearDown() override {
    std::system(("chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'").c_str());
  }
  /// Runs the built ondrel with `args` in the folder.
  RunResult run(const std::vector<std::string>& args) { return runBinary(ONDREL_BINARY, args, dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  /// Writes `text` to `name`, creating its folders.
  void put(const std::string& name, const std::string& text) {
    std::string full = path(name);
    ASSERT_EQ(std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str()), 0);
    writeFile(full, text);
  }
  /// Makes `name` a symbolic link to `target`.
  void link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0) << name;
  }

  std::string dir;
};

}  // namespace ondrel::testing
