#include "cgtc/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cgtc/compiler.h"

namespace cgtc {
namespace {

namespace fs = std::filesystem;

struct CgtcRun {
  int exitCode;
  std::string out, err;
};

CgtcRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = runCgtc(args, out, err);
  return {code, out.str(), err.str()};
}

// A fresh directory for one test's files.
class CgtcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cgtc_test_" + std::to_string(std::random_device()()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

const char kGood[] = "\"Start Symbol\" = <S>\n<S> ::= x <S> |\n";

TEST_F(CgtcFiles, WritesTheTableAndTheReport) {
  write("g.grm", kGood);
  CgtcRun r = run({path("g.grm"), "--report", path("g.txt")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read("g.cgt"), compileGrammar(kGood, path("g.grm")).table);
  EXPECT_EQ(read("g.txt").rfind("Grammar \"\" version \"\"", 0), 0u);
  EXPECT_FALSE(fs::exists(path("g.cgt.tmp")));

  CgtcRun named = run({"-o", path("out.table"), path("g.grm")});
  EXPECT_EQ(named.exitCode, 0);
  EXPECT_EQ(read("out.table"), read("g.cgt"));
}

TEST_F(CgtcFiles, ReportsEveryErrorAndWritesNoTable) {
  write("bad.grm", "\"Start Symbol\" = <S>\n<S> ::= <T>\nA = (\n");
  write("bad.cgt", "old");
  CgtcRun r = run({path("bad.grm")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, path("bad.grm") + ":3:6: expected an expression before the line end\n");
  EXPECT_EQ(read("bad.cgt"), "old");
  CgtcRun again = run({path("bad.grm"), "--output=" + path("x.cgt")});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_FALSE(fs::exists(path("x.cgt")));
}

TEST_F(CgtcFiles, PrintsWarningsAndStillSucceeds) {
  write("w.grm", "\"Start Symbol\" = <S>\nUnused = 'u'\n<S> ::= x\n");
  CgtcRun r = run({path("w.grm")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, path("w.grm") + ":2:1: warning: terminal Unused is not used in any rule\n");
  EXPECT_TRUE(fs::exists(path("w.cgt")));
}

TEST_F(CgtcFiles, NamesFilesItCannotReadOrWrite) {
  CgtcRun missing = run({path("none.grm")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "cgtc: Cannot open file \"" + path("none.grm") + "\": No such file or directory\n");
  write("g.grm", kGood);
  CgtcRun unwritable = run({path("g.grm"), "-o", path("no/such/dir/g.cgt")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err,
            "cgtc: cannot write " + path("no/such/dir/g.cgt.tmp") + ": No such file or directory\n");
  CgtcRun overwrite = run({path("g.grm"), "-o", path("g.grm")});
  EXPECT_EQ(overwrite.exitCode, 1);
  EXPECT_EQ(overwrite.err, "cgtc: " + path("g.grm") + " would be overwritten by its own output\n");
  EXPECT_EQ(read("g.grm"), kGood);
}

TEST(RunCgtc, CollectsEveryArgumentProblem) {
  CgtcRun r = run({"--frobnicate", "a.grm", "b.grm", "-o", "x", "--output=y", "--report"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "cgtc: unknown option --frobnicate\n"
            "cgtc: only one grammar can be compiled at a time: b.grm\n"
            "cgtc: option --output is given twice\n"
            "cgtc: option --report needs a value (FILE)\n"
            "Usage: cgtc [options] GRAMMAR (cgtc --help describes the options and the notation)\n");
  EXPECT_EQ(run({}).err,
            "cgtc: no grammar file given\n"
            "Usage: cgtc [options] GRAMMAR (cgtc --help describes the options and the notation)\n");
  EXPECT_EQ(run({"--help=yes"}).err.rfind("cgtc: option --help takes no value\n", 0), 0u);
}

TEST(RunCgtc, ReadsOptionsInEveryForm) {
  ParsedArguments a = parseCgtcArguments({"--report=r.txt", "-o", "out.cgt", "--", "-odd.grm"});
  EXPECT_TRUE(a.problems.empty());
  EXPECT_EQ(a.options.grammarPath, "-odd.grm");
  EXPECT_EQ(a.options.outputPath, "out.cgt");
  EXPECT_EQ(a.options.reportPath, "r.txt");
  EXPECT_TRUE(parseCgtcArguments({"-h"}).options.help);
}

TEST(RunCgtc, DerivesTheTableFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"expr.grm", "expr.cgt"},           {"lang/expr.grm", "lang/expr.cgt"}, {"grammar", "grammar.cgt"},
      {"a.b/grammar", "a.b/grammar.cgt"}, {"dir/.hidden", "dir/.hidden.cgt"}, {"x.tar.grm", "x.tar.cgt"},
  };
  for (auto [grammar, table] : cases) EXPECT_EQ(defaultOutputPath(grammar), table) << grammar;
}

TEST(RunCgtc, PrintsTheHelp) {
  CgtcRun r = run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, cgtcHelpText());
  EXPECT_EQ(cgtcHelpText(), R"(Usage: cgtc [options] GRAMMAR

Compiles a grammar into a compiled grammar table file ("GOLD Parser Tables/v1.0"):
a DFA tokeniser over bytes and LALR(1) parse tables. Problems are reported as
file:line:col: message, all of them; the exit code is then 1.

Options:
  -o, --output FILE  write the table file to FILE (default: the grammar's name with .cgt)
      --report FILE  also write a text report of symbols, rules, DFA and LALR states to FILE
  -h, --help         print this help and exit

Grammar notation, one declaration per line (a line that starts with | continues a
terminal or a rule, one that starts with + or - continues a set):
  ! comment                 a comment to the end of the line
  !* comment *!             a comment that may span lines
  "Name" = 'text'           also "Version", "Author" and "About"
  "Case Sensitive" = True   True or False (default False: letters match both cases)
  "Start Symbol" = <S>      the start nonterminal (required)
  {Set} = [abc] + {Other}   a character set: [abc] lists bytes (quote specials: [']'],
                            '' is a quote), {#65} or {&41} is one byte, {#48 .. #57} a
                            range, {Name} another set (names ignore case); + adds,
                            - removes, ( ) groups
  Name = {Letter}+ 'x'?     a terminal: sets, 'quoted text' and bare words in sequence,
                            | (or), * (any number), + (one or more), ? (optional), ( )
  <A> ::= <B> 'x' Name |    a rule: alternatives separated by |, any may be empty; a
                            terminal not declared is the literal text of its name

Special terminals: Whitespace (default {Whitespace}+) is skipped between tokens;
Comment Start and Comment End enclose block comments; Comment Line starts a comment
that ends with the line.
Characters are bytes 0 to 255, each the Latin-1 character of its number; byte 0 cannot
be stored in a table. Tokens are matched longest first; two terminals that accept the
same text, and every LALR(1) conflict, are errors.

Predefined sets:
  {HT}                  horizontal tab, byte 9
  {LF}                  line feed, byte 10
  {VT}                  vertical tab, byte 11
  {FF}                  form feed, byte 12
  {CR}                  carriage return, byte 13
  {Space}               blank, byte 32
  {NBSP}                no-break space, byte 160
  {Digit}               0 to 9
  {Letter}              A to Z and a to z
  {AlphaNumeric}        {Letter} and {Digit}
  {Printable}           bytes 32 to 126
  {Whitespace}          bytes 9 to 13, 32 and 160
  {Control Codes}       bytes 1 to 31 and 127
  {Letter Extended}     the Latin-1 letters above 127 (categories Lu Ll Lt Lm Lo)
  {Printable Extended}  bytes 160 to 255
)");
}

}  // namespace
}  // namespace cgtc
