/*
 * Checks `directoryOf` on fixed paths and the running test program's own path for its platform's
 * shape.
 */
#include "zorvik/exepath.h"

#include <gtest/gtest.h>

#include "zorvik/text.h"

namespace zorvik {

TEST(ExecPath, DirectoryPartKeepsTheSeparator) {
  EXPECT_EQ(directoryOf("/usr/local/bin/ondrel"), "/usr/local/bin/");
  // The cut at the last slash drops "prog.exe "; trimming then removes the leading blank.
  EXPECT_EQ(directoryOf(" C:/tools/prog.exe "), "C:/tools/");
  EXPECT_EQ(directoryOf("ondrel"), "");
  std::string self = getExecFilePath();
  ASSERT_FALSE(self.empty());
#ifdef _WIN32
  EXPECT_EQ(self.substr(1, 2), ":/") << self;  // a drive, and forward slashes throughout
  EXPECT_EQ(self.find('\\'), std::string::npos) << self;
#else
  EXPECT_EQ(self.front(), '/');
#endif
  EXPECT_TRUE(endsWith(getExecPath(), "/"));
}

}  // namespace zorvik
