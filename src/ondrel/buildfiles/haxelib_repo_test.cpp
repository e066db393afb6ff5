/*
 * Checks parseHaxelibJson on texts held in memory, so no repository is needed.
 */
#include "ondrel/buildfiles/haxelib_repo.h"

#include <gtest/gtest.h>

#include "zorvik/error.h"

namespace ondrel::hxml {

TEST(HaxelibJson, VersionAndDependenciesWhateverElseItHolds) {
  std::string deep = std::string(200000, '[') + std::string(200000, ']');  // no recursion
  LibraryInfo info = parseHaxelibJson(
      " {\"name\":\"x\", \"tags\":[\"a\",{\"b\":[1,2.5e3,true,null]}], \"deep\":" + deep +
      ",\n \"version\" : \"1.2.\\u0033\", \"dependencies\":{\"a\":\"\",\"b\":\"2.0.0\",\"c\":{}}}");
  EXPECT_EQ(info.version, "1.2.3");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The object given for "c" is skipped and leaves an empty version, just like the "" of "a".
  EXPECT_EQ(info.dependencies, (Pairs{{"a", ""}, {"b", "2.0.0"}, {"c", ""}}));
  EXPECT_EQ(parseHaxelibJson("{}").version, "");
  // Among these are a missing value, a trailing comma, a missing colon and an escape cut short.
  for (const char* bad : {"", "[]", "{\"version\":", "{\"a\":]}", "{\"a\":1,}", "{\"a\" 1}",
                          "{\"a\":\"\\u12\"}", "{\"a\":[1,2}"}) {
    EXPECT_THROW(parseHaxelibJson(bad), zorvik::Error) << bad;
  }
}

}  // namespace ondrel::hxml
