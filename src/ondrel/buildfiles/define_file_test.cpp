/*
 * Checks parseDefineList on text alone, then expandDefineFiles and DefineFileReader on files in
 * the test data folder.
 */
#include "ondrel/buildfiles/define_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel {

namespace {

using Entries = std::vector<std::string>;

struct Case {
  std::string text;
  Entries entries;
};

}  // namespace

TEST(DefineFile, PlainListHasOneDefineALine) {
  const Case cases[] = {
      {"a\nb=2\n", {"a", "b=2"}},
      {"# comment\n  c = 3 \r\n\n\t\n#d\n", {"c = 3"}},
      {"-D x\n", {"-D x"}},  // not a build file: read as it stands
      {"=v\nlast", {"last"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDefineList(c.text), c.entries) << c.text;
}

TEST(DefineFile, FilesExpandInPlaceAndNameTheFileThatFails) {
  // ONDREL_TESTDATA has to be a string literal, since the compiler joins it to "/defines".
  std::string dir = ONDREL_TESTDATA "/defines";
  EXPECT_EQ(
      expandDefineFiles({"first", "@" + dir + "/list.txt", "twice=3"}, nullptr),
      (Entries{"first", "plain", "valued=4.2", "twice=1", "twice=2", "dash-name=v", "twice=3"}));
  try {
    // The blank after '@' is trimmed away, so the expected message shows the path without it.
    expandDefineFiles({"@ " + dir + "/missing.hxml"}, nullptr);
    FAIL() << "no error";
  } catch (const zorvik::IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file '" + dir + "/missing.hxml': No such file or directory");
  }
}

TEST(DefineFile, FilesAreLimitedEachAndTogether) {
  std::string dir = ONDREL_TESTDATA "/defines";
  DefineFileReader reader(200, 1000);
  EXPECT_THROW(reader.read(dir + "/build.hxml"), zorvik::IoError);  // above 200 bytes alone
  std::string list = dir + "/list.txt";
  // Reads until one more copy would pass 1000 bytes, whatever the size of the list: at 150 bytes
  // the total stops at 900. The list must not be empty, or the loop would not end.
  size_t size = reader.read(list).size(), total = size;
  while (total + size <= 1000) total += reader.read(list).size();
  try {
    reader.read(list);
    FAIL() << "no error";
  } catch (const zorvik::IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read file '" + list +
                                         "': The define files of this run hold more than 1000 "
                                         "bytes together");
  }
}

}  // namespace ondrel
