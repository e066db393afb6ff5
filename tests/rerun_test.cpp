// Runs into an output that an earlier run made: what is left alone, what is replaced, what
// is left out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "support/program_test.h"

namespace ondrel::testing {

namespace {

// What a rewrite changes even when it writes the same bytes.
struct Identity {
  // Replacing the file by a newly created one shows here, even if its times were set back to the
  // old ones.
  ino_t inode;
  int64_t modified;  // nanoseconds
  // A chmod moves this as well, so a test that sets a mode must do it before it takes its
  // snapshot.
  int64_t changed;   // nanoseconds; a rename changes it too
  bool operator==(const Identity& o) const {
    return inode == o.inode && modified == o.modified && changed == o.changed;
  }
};

// Uses lstat, so for a symbolic link the result describes the link itself, not its target. A
// failed call is recorded as a test failure but does not stop the test; the zeroed `info` then
// gives an all-zero Identity.
Identity identityOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  // The LL factor makes the product 64 bits wide whatever the width of the seconds field. Whole
  // seconds would not do: two runs in one test can fall within the same second.
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
          info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec};
}

class OndrelRerun : public ProgramTest {
 protected:
  // Keyed by name, so two snapshots of the same list can be compared whole with ==, which goes
  // through Identity's operator, or one name at a time with at().
  std::map<std::string, Identity> identities(const std::vector<std::string>& names) {
    std::map<std::string, Identity> all;
    for (const std::string& name : names) all.emplace(name, identityOf(path(name)));
    return all;
  }
};

// Directives and the branch not taken become blanks, so the output has 32 bytes with or without
// `js`. The length alone cannot tell the two results apart.
const std::string kCode = "#if js\nvar a;\n#else\nvar b;\n#end\n";

}  // namespace

TEST_F(OndrelRerun, AnOutputFileThatHoldsTheOutputIsLeftUntouched) {
  put("A.hx", kCode);
  ASSERT_EQ(run({"A.hx", "/o:out.hx", "/d:js"}).exitCode, 0);
  // Comes before the snapshot because it moves the change time. The mode is one to recognise again
  // after the replacement below.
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
  // The mask drops the file type bits and keeps the permission bits, the only part chmod set.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Neither a temporary file nor a manifest is left beside the output of a single-file run.
  EXPECT_EQ(listNames(dir), (std::vector<std::string>{"A.hx", "out.hx"}));

  // An output longer or shorter than the text is replaced, through a link to it as well.
  for (const std::string& old : {kCode + "tail", std::string("#if")}) {
    writeFile(path("out.hx"), old);
    // The target is relative to the link's own folder, so it means the out.hx beside it.
    ASSERT_EQ(::symlink("out.hx", path("link.hx").c_str()), 0);
    EXPECT_EQ(run({"A.hx", "/o:link.hx", "/d:js"}).exitCode, 0);
    // Read under its own name, not through the link: had the run put a new file in the link's
    // place, out.hx would still hold the old text.
    EXPECT_EQ(readFile(path("out.hx")), "      \nvar a;\n     \n      \n    \n");
    // Removes the link and not its target; otherwise symlink would fail in the second round
    // because the name exists.
    EXPECT_EQ(::unlink(path("link.hx").c_str()), 0);
  }
}

TEST_F(OndrelRerun, ARunOverAnUnchangedTreeTouchesNoOutputAndAnEditRewritesOnlyItsOwn) {
  const std::vector<std::string> names{"A.hx", "B.hx", "pack/C.hx", "pack/deep/D.hx"};
  // The trailing comment gives each file its own content, and the output carries it unchanged.
  for (const std::string& name : names) put("in/" + name, kCode + "// " + name + "\n");
  ASSERT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  // The manifest is watched with the outputs: a run that changes nothing must not rewrite it
  // either.
  std::vector<std::string> outputs{"out/.ondrel-manifest"};
  for (const std::string& name : names) outputs.push_back("out/" + name);
  auto before = identities(outputs);

  RunResult again = run({"in", "/o:out", "/d:js"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_TRUE(identities(outputs) == before);

  put("in/pack/C.hx", kCode + "// edited\n");  // another size
  // Only the case of one letter differs from the first text, so a comparison of sizes would miss
  // this edit.
  put("in/B.hx", kCode + "// b.hx\n");         // the same size
  EXPECT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  auto after = identities(outputs);
  for (const std::string& name : outputs) {
    bool edited = name == "out/pack/C.hx" || name == "out/B.hx" || name == "out/.ondrel-manifest";
    // Checks both directions: an edited name must have a new identity, and the others must keep
    // theirs in full.
    EXPECT_EQ(after.at(name) == before.at(name), !edited) << name;
  }
  EXPECT_EQ(readFile(path("out/B.hx")), "      \nvar a;\n     \n      \n    \n// b.hx\n");
}

TEST_F(OndrelRerun, AFileStoppedByItsOwnErrorIsLeftOutOfATreeWithoutFailingIt) {
  put("in/Main.hx", kCode);
  put("in/pack/NotForJs.hx", "#if js\n#error\n#end\nclass C {}\n");
  // With `js` defined this `#error` lies in the branch not taken, so it has no effect and the file
  // gets its output.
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
  EXPECT_EQ(single.out,
            "in/pack/NotForJs.hx:2: character 6 : Not implemented for current platform\n");
  EXPECT_FALSE(fileExists(path("single.hx")));
}

TEST_F(OndrelRerun, TheOldOutputOfARenamedInputGoesAndTheUsersFilesStay) {
  put("in/FlxSprite.hx", kCode);
  put("in/pack/Old.hx", kCode);
  put("in/pack/Kept.hx", kCode);
  ASSERT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  ASSERT_EQ(std::rename(path("in/FlxSprite.hx").c_str(), path("in/FlxSprite2.hx").c_str()), 0);
  removeTree(path("in/pack/Old.hx"));
  // Added after the first run, so the manifest does not know it. It has the extension of an
  // output, which shows that removal does not go by extension.
  put("out/Notes.hx", "the user's own\n");
  put("out/readme.txt", "also theirs\n");
  put("out/pack/Kept.hx", "edited by hand\n");  // replaced: its input is still there

  RunResult r = run({"in", "/o:out", "/d:js"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(listNames(path("out")), (std::vector<std::string>{".ondrel-manifest", "FlxSprite2.hx",
                                                              "Notes.hx", "pack", "readme.txt"}));
  EXPECT_EQ(listNames(path("out/pack")), std::vector<std::string>{"Kept.hx"});
  EXPECT_EQ(readFile(path("out/Notes.hx")), "the user's own\n");

  // An output the user changed after ondrel wrote it is theirs: its input gone, it stays.
  put("out/FlxSprite2.hx", "changed\n");
  removeTree(path("in/FlxSprite2.hx"));
  EXPECT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  EXPECT_EQ(readFile(path("out/FlxSprite2.hx")), "changed\n");
}

TEST_F(OndrelRerun, AnEarlierOutputOfAFileGuardedNowIsRemoved) {
  put("in/A.hx", "class A {}\n");
  put("in/B.hx", "class B {}\n");
  ASSERT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 0);
  // The input still exists but no longer yields an output, so the one from the first run is out of
  // date.
  put("in/A.hx", "#if js\n#error\n#end\n");
  RunResult r = run({"in", "/o:out", "/d:js"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "in/A.hx:2: character 6 : Not implemented for current platform\n");
  EXPECT_FALSE(fileExists(path("out/A.hx")));
  EXPECT_TRUE(fileExists(path("out/B.hx")));
  // A file that fails otherwise keeps its older output.
  put("in/B.hx", "#if js\n");
  EXPECT_EQ(run({"in", "/o:out", "/d:js"}).exitCode, 1);
  EXPECT_EQ(readFile(path("out/B.hx")), "class B {}\n");
}

TEST_F(OndrelRerun, ADamagedOrForeignManifestStopsTheRunBeforeAnythingChanges) {
  put("in/A.hx", "class A {}\n");
  ASSERT_EQ(run({"in", "/o:out"}).exitCode, 0);
  // With a sound manifest the next run would remove out/A.hx and write out/New.hx. Either step
  // taken too early would show in the listing below.
  removeTree(path("in/A.hx"));
  put("in/New.hx", "class N {}\n");
  const std::string manifest = path("out/.ondrel-manifest");
  const std::string good = readFile(manifest);
  struct Case {
    std::string text;
    std::string out;
  };
  // In turn: the final newline cut off, an entry whose path climbs out of the folder, and a text
  // without the manifest's heading.
  const Case cases[] = {
      {good.substr(0, good.size() - 1),
       "IOError: Damaged manifest 'out/.ondrel-manifest', line 3: the file ends before its last "
       "line; "
       "nothing was written or removed (remove it to let ondrel start a new one)\n"},
      {"ondrel manifest 1\n11 0000000000000000 ../in/A.hx\nend 1\n",
       "IOError: Damaged manifest 'out/.ondrel-manifest', line 2: a path that names no output in "
       "the "
       "folder; nothing was written or removed (remove it to let ondrel start a new one)\n"},
      {"my own notes\n",
       "IOError: 'out/.ondrel-manifest' is no ondrel manifest; nothing was written or removed "
       "(remove it to let ondrel start a new one)\n"},
  };
  for (const Case& c : cases) {
    writeFile(manifest, c.text);
    RunResult r = run({"in", "/o:out"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(readFile(manifest), c.text);
    EXPECT_EQ(listNames(path("out")), (std::vector<std::string>{".ondrel-manifest", "A.hx"}));
  }
  // Removed by the user, it starts afresh: the old output is no longer known as ondrel's.
  removeTree(manifest);
  EXPECT_EQ(run({"in", "/o:out"}).exitCode, 0);
  EXPECT_EQ(listNames(path("out")),
            (std::vector<std::string>{".ondrel-manifest", "A.hx", "New.hx"}));
}

TEST_F(OndrelRerun, ASecondRunIntoTheSameFolderIsRefusedWhileTheFirstHoldsIt) {
  put("in/A.hx", "class A {}\n");
  makeDirectories(path("out"));
  // The folder was just made and is empty, so the lock file has to be created here.
  int fd = ::open(path("out/.ondrel-lock").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as a running ondrel holds it
  RunResult r = run({"in", "/o:out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.out,
      "IOError: Output directory 'out' is in use by another ondrel run; nothing was written\n");
  // Neither a manifest nor A.hx appears: the refusal comes before the first write.
  EXPECT_EQ(listNames(path("out")), std::vector<std::string>{".ondrel-lock"});
  ::close(fd);
  // Closing the descriptor released the lock, though the lock file was still there. What refuses a
  // run is the held lock, not the file's existence.
  EXPECT_EQ(run({"in", "/o:out"}).exitCode, 0);
}

}  // namespace ondrel::testing
