// The walk of a directory run: what it lists, and a folder that changes between the listing
// and the opening.

#include "ondrel/tree/tree_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/scratch_folder.h"

namespace ondrel {

namespace {

// Builds small real folder trees in a scratch folder, lists them with listHaxeFiles, and compares
// the paths found or reopens a listed folder after it was swapped on disk. Parents must be made
// before what they hold, since mkdir creates one level only.
class TreeWalk : public ::testing::Test {
 protected:
  void folder(const std::string& name) { ASSERT_EQ(::mkdir((dir + "/" + name).c_str(), 0755), 0); }
  void file(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }

  testing::ScratchFolder scratch;
  // Bound to the path inside `scratch`, so it must stay declared after it: members are initialised
  // in that order.
  const std::string& dir = scratch.path();
};

std::vector<std::string> pathsOf(const TreeListing& listing) {
  std::vector<std::string> paths;
  // An entry for an unreadable place carries its message here, so it cannot pass for a plain path.
  for (const TreeFile& file : listing.files) paths.push_back(file.relativePath + file.error);
  return paths;
}

}  // namespace

TEST_F(TreeWalk, ListsHaxeFilesAndLinksToThemButNoLinkedFolder) {
  folder("a");
  folder("a/b");
  file("a/b/Deep.hx");
  file("Top.hx");
  file("notes.txt");
  ASSERT_EQ(::symlink("Top.hx", (dir + "/Link.hx").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (dir + "/Dangling.hx").c_str()), 0);
  ASSERT_EQ(::symlink("a", (dir + "/alias").c_str()), 0);
  // Named like a Haxe file but leads to a folder, so the check of the link's target drops it.
  ASSERT_EQ(::symlink("a", (dir + "/alias.hx").c_str()), 0);
  platform::Directory root = platform::openDirectory(dir);
  TreeListing listing = listHaxeFiles(root, "in");
  // The order is by byte value, so capitals sort before "a/".
  EXPECT_EQ(pathsOf(listing), (std::vector<std::string>{"Link.hx", "Top.hx", "a/b/Deep.hx"}));
  ASSERT_EQ(listing.folders.size(), 3u);
  EXPECT_EQ(listing.folders[2].relativePath, "a/b");
  EXPECT_EQ(listing.folders[listing.folders[2].parent].relativePath, "a");
}

TEST_F(TreeWalk, AFolderSwappedAfterTheListingIsRefused) {
  folder("a");
  file("a/A.hx");
  folder("other");
  platform::Directory root = platform::openDirectory(dir);
  TreeListing listing = listHaxeFiles(root, "in");
  std::vector<platform::FileIdentity> identities;
  // Indexed like `listing.folders`; the opener keeps references to both, so they must outlive it.
  for (const TreeFolder& f : listing.folders) identities.push_back(f.identity);
  ASSERT_EQ(std::rename((dir + "/a").c_str(), (dir + "/gone").c_str()), 0);
  FolderOpener opener(root, listing.folders, identities, 0);  // nothing kept: every open is fresh
  EXPECT_THROW(opener.open(listing.files[0].folder), FolderGone);
  ASSERT_EQ(std::rename((dir + "/other").c_str(), (dir + "/a").c_str()), 0);
  try {
    opener.open(listing.files[0].folder);
    ADD_FAILURE() << "another folder under the same name was opened";
  } catch (const zorvik::IoError& e) {
    // FolderGone is an IoError too, so only the text tells the two refusals apart.
    EXPECT_STREQ(e.what(), "Changed while the run read it");
  }
  ASSERT_EQ(::rmdir((dir + "/a").c_str()), 0);
  // The identity would match here, leaving the link itself as the only ground for refusal.
  ASSERT_EQ(::symlink("gone", (dir + "/a").c_str()), 0);  // the right folder, through a link
  try {
    opener.open(listing.files[0].folder);
    ADD_FAILURE() << "a link was followed";
  } catch (const zorvik::IoError& e) {
    EXPECT_STREQ(e.what(), "Is a symbolic link");
  }
}

}  // namespace ondrel
