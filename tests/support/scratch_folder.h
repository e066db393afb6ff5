#pragma once
// The one scratch folder of the tests: made fresh and empty, removed with everything in it
// when the test that owns it ends, also when an assertion ends it early.

#include <string>

#include "support/run_binary.h"

namespace ondrel::testing {

class ScratchFolder {
 public:
  ScratchFolder() : path_(makeTempDir()) {}
  ~ScratchFolder() { removeTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  /// The folder's path, without a separator at its end.
  const std::string& path() const { return path_; }
  /// The path of `relative` inside the folder.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

}  // namespace ondrel::testing
