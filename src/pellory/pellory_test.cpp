#include "pellory/pellory.h"

#include <gtest/gtest.h>

#include "pellory/cgtfixture.h"
#include "zorvik/error.h"
#include "zorvik/exepath.h"
#include "zorvik/toplevel.h"

namespace pellory {

// The separator after the language directory: the system's own (a backslash on Windows,
// where the directory itself is written with forward slashes).
#ifdef _WIN32
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// Pellory's directory is class-wide: each case starts unset and leaves it as it found it.
class PelloryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Pellory::langDir();
    Pellory::langDir().clear();
  }
  void TearDown() override { Pellory::langDir() = saved_; }

 private:
  std::string saved_;
};

TEST_F(PelloryTest, LangPathAddsTheSeparatorOnlyWhenMissing) {
  Pellory::langDir() = "C:/opt/ondrel/lang" + kSep;
  EXPECT_EQ(Pellory::langPath("expr"), "C:/opt/ondrel/lang" + kSep + "expr.cgt");
  Pellory::langDir() = "C:/opt/ondrel/lang";
  EXPECT_EQ(Pellory::langPath("expr"), "C:/opt/ondrel/lang" + kSep + "expr.cgt");
#ifdef _WIN32
  Pellory::langDir() = "C:/opt/ondrel/lang/";  // only a backslash counts as the separator
  EXPECT_EQ(Pellory::langPath("expr"), "C:/opt/ondrel/lang/\\expr.cgt");
#endif
}

TEST_F(PelloryTest, LangDirDefaultsToLangBesideTheExecutable) {
  const std::string beside = zorvik::getExecPath() + "lang" + kSep;
  Pellory::initLangDir();
  EXPECT_EQ(Pellory::langDir(), beside);
  Pellory::langDir() = "/elsewhere/";
  Pellory::initLangDir();
  EXPECT_EQ(Pellory::langDir(), "/elsewhere/");
  Pellory::langDir().clear();
  EXPECT_EQ(Pellory::langPath("expr"), beside + "expr.cgt");  // an unset directory is set first
}

TEST_F(PelloryTest, LoadsALanguageByNameFromTheDirectory) {
  TempFile temp(smallGrammar());
  const std::string& path = temp.path();
  size_t slash = path.find_last_of("/\\");
  Pellory::langDir() = path.substr(0, slash);
  std::string name = path.substr(slash + 1, path.size() - slash - 1 - 4);  // without ".cgt"
  std::shared_ptr<const GoldLanguage> lang = Pellory::loadLanguage(name);
  EXPECT_EQ(lang->filename, path);
  EXPECT_EQ(lang->name, u"Small");
  EXPECT_EQ(Pellory::loadLanguageFile(path)->symbolTable.size(), 5u);
}

TEST_F(PelloryTest, MissingLanguageIsALoadErrorCausedByTheOpenFailure) {
  Pellory::langDir() = "/nonexistent-ondrel-dir/lang" + kSep;
  try {
    Pellory::loadLanguage("expr");
    FAIL();
  } catch (...) {
    EXPECT_EQ(zorvik::describeError(std::current_exception()),
              "Error: Problem loading GOLD .cgt file\n\nIOError: Cannot open file "
              "'/nonexistent-ondrel-dir/lang" +
                  kSep + "expr.cgt': No such file or directory\n");
  }
}

}  // namespace pellory
