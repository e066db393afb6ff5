// Runs into an output that an earlier run made: what is left alone, what is replaced, what
// is left out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "support/run_binary.h"

namespace ondrel::testing {

namespace {

const std::string kBinary = ONDREL_BINARY;

// What a rewrite changes even when it writes the same bytes.
struct Identity {
  ino_t inode;
  int64_t modified;  // nanoseconds
  int64_t changed;   // nanoseconds; a rename changes it too
  bool operator==(const Identity& o) const {
    return inode == o.inode && modified == o.modified && changed == o.changed;
  }
};

Identity identityOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
          info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec};
}

class OndrelRerun : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir(); }
  void TearDown() override { removeTree(dir); }

  RunResult run(const std::vector<std::string>& args) { return runBinary(kBinary, args, dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& text) {
    std::string full = path(name);
    makeDirectories(full.substr(0, full.rfind('/')));
    writeFile(full, text);
  }
  std::map<std::string, Identity> identities(const std::vector<std::string>& names) {
    std::map<std::string, Identity> all;
    for (const std::string& name : names) all.emplace(name, identityOf(path(name)));
    return all;
  }

  std::string dir;
};

const std::string kCode = "#if js\nvar a;\n#else\nvar b;\n#end\n";

}  // namespace

TEST_F(OndrelRerun, AnOutputFileThatHoldsTheOutputIsLeftUntouched) {
  put("A.hx", kCode);
  ASSERT_EQ(run({"A.hx", "/o:out.hx", "/d:js"}).exitCode, 0);
  ASSERT_EQ(::chmod(path("out.hx").c_str(), 0640), 0);
  Identity first = identityOf(path("out.hx"));

  RunResult again = run({"A.hx", "/o:out.hx", "/d:js"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_TRUE(identityOf(path("out.hx")) == first);

  // Other defines, other bytes of the same size: replaced, keeping the mode.
  ASSERT_EQ(run({"A.hx", "/o:out.hx"}).exitCode, 0);
  EXPECT_FALSE(identityOf(path("out.hx")) == first);
  EXPECT_EQ(readFile(path("out.hx")), "      \n      \n     \nvar b;\n    \n");
  struct stat info {};
  ASSERT_EQ(::stat(path("out.hx").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"A.hx", "out.hx"}));

  // An output longer or shorter than the text is replaced, through a link to it as well.
  for (const std::string& old : {kCode + "tail", std::string("#if")}) {
    writeFile(path("out.hx"), old);
    ASSERT_EQ(::symlink("out.hx", path("link.hx").c_str()), 0);
    EXPECT_EQ(run({"A.hx", "/o:link.hx", "/d:js"}).exitCode, 0);
    EXPECT_EQ(readFile(path("out.hx")), "      \nvar a;\n     \n      \n    \n");
    EXPECT_EQ(::unlink(path("link.hx").c_str()), 0);
  }
}

TEST_F(OndrelRerun, ARunOverAnUnchangedTreeTouchesNoOutputAndAnEditRewritesOnlyItsOwn) {
  const std::vector<std::string> names{"A.hx", "B.hx", "pack/C.hx", "pack/deep/D.hx"};
  for (const std::string& name : names) put("in/" + name, kCode + "// " + name + "\n");
  ASSERT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  std::vector<std::string> outputs;
  for (const std::string& name : names) outputs.push_back("out/" + name);
  auto before = identities(outputs);

  RunResult again = run({"in", "/o:out", "/d:js"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_TRUE(identities(outputs) == before);

  put("in/pack/C.hx", kCode + "// edited\n");  // another size
  put("in/B.hx", kCode + "// b.hx\n");         // the same size
  EXPECT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  auto after = identities(outputs);
  for (const std::string& name : outputs) {
    bool edited = name == "out/pack/C.hx" || name == "out/B.hx";
    EXPECT_EQ(after.at(name) == before.at(name), !edited) << name;
  }
  EXPECT_EQ(readFile(path("out/B.hx")), "      \nvar a;\n     \n      \n    \n// b.hx\n");
}

TEST_F(OndrelRerun, AFileStoppedByItsOwnErrorIsLeftOutOfATreeWithoutFailingIt) {
  put("in/Main.hx", kCode);
  put("in/pack/NotForJs.hx", "#if js\n#error\n#end\nclass C {}\n");
  put("in/pack/OnlyJs.hx", "#if !js\n#error\n#end\nclass D {}\n");
  RunResult js = run({"in", "/o:out", "/d:js"});
  EXPECT_EQ(js.exitCode, 0);
  EXPECT_EQ(js.out, "in/pack/NotForJs.hx:2: character 6 : Not implemented for current platform\n");
  EXPECT_EQ(listNames(path("out/pack")), std::vector<std::string>{"OnlyJs.hx"});

  // Any other error still fails the run; the guarded file is named all the same.
  put("in/pack/Broken.hx", "#if js\n");
  RunResult broken = run({"in", "/o:out", "/d:js"});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_EQ(broken.out,
            "in/pack/Broken.hx:2: character 1 : Unterminated '#if'\n"
            "in/pack/NotForJs.hx:2: character 6 : Not implemented for current platform\n");

  // A single-file run of the guarded file fails as before.
  RunResult single = run({"in/pack/NotForJs.hx", "/o:single.hx", "/d:js"});
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_EQ(single.out, "in/pack/NotForJs.hx:2: character 6 : Not implemented for current platform\n");
  EXPECT_FALSE(fileExists(path("single.hx")));
}

}  // namespace ondrel::testing
