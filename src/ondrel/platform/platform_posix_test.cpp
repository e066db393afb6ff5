// The descriptor-based calls of the platform layer where a run cannot show them: a file
// swapped for a FIFO between the listing and the opening.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ondrel/platform/platform.h"
#include "support/scratch_folder.h"
#include "zorvik/error.h"

namespace ondrel::platform {

namespace {

// Turns the outcome into text: the exception's message when the opening is refused, or an empty
// string when it succeeds. The descriptor is closed at once, so a success leaves nothing open.
std::string reasonOf(const Directory& dir, const std::string& name) {
  try {
    ::close(openRegularFileAt(dir, name));
    return "";
  } catch (const zorvik::IoError& e) {
    return e.what();
  }
}

}  // namespace

// A blocking open of the FIFO would show up as a test that hangs, not as a failed expectation.
TEST(Platform, OnlyRegularFilesAreOpenedAsInputsAndNothingWaits) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  ASSERT_EQ(::mkfifo((dir + "/fifo.hx").c_str(), 0600), 0);  // no writer: a plain open waits
  ASSERT_EQ(::mkdir((dir + "/folder.hx").c_str(), 0700), 0);
  int file = ::open((dir + "/file.hx").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  ::close(file);
  // Link targets are relative, so they resolve inside the scratch folder whatever the current
  // directory is.
  ASSERT_EQ(::symlink("file.hx", (dir + "/link.hx").c_str()), 0);
  ASSERT_EQ(::symlink("fifo.hx", (dir + "/fifolink.hx").c_str()), 0);

  Directory folder = openDirectory(dir);
  EXPECT_EQ(reasonOf(folder, "fifo.hx"), "Not a regular file");
  EXPECT_EQ(reasonOf(folder, "fifolink.hx"), "Not a regular file");
  // POSIX lets a directory be opened read-only, so a successful open alone proves nothing about
  // the type.
  EXPECT_EQ(reasonOf(folder, "folder.hx"), "Not a regular file");
  EXPECT_EQ(reasonOf(folder, "missing.hx"), "No such file or directory");
  EXPECT_EQ(reasonOf(folder, "link.hx"), "");
  int fd = openRegularFileAt(folder, "file.hx");
  // A failed fcntl gives -1, which has every bit set, so this fails for a bad descriptor too.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // reads as usual once it is known
  ::close(fd);
}

TEST(Platform, SubfoldersAreNeverOpenedThroughALink) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  ASSERT_EQ(::mkdir((dir + "/real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("real", (dir + "/link").c_str()), 0);
  int file = ::open((dir + "/file").c_str(), O_WRONLY | O_CREAT, 0600);
  ::close(file);
  Directory folder = openDirectory(dir);
  // A missing subfolder is reported as a Directory that is not open, not as an exception.
  EXPECT_TRUE(openSubdirectory(folder, "real").isOpen());
  EXPECT_FALSE(openSubdirectory(folder, "missing").isOpen());
  for (auto [name, reason] :
       {std::pair{"link", "Is a symbolic link"}, {"file", "Not a directory"}}) {
    try {
      // Both names are already taken by something other than a real folder, which must not pass
      // for a folder just made.
      makeSubdirectory(folder, name);
      ADD_FAILURE() << name;
    } catch (const zorvik::IoError& e) {
      EXPECT_STREQ(e.what(), reason);
    }
  }
  EXPECT_TRUE(openSubdirectoryFollowing(folder, "link").isOpen());
  EXPECT_EQ(identityOf(openSubdirectoryFollowing(folder, "link")),
            identityOf(openSubdirectory(folder, "real")));
  std::vector<FileIdentity> above = ancestorsOf(openSubdirectory(folder, "real"));
  // Stops the test before above[1] could be read out of range.
  ASSERT_GE(above.size(), 3u);  // real, the scratch folder, /tmp, ...
  EXPECT_EQ(above[1], identityOf(folder));
}

}  // namespace ondrel::platform
