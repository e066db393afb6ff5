/*
 * Checks the two parsers on literal texts, then the reading and expansion of fixture files, and
 * last compares one build file with what an installed haxe reports for it. The comparison runs
 * haxe twice, without and with the build file, and takes the names found only in the second run as
 * the ones the file added. The fixture folder comes from ONDREL_TESTDATA, and the haxe test skips
 * itself where haxe cannot be run.
 */
#include "ondrel/define_file.h"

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

TEST(DefineFile, HxmlSwitchesAsHaxeReadsThem) {
  const Case cases[] = {
      {"-D a\n--define b=2\n", {"a", "b=2"}},
      {"# -D commented\n  # also\n\n-D x\n", {"x"}},
      {"-D \"q=hello world\"\n-D 'single'\n-D part='x y'\n-D \"a\"b\n", {"q=hello world", "single", "part='x y'", "\"a\"b"}},
      {"-D esc=\"a\\\"b\"\n", {"esc=\"a\\\"b\""}},                 // nothing is unescaped
      {"--define  two=2 -D three=3\n", {"two=2 -D three=3"}},     // one argument per line
      {"-D=x\n--define=y=1\n-Dglued\n", {"x", "y=1"}},
      {"-D\n# between\nnext=1\n--define\n\nagain\n", {"next=1", "again"}},
      {"-D   spaced  \r\n-D crlf\r-D cr\r", {"spaced", "crlf", "cr"}},
      {"-D x=1 # kept\n", {"x=1 # kept"}},
      {"-D \"\"\n-D =v\n-D\n", {}},                             // no name: nothing to test
      {"-D\t tab\n-main Main -D x\n--each\n-D every\n--next\n-D later\n", {"every", "later"}},
      {"-lib x\n-cp src\nMain\nother.hxml\n", {}},
      {"", {}},
      {"-D", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHxmlDefines(c.text), c.entries) << c.text;
}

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
  std::string dir = ONDREL_TESTDATA "/defines";
  // Expansion neither renames nor removes duplicates: dash-name keeps its dash, and all three
  // entries for twice remain, with the command line's twice=3 last because it stood after the
  // file.
  EXPECT_EQ(expandDefineFiles({"first", "@" + dir + "/list.txt", "twice=3"}),
            (Entries{"first", "plain", "valued=4.2", "twice=1", "twice=2", "dash-name=v", "twice=3"}));
  try {
    // The space after '@' is trimmed before the file is opened, so the expected message names the
    // path without it.
    expandDefineFiles({"@ " + dir + "/missing.hxml"});
    FAIL() << "no error";
  } catch (const zorvik::IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + dir + "/missing.hxml\": No such file or directory");
  }
}

namespace {

// haxe's defines for `hxml` (run in the fixture folder) as NAME -> VALUE.
std::map<std::string, std::string> haxeDefines(const std::string& arguments) {
  // Standard error is merged into the pipe, so haxe's diagnostics arrive with the defines; the
  // parsing below drops those lines that hold no '='.
  std::string command = zorvik::format(
      "cd '{}/defines' && haxe {} --macro 'PrintDefines.run()' 2>&1", ONDREL_TESTDATA, arguments);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::map<std::string, std::string> defines;
  // An empty map is how a failed start shows; for the baseline run the size check in the test
  // turns it into a failure.
  if (pipe == nullptr) return defines;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  ::pclose(pipe);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t eq = line.find('=');
    // Splits at the first '=' only, so "a=b=c" gives a the value "b=c"; a repeated name keeps its
    // last value.
    if (eq != std::string::npos) defines[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return defines;
}

}  // namespace

TEST(DefineFile, TheFixtureReadsAsHaxeReadsIt) {
  if (std::system("haxe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "haxe is not installed";
  std::map<std::string, std::string> builtIn = haxeDefines("-main Main --no-output --interp");
  std::map<std::string, std::string> all = haxeDefines("build.hxml");
  // Guards the subtraction below: with a baseline that failed to print, haxe's own defines would
  // all count as added by the build file.
  ASSERT_GT(builtIn.size(), 5u);
  std::map<std::string, std::string> added;
  for (const auto& [name, value] : all) {
    // Compares names alone, so a define that haxe also sets by itself is left out even if the
    // build file changes its value.
    if (builtIn.count(name) == 0) added[name] = value;
  }

  std::map<std::string, std::string> ours;
  for (const std::string& entry : readDefineFile(ONDREL_TESTDATA "/defines/build.hxml")) {
    size_t eq = entry.find('=');
    std::string name = entry.substr(0, eq), value = eq == std::string::npos ? "1" : entry.substr(eq + 1);
    // Assignment lets a later entry replace an earlier one of the same name.
    ours[name] = value;
    std::string underscored = name;  // haxe also defines NAME with '_' for each '-'
    for (char& c : underscored) c = c == '-' ? '_' : c;
    // For dash-name=v the map now holds both dash-name and dash_name with the value v; a name
    // without a dash just writes the same key twice.
    ours[underscored] = value;
  }
  EXPECT_EQ(ours, added);
}

}  // namespace ondrel
