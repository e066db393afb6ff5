// Every file of the installed Haxe standard library goes through the preprocessor: it must
// never crash, keep every output exactly as long as its input with every whitespace byte
// in place, and fail, where it fails, only with a one-line preprocessing error.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "ondrel/lib.h"
#include "ondrel/run_binary.h"
#include "ondrel/shape.h"
#include "ondrel/test_grammar.h"

namespace ondrel {

namespace {

namespace fs = std::filesystem;

std::string findStdLibrary() {
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("HAXE_STD_PATH")) candidates.push_back(env);
  candidates.push_back("/usr/share/haxe/std");
  candidates.push_back("/usr/lib/haxe/std");
  for (const std::string& dir : candidates) {
    std::error_code ignored;
    if (fs::is_directory(dir, ignored)) return dir;
  }
  return "";
}

}  // namespace

TEST(HaxeStandardLibrary, EveryFileKeepsItsShape) {
  std::string root = findStdLibrary();
  if (root.empty()) GTEST_SKIP() << "no Haxe standard library found (install Debian's haxe)";
  useTestGrammar();

  const std::vector<std::vector<std::string>> defineSets = {
      {}, {"sys", "target.sys", "cpp", "hxcpp_api_level"}, {"js", "debug"}};
  const std::regex errorLine(R"(\d+: character \d+ : [^\n]+)");
  size_t files = 0, failures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".hx") continue;
    std::string input = testing::readFile(entry.path().string());
    ++files;
    for (const auto& defines : defineSets) {
      std::string output;
      try {
        output = Ondrel::preprocessString(input, defines);
      } catch (const PreprocessException& e) {
        ++failures;
        EXPECT_TRUE(std::regex_match(e.what(), errorLine)) << entry.path() << ": " << e.what();
        continue;
      }
      EXPECT_EQ(firstMisplacedByte(input, output), std::string_view::npos) << entry.path();
    }
  }
  EXPECT_GT(files, 100u);
  RecordProperty("files", static_cast<int>(files));
  RecordProperty("failures", static_cast<int>(failures));
}

}  // namespace ondrel
