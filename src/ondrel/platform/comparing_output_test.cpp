/*
 * Checks that an output equal to the existing file leaves it alone and that a differing one
 * replaces it with exactly the new bytes. A table drives the comparison through differences in
 * content, in length and across blocks; two further tests cover an output dropped without commit()
 * and paths that hold no regular file. Each test works in its own scratch folder.
 */
#include "ondrel/platform/comparing_output.h"

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/scratch_folder.h"

namespace ondrel {

namespace {

using testing::readFile;
using testing::writeFile;

// One run: the old content, the output as it arrives and the outcome expected from commit().
struct Case {
  const char* what;
  std::string old;                  // the file already there
  std::vector<std::string> writes;  // the output, in the pieces it arrives in
  bool sizeKnown;                   // the output's size handed over in advance
  bool untouched;
};

// With at left at npos, or past the end, the text is n equal characters; otherwise the one at that
// index differs.
std::string big(size_t n, char c, size_t at = std::string::npos, char other = '!') {
  std::string text(n, c);
  if (at < n) text[at] = other;
  return text;
}

}  // namespace

TEST(ComparingOutput, ReplacesOnlyWhatDiffers) {
  // The chunk size of the comparison, so multiples of it make write() loop and the copying of old
  // bytes take several rounds.
  const size_t block = kStreamBufferSize;
  std::vector<Case> cases = {
      {"equal", "abc\n", {"abc\n"}, true, true},
      {"equal, size unknown", "abc\n", {"ab", "c\n"}, false, true},
      {"both empty", "", {}, true, true},
      {"first byte differs", "abc\n", {"xbc\n"}, true, false},
      {"last byte differs", "abc\n", {"ab", "cd"}, false, false},
      {"output shorter", "abc\n", {"abc"}, false, false},
      {"output longer", "abc", {"ab", "c\n"}, false, false},
      {"sizes differ", "abc\n", {"abc\n", "d"}, true, false},
      {"old file empty", "", {"a"}, false, false},
      {"several blocks equal",
       big(3 * block + 5, 'x'),
       {big(2 * block, 'x'), big(block + 5, 'x')},
       true,
       true},
      // The difference in the third block: the two earlier ones come from the old file.
      {"differs in a later write",
       big(3 * block, 'x'),
       {big(block, 'x'), big(block, 'x'), big(block, 'x', 7)},
       false,
       false},
      {"differs inside one large write",
       big(3 * block, 'x'),
       {big(3 * block, 'x', 2 * block + 1)},
       false,
       false},
      {"longer by a block", big(block, 'x'), {big(block, 'x'), big(block, 'x')}, false, false},
  };
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir + "/out.hx";
    writeFile(path, c.old);
    std::string expected;
    for (const std::string& piece : c.writes) expected += piece;
    uint64_t size = 0;
    auto existing = openExistingOutput(path, size);
    ASSERT_TRUE(existing);
    EXPECT_EQ(size, c.old.size());
    // Counts how often the replacement is created: an equal output must not ask for one, and a
    // differing one exactly once.
    int made = 0;
    ComparingOutput output(path, std::move(existing), size,
                           c.sizeKnown ? static_cast<int64_t>(expected.size()) : -1, [&] {
                             ++made;
                             return std::make_unique<OutputFile>(path);
                           });
    for (const std::string& piece : c.writes) output.write(piece.data(), piece.size());
    EXPECT_EQ(output.commit(), c.untouched);
    EXPECT_EQ(made, c.untouched ? 0 : 1);
    EXPECT_EQ(readFile(path), expected);
  }
}

TEST(ComparingOutput, AbandonedReplacementLeavesTheOldFile) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  std::string path = dir + "/out.hx";
  writeFile(path, "old text\n");
  {
    uint64_t size = 0;
    ComparingOutput output(path, openExistingOutput(path, size), size, -1,
                           [&] { return std::make_unique<OutputFile>(path); });
    // The first byte already differs from the old text, so the temporary file exists before the
    // block ends.
    output.write("new", 3);
    EXPECT_TRUE(output.replacing());
  }  // a run that failed: no commit
  EXPECT_EQ(readFile(path), "old text\n");
  // No temporary file may remain beside the old one.
  EXPECT_EQ(testing::listNames(dir), std::vector<std::string>{"out.hx"});
}

TEST(ComparingOutput, OnlyRegularFilesAreCompared) {
  testing::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  uint64_t size = 0;
  EXPECT_FALSE(openExistingOutput(dir + "/missing.hx", size));
  // A folder exists but is no regular file, so it yields null just as the missing path does.
  EXPECT_FALSE(openExistingOutput(dir, size));
}

}  // namespace ondrel
