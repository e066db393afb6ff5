/*
 * Exercises the manifest's text form from both sides: formatManifest's output is compared byte for
 * byte and fed back through parseManifest, isOutputPath is tried on its own, and then a table of
 * broken texts must each be refused with an exact message. The parser applies the path rule too,
 * so some refused paths appear in both of the last two tests. Because whole strings are compared,
 * changing the format or the wording of an error means changing the expectations here.
 */
#include "ondrel/tree/manifest.h"

#include <gtest/gtest.h>

#include "zorvik/error.h"

namespace ondrel {

TEST(Manifest, WritesAndReadsBackEveryName) {
  // Sorted by byte value, as formatManifest requires: 'A' comes before 'a'. Sizes and hashes
  // include both ends of the 64-bit range.
  std::vector<ManifestEntry> entries = {
      {"A.hx", 0, 0},
      {"a b/with space.hx", 12, 0x0123456789abcdefULL},
      {"line\nfeed\x7f\x01.hx", UINT64_MAX, UINT64_MAX},
      {"pack/\xc3\xa9t\xc3\xa9.hx", 5, 6},
  };
  std::string text = formatManifest(entries);
  // The path is the last field, so its space needs no escape. Bytes above 0x7f stand as they are,
  // while the line feed, DEL and 0x01 become \x0a, \x7f and \x01, which keeps each entry on one
  // line.
  EXPECT_EQ(text,
            "ondrel manifest 1\n"
            "0 0000000000000000 A.hx\n"
            "12 0123456789abcdef a b/with space.hx\n"
            "18446744073709551615 ffffffffffffffff line\\x0afeed\\x7f\\x01.hx\n"
            "5 0000000000000006 pack/\xc3\xa9t\xc3\xa9.hx\n"
            "end 4\n");
  EXPECT_EQ(parseManifest(text, "m"), entries);
  EXPECT_TRUE(parseManifest(formatManifest({}), "m").empty());
#ifndef _WIN32  // where a backslash may stand in a name
  // Kept off Windows because isOutputPath refuses a backslash there, so parseManifest would reject
  // the text.
  std::vector<ManifestEntry> backslash = {{"back\\slash.hx", 1, 2}};
  text = formatManifest(backslash);
  EXPECT_EQ(text, "ondrel manifest 1\n1 0000000000000002 back\\x5cslash.hx\nend 1\n");
  EXPECT_EQ(parseManifest(text, "m"), backslash);
#endif
}

TEST(Manifest, ANameThatCouldLeaveTheFolderIsNoOutputPath) {
  for (const char* path :
       {"/etc/passwd.hx", "../up.hx", "a/../../b.hx", "a/./b.hx", "./a.hx", "a//b.hx", "a/", "",
        ".hx/", "notes.txt", "x.hx/", ".ondrel-manifest", ".ondrel-lock"}) {
    EXPECT_FALSE(isOutputPath(path)) << path;
  }
  // The explicit length 6 keeps the NUL inside the string. Without it the string would end at "a"
  // and be refused merely for lacking ".hx".
  EXPECT_FALSE(isOutputPath(std::string("a\0b.hx", 6)));
  // Dots are refused only when they make up a whole part, so "..a.hx" and "a..b/c.hx" pass.
  for (const char* path : {"A.hx", ".hx", "..a.hx", "a/b/c.hx", "a..b/c.hx"}) {
    EXPECT_TRUE(isOutputPath(path)) << path;
  }
}

TEST(Manifest, AnythingElseIsRefusedWhole) {
  const std::string head = "ondrel manifest 1\n";
  const std::string ok = "3 0000000000000001 A.hx\n";
  struct Case {
    std::string text;
    std::string message;
  };
  auto damaged = [](int line, const std::string& what) {
    return "Damaged manifest 'out/.ondrel-manifest', line " + std::to_string(line) + ": " + what +
           "; nothing was written or removed (remove it to let ondrel start a new one)";
  };
  const std::string foreign =
      "'out/.ondrel-manifest' is no ondrel manifest; nothing was written or removed "
      "(remove it to let ondrel start a new one)";
  // Each text breaks one rule. An end line without its line feed counts as cut off,
  // 18446744073709551616 is one more than UINT64_MAX, and \x41 is refused because 'A' needs no
  // escape, which leaves each path a single spelling.
  const Case cases[] = {
      {"", foreign},
      {"ondrel manifest 2\nend 0\n", foreign},
      {"ondrel manifest 1", foreign},
      {"ondrel manifest 1\r\nend 0\n", foreign},
      {"<?xml version=\"1.0\"?>\n", foreign},
      {head, damaged(2, "the file ends before its last line")},
      {head + ok, damaged(3, "the file ends before its last line")},
      {head + ok + "end 1", damaged(3, "the file ends before its last line")},
      {head + ok + "end 2\n", damaged(3, "the count differs from the entries")},
      {head + ok + "end 01\n", damaged(3, "a malformed end line")},
      {head + "end 0\nend 0\n", damaged(3, "text after the end line")},
      {head + "end 0\n\n", damaged(3, "text after the end line")},
      {head + "3 1 A.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "03 0000000000000001 A.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "-3 0000000000000001 A.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "18446744073709551616 0000000000000001 A.hx\nend 1\n",
       damaged(2, "a malformed entry")},
      {head + "3 000000000000000G A.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "3 0000000000000001\nend 1\n", damaged(2, "a malformed entry")},
      {head + "3 0000000000000001 A\r.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "3 0000000000000001 \\x41.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "3 0000000000000001 A\\x0.hx\nend 1\n", damaged(2, "a malformed entry")},
      {head + "3 0000000000000001 A.hx\\\nend 1\n", damaged(2, "a malformed entry")},
      // Lines that would reach outside the folder, or somewhere ondrel never writes.
      {head + "3 0000000000000001 /etc/x.hx\nend 1\n",
       damaged(2, "a path that names no output in the folder")},
      {head + "3 0000000000000001 ../x.hx\nend 1\n",
       damaged(2, "a path that names no output in the folder")},
      {head + "3 0000000000000001 a/../../x.hx\nend 1\n",
       damaged(2, "a path that names no output in the folder")},
      {head + "3 0000000000000001 a\\x00b.hx\nend 1\n",
       damaged(2, "a path that names no output in the folder")},
      {head + "3 0000000000000001 .ondrel-lock\nend 1\n",
       damaged(2, "a path that names no output in the folder")},
      {head + "3 0000000000000001 passwd\nend 1\n",
       damaged(2, "a path that names no output in the folder")},
      {head + ok + ok + "end 2\n", damaged(3, "a path out of order or repeated")},
      {head + "3 0000000000000001 B.hx\n" + ok + "end 2\n",
       damaged(3, "a path out of order or repeated")},
  };
  for (const Case& c : cases) {
    try {
      parseManifest(c.text, "out/.ondrel-manifest");
      // Reached only when the parser returned normally; the loop still goes on to the remaining
      // cases.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const zorvik::IoError& e) {
      EXPECT_EQ(e.what(), c.message) << c.text;
    }
  }
}

}  // namespace ondrel
