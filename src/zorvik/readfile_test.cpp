/*
 * Runs readWholeFile against real files and checks the returned bytes, the size limit and the
 * exact error texts. Each test works in its own directory, which SetUp creates and TearDown
 * removes. A test makes its input with write and, where a failure is expected, reads the IoError
 * text through messageOf.
 */
#include "zorvik/readfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zorvik/error.h"

namespace zorvik {

namespace {

class ReadWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        ::testing::TempDir() + "zorvik-readfile-" + std::to_string(::getpid()) + "-" + test->name();
    // create_directory returns false when the directory exists, so one left behind under a reused
    // process id has to go first.
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(std::filesystem::create_directory(dir_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string messageOf(const std::string& path, uint64_t maxBytes) {
    try {
      readWholeFile(path, maxBytes);
    } catch (const IoError& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::string dir_;
};

}  // namespace

TEST_F(ReadWholeFile, ReturnsEveryByte) {
  // The explicit length 6 keeps the zero byte; without it the string would end after 'a'.
  std::string bytes("a\0b\r\n\xff", 6);
  bytes += std::string(200000, 'x');  // more than one growth step
  EXPECT_EQ(readWholeFile(write("f", bytes), bytes.size()), bytes);
  EXPECT_EQ(readWholeFile(write("empty", ""), 0), "");
}

#ifndef _WIN32  // Windows has no such files
TEST_F(ReadWholeFile, FilesAnnouncingNoSizeAreReadToTheEnd) {
  // /proc files report size 0 but have content.
  std::string status = readWholeFile("/proc/self/status", 1 << 20);
  EXPECT_NE(status.find("Name:"), std::string::npos);
}
#endif

TEST_F(ReadWholeFile, TheLimitIsInclusive) {
  std::string path = write("f", "12345");
  EXPECT_EQ(readWholeFile(path, 5), "12345");
  EXPECT_EQ(messageOf(path, 4), "Cannot read file '" + path + "': Larger than 4 bytes");
#ifndef _WIN32
  // This device never reaches an end, so only the limit can stop the read.
  EXPECT_EQ(messageOf("/dev/zero", 1000), "Cannot read file '/dev/zero': Larger than 1000 bytes");
#endif
}

TEST_F(ReadWholeFile, FailuresNameTheFile) {
  EXPECT_EQ(messageOf(dir_ + "/missing", 10),
            "Cannot open file '" + dir_ + "/missing': No such file or directory");
  EXPECT_EQ(messageOf(dir_, 10), "Cannot read file '" + dir_ + "': Is a directory");
}

}  // namespace zorvik
