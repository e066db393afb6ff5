/*
 * Compares formatted texts with expected ones for argument order, field widths and value kinds,
 * and checks that malformed patterns throw.
 */
#include "zorvik/format.h"

#include <gtest/gtest.h>

#include "zorvik/error.h"

namespace zorvik {

TEST(Format, PlaceholdersByOrderAndIndex) {
  EXPECT_EQ(format("{}:{}", "a.hx", "1: x"), "a.hx:1: x");
  EXPECT_EQ(format("{0}: character {1} : {2}", 6, 17, "boom"), "6: character 17 : boom");
  EXPECT_EQ(format("{1}{0}{}", "a", "b"), "baa");
  // Only the opening brace is doubled to escape it; both closing braces are copied.
  EXPECT_EQ(format("{{}} {}", 1), "{}} 1");
  EXPECT_EQ(format("no braces"), "no braces");
}

TEST(Format, FieldWidthsPadButNeverCut) {
  EXPECT_EQ(format("[{,-6}]", "ab"), "[ab    ]");
  EXPECT_EQ(format("[{,6}]", "ab"), "[    ab]");
  EXPECT_EQ(format("[{,-2}]", "abcdef"), "[abcdef]");
  EXPECT_EQ(format("[{1,-3}]", "x", "y"), "[y  ]");
}

TEST(Format, ValuesAreWrittenAsText) {
  EXPECT_EQ(format("{} {} {}", true, false, -12), "true false -12");
  EXPECT_EQ(format("{}", std::vector<std::string>{}), "[]");
  EXPECT_EQ(format("{}", std::vector<std::string>{"a", "b"}), "[a, b]");
  EXPECT_EQ(format("{}", std::vector<int>{1, -2}), "[1, -2]");
  // A vector<bool> hands out proxies and not bool, so this covers the cast in toText.
  EXPECT_EQ(format("{}", std::vector<bool>{true, false}), "[true, false]");
  EXPECT_EQ(format("{}", uint64_t{18446744073709551615u}), "18446744073709551615");
}

TEST(Format, MalformedPatternIsAnInternalError) {
  // "{1}" and "{} {}" are well formed but ask for a second argument that is not given.
  for (const char* pattern : {"{", "{x}", "{,}", "{1}", "{} {}", "{,-5"}) {
    EXPECT_THROW(format(pattern, "only"), Error) << pattern;
  }
}

}  // namespace zorvik
