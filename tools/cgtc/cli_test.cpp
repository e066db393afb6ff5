/*
 * Runs the grammar compiler's command line inside the test process and checks its exit code, its
 * messages and the files it leaves behind. A test in the fixture writes grammars into a private
 * directory, hands their paths to run, then reads the results back or lists the directory.
 * Expected table bytes come from compileGrammar on the same text, so these tests cover the
 * handling of arguments and files, not the table format. The tests outside the fixture need no
 * files: they check option parsing, the derived output name and the help text.
 */
#include "cgtc/cli.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "cgtc/compiler.h"
#include "zorvik/readfile.h"

namespace cgtc {
namespace {

namespace fs = std::filesystem;

struct CgtcRun {
  int exitCode;
  std::string out, err;
};

// Calls runCgtc with string streams in place of the process's own, so that a test can compare both
// texts exactly. The arguments leave out the program name: run({}) stands for a command line with
// nothing on it.
CgtcRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = runCgtc(args, out, err);
  return {code, out.str(), err.str()};
}

// A fresh directory for one test's files.
class CgtcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run at the same time apart, and the test name
    // shows which test a leftover directory belongs to.
    dir_ = fs::temp_directory_path() /
           ("cgtc_test_" + std::to_string(std::random_device()()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // create_directories accepts a directory that already exists, so old contents have to go
    // first; tests that compare the whole directory listing rely on an empty start.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode keeps each newline a single byte on Windows too, so offsets and sizes in the
  // expected messages hold everywhere. The temporary stream closes at the end of the statement,
  // which means the file is complete before the compiler opens it.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // The limit of 2^26 bytes (64 MiB) only bounds the read; it is far above the size of the tables
  // made here.
  std::string read(const std::string& name) const {
    return zorvik::readWholeFile(path(name), uint64_t{1} << 26);
  }

  fs::path dir_;
};

// <S> derives any number of x, including none. The grammar gives neither errors nor warnings, so a
// successful run with it prints nothing.
const char kGood[] = "\"Start Symbol\" = <S>\n<S> ::= x <S> |\n";

TEST_F(CgtcFiles, WritesTheTableAndTheReport) {
  write("g.grm", kGood);
  CgtcRun r = run({path("g.grm"), "--report", path("g.txt")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read("g.cgt"), compileGrammar(kGood, path("g.grm")).table);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". Both
  // quoted texts are empty because kGood declares no name and no version.
  EXPECT_EQ(read("g.txt").rfind("Grammar \"\" version \"\"", 0), 0u);
  EXPECT_FALSE(fs::exists(path("g.cgt.tmp")));

  // Here the option comes before the grammar, so this also checks that the order of the two does
  // not matter.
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
  // An existing table must survive a failed compilation unchanged.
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
  EXPECT_EQ(missing.err,
            "cgtc: Cannot open file '" + path("none.grm") + "': No such file or directory\n");
  write("g.grm", kGood);
  CgtcRun unwritable = run({path("g.grm"), "-o", path("no/such/dir/g.cgt")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err, "cgtc: Cannot create output file '" + path("no/such/dir/g.cgt") +
                                "': No such file or directory\n");
  // The grammar itself is named as the output; the refusal has to come before the file is opened
  // for writing, as the last check of its contents confirms.
  CgtcRun overwrite = run({path("g.grm"), "-o", path("g.grm")});
  EXPECT_EQ(overwrite.exitCode, 1);
  EXPECT_EQ(overwrite.err, "cgtc: " + path("g.grm") + " would be overwritten by its own output\n");
  EXPECT_EQ(read("g.grm"), kGood);
}

// The names of the files in the test's directory, sorted.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  // directory_iterator gives entries in no specified order, so the names are sorted before they
  // are compared with a fixed list.
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Links, devices, FIFOs and address-space limits as POSIX systems have them.
#ifndef _WIN32
TEST_F(CgtcFiles, RefusesToWriteOverItsOwnGrammarUnderAnyName) {
  write("g.grm", kGood);
  fs::create_symlink(path("g.grm"), path("link.grm"));
  fs::create_hard_link(path("g.grm"), path("hard.grm"));
  const std::string refused =
      "cgtc: " + path("g.grm") + " would be overwritten by its own output\n";
  // The first three cases reach the grammar through a "." component, a symbolic link and a hard
  // link; the last combines the first two for the report. Comparing path texts would miss them
  // all, so the check has to recognise the file itself. args[2] differs from case to case and so
  // identifies a failing one.
  const std::vector<std::string> cases[] = {
      {path("g.grm"), "-o", (dir_ / "." / "g.grm").string()},
      {path("g.grm"), "-o", path("link.grm")},
      {path("g.grm"), "--report", path("hard.grm")},
      {path("g.grm"), "-o", path("out.cgt"), "--report", (dir_ / "." / "link.grm").string()},
  };
  for (const std::vector<std::string>& args : cases) {
    CgtcRun r = run(args);
    EXPECT_EQ(r.exitCode, 1) << args[2];
    EXPECT_EQ(r.err, refused) << args[2];
  }
  CgtcRun same = run({path("g.grm"), "-o", path("t.cgt"), "--report", path("t.cgt")});
  EXPECT_EQ(same.err,
            "cgtc: the table and the report would both be written to " + path("t.cgt") + "\n");
  EXPECT_EQ(read("g.grm"), kGood);
  // Neither out.cgt nor t.cgt is there: a refused report path also prevents the table from being
  // written.
  EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"g.grm", "hard.grm", "link.grm"}));
}

TEST_F(CgtcFiles, WritesThroughAFreshTemporaryFileNeverThroughALink) {
  write("g.grm", kGood);
  write("victim", "precious");
  fs::create_symlink(path("victim"), path("g.cgt.tmp"));  // the name a fixed scheme would use
  write("g.cgt", "old");
  // The old output gets mode 0640, which the file that replaces it must take over.
  fs::permissions(path("g.cgt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  CgtcRun r = run({path("g.grm")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(read("victim"), "precious");
  EXPECT_EQ(read("g.cgt"), compileGrammar(kGood, path("g.grm")).table);
  EXPECT_EQ(fs::status(path("g.cgt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The planted link is still there, and no other temporary name remains beside it.
  EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"g.cgt", "g.cgt.tmp", "g.grm", "victim"}));

  // A symbolic link as the output stays; the file it leads to is replaced.
  fs::create_symlink(path("victim"), path("out.cgt"));
  EXPECT_EQ(run({path("g.grm"), "-o", path("out.cgt")}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(path("out.cgt")));
  EXPECT_EQ(read("victim"), read("g.cgt"));
}

TEST_F(CgtcFiles, AFailedWriteKeepsTheOldOutputAndLeavesNoTemporaryFile) {
  write("g.grm", kGood);
  write("g.cgt", "old");
  fs::permissions(path("g.cgt"), fs::perms::owner_read);
  CgtcRun readOnly = run({path("g.grm")});
  // Other users must be refused although replacing a file by renaming needs write permission on
  // the directory, not on the file. For root either outcome passes, and the listing below is the
  // same in both.
  if (::geteuid() != 0) {  // root may write anything
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(read("g.cgt"), "old");
  }
  // On Linux /dev/full opens normally and then fails writes as if the disk were full, so this
  // reaches the error path after a successful open.
  CgtcRun full = run({path("g.grm"), "-o", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
  EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"g.cgt", "g.grm"}));
}

TEST_F(CgtcFiles, WritesDevicesAndFifosDirectly) {
  write("g.grm", kGood);
  // Both outputs may name the same device, whereas the same regular file for both is refused.
  // Afterwards /dev/null must still be a device and not a regular file put in its place.
  CgtcRun null = run({path("g.grm"), "-o", "/dev/null", "--report", "/dev/null"});
  EXPECT_EQ(null.exitCode, 0) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing normally waits for a reader, so the reading side needs a thread of
  // its own. The join makes sure that received is complete before the main thread looks at it.
  std::thread reader([&] { received = read("fifo"); });
  CgtcRun r = run({path("g.grm"), "-o", path("fifo")});
  reader.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(received, compileGrammar(kGood, path("g.grm")).table);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

#endif  // _WIN32

TEST_F(CgtcFiles, RefusesInputsThatCannotBeGrammars) {
  // Not "nul.grm": on Windows NUL with any extension is the null device.
  write("zero.grm", std::string("\"Start Symbol\" = <S>\n\0<S> ::= x\n", 33));
  CgtcRun zero = run({path("zero.grm")});
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_EQ(zero.err,
            "cgtc: " + path("zero.grm") + " is not a grammar: it holds a zero byte at offset 21\n");
  // 16 << 20 is 16777216, the largest accepted size; one more byte makes this file the smallest
  // that is refused.
  write("big.grm", std::string((16u << 20) + 1, ' '));
  EXPECT_EQ(run({path("big.grm")}).err,
            "cgtc: Cannot read file '" + path("big.grm") + "': Larger than 16777216 bytes\n");
#ifndef _WIN32
  // /dev/zero never ends and has no useful size to ask for, so the limit must hold while reading.
  // The size message also shows that the limit is applied before the search for zero bytes.
  EXPECT_EQ(run({"/dev/zero", "-o", path("z.cgt")}).err,
            "cgtc: Cannot read file '/dev/zero': Larger than 16777216 bytes\n");
#endif
  EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"big.grm", "zero.grm"}));
}

// An exploding automaton: {AB}* 'a' {AB}^n needs 2^(n+1) DFA states.
std::string explodingGrammar(int n) {
  // The automaton has to remember which of the last n + 1 bytes were an 'a', one bit for each.
  // With n = 2 the pattern is {AB}* 'a' {AB} {AB}, which needs 2^3 = 8 states.
  std::string text = "\"Start Symbol\" = <S>\n{AB} = [ab]\nT = {AB}* 'a'";
  for (int i = 0; i < n; ++i) text += " {AB}";
  return text + "\n<S> ::= T\n";
}

TEST_F(CgtcFiles, StopsAnExplodingAutomatonEarly) {
  // With n = 24 the full automaton would have 2^25 = 33554432 states, so the construction must
  // give up at its limit of 65534. The compilation then returns before a report is made, and e.txt
  // must not appear either.
  write("e.grm", explodingGrammar(24));
  CgtcRun r = run({path("e.grm"), "--report", path("e.txt")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            path("e.grm") +
                ": the grammar needs more than 65534 DFA states before minimisation; a table file "
                "holds at most 32767\n");
  EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"e.grm"}));
}

TEST(RunCgtc, CollectsEveryArgumentProblem) {
  // The problems appear in argument order, followed by one usage line. a.grm is taken as the
  // grammar, so b.grm is the surplus one; -o and --output count as the same option; --report
  // stands last and has no value left to take.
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
  // The "--" ends the options, so "-odd.grm" is taken as the grammar's name despite its leading
  // dash.
  ParsedArguments a = parseCgtcArguments({"--report=r.txt", "-o", "out.cgt", "--", "-odd.grm"});
  EXPECT_TRUE(a.problems.empty());
  EXPECT_EQ(a.options.grammarPath, "-odd.grm");
  EXPECT_EQ(a.options.outputPath, "out.cgt");
  EXPECT_EQ(a.options.reportPath, "r.txt");
  EXPECT_TRUE(parseCgtcArguments({"-h"}).options.help);
}

TEST(RunCgtc, DerivesTheTableFileName) {
  // Only the extension of the last path component is replaced: x.tar.grm keeps ".tar", the dot in
  // the directory a.b does not count, and the leading dot of .hidden starts a name, not an
  // extension.
  const std::pair<const char*, const char*> cases[] = {
      {"expr.grm", "expr.cgt"},           {"lang/expr.grm", "lang/expr.cgt"},
      {"grammar", "grammar.cgt"},         {"a.b/grammar", "a.b/grammar.cgt"},
      {"dir/.hidden", "dir/.hidden.cgt"}, {"x.tar.grm", "x.tar.cgt"},
  };
  for (auto [grammar, table] : cases) EXPECT_EQ(defaultOutputPath(grammar), table) << grammar;
}

TEST(RunCgtc, PrintsTheHelp) {
  CgtcRun r = run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, cgtcHelpText());
  // The whole text is compared, so a change to the help must be made here as well. The raw string
  // ends at the first closing parenthesis directly followed by a double quote, a pair the help
  // text therefore cannot contain.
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
