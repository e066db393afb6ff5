/*
 * Checks how a run decides which earlier outputs to keep, and what it then does on disk. The first
 * test calls updateManifest on plain lists; the others work in a scratch folder, where building an
 * OutputFolder takes the lock and loads the manifest, and finish removes stale files and saves the
 * new record. An object holds the lock for as long as it lives, so tests that simulate successive
 * runs let one object go before building the next.
 */
#include "ondrel/tree/output_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "ondrel/platform/content_hash.h"
#include "support/run_binary.h"
#include "support/scratch_folder.h"
#include "zorvik/error.h"

namespace ondrel {

namespace {

using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// Size and hash come from the same ContentHash that a real run uses, so a file holding `text`
// matches its record when finish looks for stale outputs.
ManifestEntry entryFor(const std::string& path, const std::string& text) {
  ContentHash hash;
  hash.add(text.data(), text.size());
  return {path, hash.size(), hash.value()};
}

OutputResult written(const std::string& path, const std::string& text) {
  ManifestEntry e = entryFor(path, text);
  return {path, OutputKind::Written, e.size, e.hash};
}

// Returns an empty string when nothing was thrown; an exception that is no IoError passes through
// and fails the test.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const zorvik::IoError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(OutputFolder, TheManifestKeepsWhatOndrelWroteAndMarksWhatIsStale) {
  // Size and hash 1 differ from every result below, so the expected lists show whether the old
  // record or the new one was taken.
  auto old = [](const std::string& path) { return ManifestEntry{path, 1, 1}; };
  std::vector<ManifestEntry> previous = {old("A.hx"),       old("B.hx"), old("C.hx"),
                                         old("D.hx"),       old("E.hx"), old("sub/F.hx"),
                                         old("unread/G.hx")};
  std::vector<OutputResult> results = {
      {"A.hx", OutputKind::Written, 2, 2},    // rewritten: the new bytes
      {"B.hx", OutputKind::Unchanged, 3, 3},  // left alone: still ours
      {"C.hx", OutputKind::Guarded},          // guarded now: stale
      {"D.hx", OutputKind::Failed},           // failed: the old output and record stay
      {"X.hx", OutputKind::Unchanged, 4, 4},  // holds the output but was never ours
      {"Y.hx", OutputKind::Written, 5, 5},    // new
  };  // E.hx and sub/F.hx are gone; unread/ could not be listed
  // E.hx is passed over when the merge reaches X.hx. The two paths in subfolders sort after Y.hx,
  // the last result, and are handled by the loop that follows the merge; only the one below
  // "unread" is kept.
  ManifestUpdate update = updateManifest(previous, results, {"unread"});
  EXPECT_EQ(update.kept,
            (std::vector<ManifestEntry>{
                {"A.hx", 2, 2}, {"B.hx", 3, 3}, old("D.hx"), {"Y.hx", 5, 5}, old("unread/G.hx")}));
  EXPECT_EQ(update.stale, (std::vector<ManifestEntry>{old("C.hx"), old("E.hx"), old("sub/F.hx")}));
  // The whole input unreadable: nothing is stale.
  EXPECT_TRUE(updateManifest(previous, {}, {""}).stale.empty());
}

TEST(OutputFolder, RemovesOnlyItsOwnUnchangedFilesAndNeverLeavesTheFolder) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  std::string out = dir + "/out";
  testing::makeDirectories(out + "/pack");
  testing::makeDirectories(dir + "/outside");
  const std::string text = "class A {}\n";
  std::vector<OutputResult> results;
  // "via" is a real folder for now, so the first run records via/Gone.hx like any other output.
  for (const char* name : {"Gone.hx", "Edited.hx", "pack/Gone.hx", "Linked.hx", "via/Gone.hx"}) {
    testing::makeDirectories(out + "/via");
    writeFile(out + "/" + name, text);
    results.push_back(written(name, text));
  }
  // The names above are not in path order, but updateManifest needs sorted results, and the next
  // run would refuse a manifest written out of order.
  std::sort(results.begin(), results.end(),
            [](const OutputResult& a, const OutputResult& b) { return a.path < b.path; });
  // The temporary object dies at the end of this statement and releases the lock, so the second
  // run below can take it.
  EXPECT_TRUE(OutputFolder(out).finish(results, {}).empty());
  EXPECT_TRUE(fileExists(out + "/.ondrel-manifest"));

  writeFile(out + "/Edited.hx", "class B {}\n");  // changed by the user: theirs now
  writeFile(out + "/Mine.hx", text);              // never written by ondrel
#ifndef _WIN32
  // Links where ondrel's files stood, to files with the very bytes it wrote, outside.
  writeFile(dir + "/outside/Linked.hx", text);
  // Reached through the "via" link, this file matches the recorded size and hash, so comparing
  // content alone would not save it.
  writeFile(dir + "/outside/Gone.hx", text);
  ASSERT_EQ(::unlink((out + "/Linked.hx").c_str()), 0);
  ASSERT_EQ(::symlink("../outside/Linked.hx", (out + "/Linked.hx").c_str()), 0);
  testing::removeTree(out + "/via");
  ASSERT_EQ(::symlink("../outside", (out + "/via").c_str()), 0);
#endif
  // With no results, every recorded output is stale. The edited and linked files are left in place
  // without being reported as problems.
  EXPECT_TRUE(OutputFolder(out).finish({}, {}).empty());
  EXPECT_FALSE(fileExists(out + "/Gone.hx"));
  EXPECT_FALSE(fileExists(out + "/pack/Gone.hx"));
  EXPECT_EQ(readFile(out + "/Edited.hx"), "class B {}\n");
  EXPECT_EQ(readFile(out + "/Mine.hx"), text);
#ifndef _WIN32
  EXPECT_EQ(readFile(dir + "/outside/Linked.hx"), text);
  EXPECT_EQ(readFile(dir + "/outside/Gone.hx"), text);
  EXPECT_EQ(readFile(out + "/Linked.hx"), text);  // the link itself stays too
#endif
  // Files left in place are dropped from the record as well; only an entry whose removal throws
  // stays in it.
  EXPECT_EQ(readFile(out + "/.ondrel-manifest"), "ondrel manifest 1\nend 0\n");
}

TEST(OutputFolder, OneRunAtATime) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  {
    OutputFolder first(dir);
    // Both objects live in one process, so the lock has to conflict between two holders there too,
    // not just between processes.
    EXPECT_EQ(
        errorOf([&] { OutputFolder second(dir); }),
        "Output directory '" + dir + "' is in use by another ondrel run; nothing was written");
  }
  OutputFolder again(dir);  // released with the first
}

TEST(OutputFolder, AManifestItCannotTrustStopsTheRunNamingIt) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  std::string manifest = dir + "/.ondrel-manifest";
  writeFile(manifest, "ondrel manifest 1\n3 0000000000000001 ../x.hx\nend 1\n");
  // A constructor that throws still destroys its lock member, so the later attempts in this test
  // get as far as the manifest instead of finding the folder in use.
  EXPECT_EQ(errorOf([&] { OutputFolder folder(dir); }),
            "Damaged manifest '" + manifest +
                "', line 2: a path that names no output in the folder; "
                "nothing was written or removed (remove it to let ondrel start a new one)");
  testing::removeTree(manifest);
  testing::makeDirectories(manifest);
  EXPECT_EQ(errorOf([&] { OutputFolder folder(dir); }),
            "Cannot read the manifest '" + manifest +
                "': Not a regular file; nothing was written or removed");
#ifndef _WIN32
  testing::removeTree(manifest);
  // The link's target is a valid empty manifest, so the refusal can only come from the link
  // itself.
  writeFile(dir + "/elsewhere", "ondrel manifest 1\nend 0\n");
  ASSERT_EQ(::symlink("elsewhere", manifest.c_str()), 0);
  EXPECT_EQ(errorOf([&] { OutputFolder folder(dir); }),
            "Cannot read the manifest '" + manifest +
                "': Is a symbolic link; nothing was written or removed");
#endif
}

}  // namespace ondrel
