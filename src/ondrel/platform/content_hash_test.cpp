/*
 * Checks the two properties a content hash needs here: the same bytes give the same value however
 * they are cut up, and closely related texts give different values.
 */
#include "ondrel/platform/content_hash.h"

#include <gtest/gtest.h>

#include <set>

namespace ondrel {

namespace {

uint64_t hashOf(const std::string& text) {
  ContentHash hash;
  hash.add(text.data(), text.size());
  return hash.value();
}

}  // namespace

TEST(ContentHash, ThePiecesDoNotMatter) {
  const std::string text = "class Main {\n\tstatic function main() trace('x');\n}\n";
  uint64_t whole = hashOf(text);
  // The text has 51 bytes, six words of 8 and 3 left over, so the cuts fall inside words as well
  // as between them; equal cuts also hand over empty pieces.
  for (size_t first = 0; first <= text.size(); ++first) {
    for (size_t second = first; second <= text.size(); second += 3) {
      ContentHash hash;
      hash.add(text.data(), first);
      hash.add(text.data() + first, second - first);
      hash.add(text.data() + second, text.size() - second);
      ASSERT_EQ(hash.value(), whole) << first << " " << second;
      ASSERT_EQ(hash.size(), text.size());
    }
  }
}

TEST(ContentHash, NearTextsDiffer) {
  // Lengths, a trailing zero byte, one bit, two swapped words: every one of them a new hash.
  std::vector<std::string> texts = {"",
                                    std::string(1, '\0'),
                                    std::string(2, '\0'),
                                    std::string(8, '\0'),
                                    std::string(9, '\0'),
                                    "abcdefgh",
                                    "abcdefgi",
                                    "abcdefghabcdefgi",
                                    "abcdefgiabcdefgh",
                                    "       \n",
                                    "      \n "};
  std::set<uint64_t> seen;
  // insert() reports false for a value already in the set, so a collision fails here and the
  // length of the text is shown.
  for (const std::string& text : texts)
    EXPECT_TRUE(seen.insert(hashOf(text)).second) << text.size();
}

}  // namespace ondrel
