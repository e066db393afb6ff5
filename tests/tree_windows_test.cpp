// Directory runs end to end on Windows: every Haxe file of a tree as a single run would make
// it, and outputs refused inside the input however the path is written (backslashes, other
// letter case, a drive).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

namespace fs = std::filesystem;

using OndrelTree = ProgramTest;

// Every regular file below `root`, relative to it with '/', sorted.
std::vector<std::string> filesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(root))) {
    if (entry.is_regular_file()) {
      files.push_back(fs::relative(entry.path(), fs::u8path(root)).generic_u8string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST_F(OndrelTree, EveryHaxeFileAsASingleRunWouldMakeIt) {
  const std::string code = "#if A\r\nkept\r\n#else\r\nother\r\n#end\r\n";
  put("in/Main.hx", code);
  put("in/notes.txt", "not Haxe: left alone");
  put("in/pack/Util.hx", "class Util {}\n" + code);
  put("in/pack/Broken.hx", "#if A\n");
  put("in/pack/deep/er/Nested.hx", code);
  put("in/a.hx/Inside.hx", code);  // a folder named like a Haxe file

  RunResult tree = run({"in", "/o:out\\nested", "/d:A"});
  const std::vector<std::string> good{"Main.hx", "a.hx/Inside.hx", "pack/Util.hx",
                                      "pack/deep/er/Nested.hx"};
  std::vector<std::string> written = good;
  written.insert(written.begin(), ".ondrel-manifest");  // the record of what the run wrote
  EXPECT_EQ(filesBelow(path("out/nested")), written);
  for (const std::string& file : good) {
    RunResult single = run({"in/" + file, "/so", "/d:A"});
    EXPECT_EQ(single.exitCode, 0) << file;
    EXPECT_EQ(readFile(path("out/nested/" + file)), single.out) << file;
  }
  EXPECT_EQ(tree.exitCode, 1);
  EXPECT_EQ(tree.out, "in/pack/Broken.hx:2: character 1 : Unterminated '#if'\r\n");
  EXPECT_EQ(tree.err, "");
}

TEST_F(OndrelTree, TheOldOutputOfARenamedInputGoesAndTheUsersFilesStay) {
  put("in/Old.hx", "class A {}\n");
  put("in/Kept.hx", "class K {}\n");
  ASSERT_EQ(run({"in", "/o:out"}).exitCode, 0);
  copyFile(path("in/Old.hx"), path("in/New.hx"));
  removeTree(path("in/Old.hx"));
  put("out/Mine.hx", "the user's own\n");
  RunResult r = run({"in", "/o:out"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(listNames(path("out")),
            (std::vector<std::string>{".ondrel-manifest", "Kept.hx", "Mine.hx", "New.hx"}));
}

TEST_F(OndrelTree, OutputsInsideTheInputAreRefusedHoweverTheyAreWritten) {
  put("in/A.hx", "a\n");
  makeDirectories(path("in/existing"));
  const std::string absolute = path("in") + "\\x";  // the temporary folder's drive and all
  const std::string inside = "' lies inside the input directory 'in'; nothing was written\r\n";
  struct Case {
    std::string output;
    std::string out;
  };
  const Case cases[] = {
      {"in", "IOError: Output directory 'in' is the input directory; nothing was written\r\n"},
      {".\\IN\\",
       "IOError: Output directory '.\\IN\\' is the input directory; nothing was written\r\n"},
      {"in\\sub\\out", "IOError: Output directory 'in\\sub\\out" + inside},
      {"In/existing", "IOError: Output directory 'In/existing" + inside},
      {"other\\..\\in\\x", "IOError: Output directory 'other\\..\\in\\x" + inside},
      {absolute, "IOError: Output directory '" + absolute + inside},
  };
  for (const Case& c : cases) {
    RunResult r = run({"in", "/o:" + c.output});
    EXPECT_EQ(r.exitCode, 1) << c.output;
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(filesBelow(path("in")), std::vector<std::string>{"A.hx"});
  EXPECT_EQ(listNames(path("in")), (std::vector<std::string>{"A.hx", "existing"}));
}

}  // namespace ondrel::testing
