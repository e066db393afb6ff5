// The ondrel program end to end: which stream carries what, and the exit codes.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/help_texts.h"
#include "support/program_test.h"

namespace ondrel::testing {

namespace {

// The inner lines end in a plain "\n" and only the last one in kLineEnd, so the two kinds of line
// end must not be unified here.
const std::string kSample =
    "Sample Usage:\n"
    "    ondrel myfile.hx /o:preprocessed.hx /d:php /d:DEBUG\n"
    "    ondrel myfile.hx /so > preprocessed.hx\n"
    "    ondrel /si /so < myfile.hx > preprocessed.hx\n" +
    kLineEnd;

const std::string kReminder =
    "\n"
    "You must specify either an input file or /si (but not both).\n"
    "You must specify either an output file or /so (or both)." +
    kLineEnd;

using OndrelCli = ProgramTest;

}  // namespace

// Each case expects exit code 1, the problems on standard error and the same usage text on
// standard output. Comparing whole streams also pins how many problems one run reports: no
// arguments at all give two messages, while an unknown switch such as /D:php gives one and leaves
// the absent input and output unmentioned.
TEST_F(OndrelCli, SwitchProblemsPrintUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string twoEnds = kLineEnd + kLineEnd;  // after each reported text
  // Switch names are case-sensitive, so /D:php is unknown although /d:php is a define. Texts that
  // quote an argument carry a "\n" of their own before the two line ends, and /help alone reports
  // an empty text, which leaves just the line ends.
  const Case cases[] = {
      {{}, "You did not specify an input" + twoEnds + "You did not specify an output" + twoEnds},
      {{"/help"}, twoEnds},
      {{"/help", "/x"}, "Unknown switch: \"/x\"\n" + twoEnds},
      {{"/D:php"}, "Unknown switch: \"/D:php\"\n" + twoEnds},
      {{"/help", "a.hx", "/si"}, twoEnds},  // help comes before the input and output checks
      {{"/si", "/i:a.hx", "/so"}, "You cannot set input to both stdin and a file." + twoEnds},
      {{"a.hx", "/so", "/o:x.hx"}, "You cannot set output to both stdout and a file." + twoEnds},
      {{"/si", "/i:a.hx"},
       "You cannot set input to both stdin and a file." + twoEnds +
           "You did not specify an output" + twoEnds},
      {{"/so:maybe", "a.hx", "/so"}, "Invalid value: \"/so:maybe\"\n" + twoEnds},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.exitCode, 1) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    EXPECT_EQ(r.out, kSample + kProgramSummary + kReminder) << shown;
  }
}

// /morehelp replaces the short summary with the detailed one even when /help comes first. An
// unknown switch is still reported, but a single line end follows the report here, not two.
TEST_F(OndrelCli, MoreHelpWinsOverEverything) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/morehelp"}, {"/help", "/morehelp", "/x", "a.hx"}}) {
    RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 1);
    // The size tells the two argument lists apart: one argument means nothing to report, four
    // include the unknown /x.
    EXPECT_EQ(r.err, args.size() == 1 ? kLineEnd : "Unknown switch: \"/x\"\n" + kLineEnd);
    EXPECT_EQ(r.out, kSample + kProgramDetailed + kReminder);
  }
}

TEST_F(OndrelCli, CopiesInputWithoutDirectivesByteForByte) {
  std::string text;
  // Takes each byte value except the four that could open a directive, comment, regular expression
  // or string, which leaves 252 bytes that must pass through untouched.
  for (int c = 0; c < 256; ++c) {
    if (c != '#' && c != '/' && c != '\'' && c != '"') text += static_cast<char>(c);
  }
  // Each # here sits inside a comment, a string or a regular expression, so none starts a
  // directive. The closing "\n" ends the line comment, so the next copy of the text begins outside
  // it.
  const char kConstructs[] = "\r\n\0\t/* # */ \"#\" '#' ~/#/ // #\n";
  // The explicit length keeps the bytes after the embedded "\0", which a plain append would take
  // as the end; the 1 leaves out the literal's own terminator.
  text.append(kConstructs, sizeof kConstructs - 1);
  // Ten doublings make 1024 copies: (252 + 30) * 1024 = 288768 bytes.
  for (int i = 0; i < 10; ++i) text += text;  // several buffers' worth
  writeFile(path("a.hx"), "ignored");
  writeFile(path("b.hx"), text);

  RunResult fromFile = run({"a.hx", "b.hx", "/so"});  // the later name wins
  EXPECT_EQ(fromFile.exitCode, 0);
  EXPECT_EQ(fromFile.err, "");
  EXPECT_EQ(fromFile.out, text);

  RunResult piped = run({"/si", "/so"}, text);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.out, text);

  // The prefixes - and -- work like / for switches.
  RunResult toFile = run({"-i:b.hx", "--o:out.hx"});
  EXPECT_EQ(toFile.exitCode, 0);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(readFile(path("out.hx")), text);

  writeFile(path("empty.hx"), "");
  // out.hx still holds the long text of the previous run, so this also shows that an empty result
  // replaces old content.
  RunResult empty = run({"empty.hx", "/o:out.hx"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(readFile(path("out.hx")), "");
}

// An absolute path starts with the same character as a switch, yet it has to be taken as the input
// file and not reported as unknown.
TEST_F(OndrelCli, AbsolutePathIsTheInput) {
  writeFile(path("my-file.hx"), "#if A a #else b #end\n");
  std::string absolute = path("my-file.hx");  // begins with "/" and holds more of them
#ifndef _WIN32                                // where it begins with a drive letter
  ASSERT_EQ(absolute[0], '/');
#endif
  RunResult r = run({absolute, "/so", "/d:A"});
  EXPECT_EQ(r.exitCode, 0);
  // Directives and unselected text turn into spaces, so offsets stay the same: "#if A " gives 6
  // spaces, then comes "a", then " #else b #end" gives 13.
  EXPECT_EQ(r.out, "      a" + std::string(13, ' ') + "\n");
  writeFile(path("bad.hx"), "#end");
  RunResult bad = run({path("bad.hx"), "/so"});
  EXPECT_EQ(bad.err, path("bad.hx") + ":1: character 4 : '#end' without matching '#if'" + kLineEnd);
}

// With /so the text alone goes to standard output, cut where the run stopped, and the
// message to standard error; with /o: the message is on standard output.
TEST_F(OndrelCli, PreprocessingErrorNamesTheInput) {
  RunResult piped = run({"/si", "/so"}, "x\n/*hello");
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.err, "{stdin}:2: character 8 : Unexpected EOF inside 'Block Comment'" + kLineEnd);
  EXPECT_EQ(piped.out.find("character"), std::string::npos);
  RunResult error = run({"/si", "/so"}, "x\n#error \"Needs -lib hxbit\"\n");
  EXPECT_EQ(error.exitCode, 1);
  EXPECT_EQ(error.err, "{stdin}:2: character 6 : Needs -lib hxbit" + kLineEnd);
  EXPECT_EQ(error.out.find("hxbit"), std::string::npos);

  writeFile(path("bad.hx"), "\"open");
  // Old content in the output file makes a premature truncation visible, which a check for a
  // missing file could not show.
  writeFile(path("out.hx"), "old content");
  RunResult named = run({"bad.hx", "/o:out.hx"});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_EQ(named.out, "bad.hx:1: character 6 : Unexpected EOF inside 'Double Quote'" + kLineEnd);
  EXPECT_EQ(readFile(path("out.hx")), "old content");  // replaced only by a successful run
}

TEST_F(OndrelCli, FileErrorsGoThroughTheTopLevelHandler) {
  RunResult missing = run({"missing.hx", "/o:out.hx"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "");
  EXPECT_EQ(missing.out,
            "IOError: Cannot open input file 'missing.hx': No such file or directory" + kLineEnd);
  EXPECT_FALSE(fileExists(path("out.hx")));  // the input is opened first

  writeFile(path("a.hx"), "text");
  RunResult noDir = run({"a.hx", "/o:nodir/out.hx"});
  EXPECT_EQ(noDir.exitCode, 1);
  EXPECT_EQ(
      noDir.out,
      "IOError: Cannot create output file 'nodir/out.hx': No such file or directory" + kLineEnd);

  // A directory as input needs an output directory, so /so is refused. As /so is given, this
  // message goes to standard error, unlike the two above.
  RunResult directory = run({".", "/so"});
  EXPECT_EQ(directory.exitCode, 1);
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(
      directory.err,
      "IOError: Input '.' is a directory: name an output directory with /o:, not /so" + kLineEnd);
}

// The input must survive when the output names the same file, whether spelled alike, spelled with
// "./" or reached through an alias. Comparing the names alone would miss the last two.
TEST_F(OndrelCli, SameFileForInputAndOutputIsRefused) {
  writeFile(path("a.hx"), "keep me");
  makeAlias(path("a.hx"), path("link.hx"));
  for (const char* output : {"/o:a.hx", "/o:./a.hx", "/o:link.hx"}) {
    RunResult r = run({"a.hx", output});
    EXPECT_EQ(r.exitCode, 1) << output;
    // rfind with position 0 can match only at the start, so this is a "starts with" check; the
    // rest of the message is left open.
    EXPECT_EQ(r.out.rfind("IOError: Input and output are the same file '", 0), 0u) << r.out;
    EXPECT_EQ(readFile(path("a.hx")), "keep me");
  }
  RunResult fromStdin = run({"/si", "/o:a.hx"}, "");
  EXPECT_EQ(fromStdin.exitCode, 0);  // standard input here is another file
}

// /dev/full accepts being opened and fails each write for lack of space. The large and the small
// input make the error appear at different moments, and both must end in the same message and exit
// code.
TEST_F(OndrelCli, FailingWriteIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "no device that is always full";
#endif
  writeFile(path("a.hx"), std::string(200000, 'x'));
  RunResult big = run({"a.hx", "/o:/dev/full"});
  EXPECT_EQ(big.exitCode, 1);
  EXPECT_EQ(big.out, "IOError: Cannot write to '/dev/full': No space left on device\n");

  writeFile(path("small.hx"), "x");  // fails only at the final flush
  RunResult small = run({"small.hx", "/o:/dev/full"});
  EXPECT_EQ(small.exitCode, 1);
  EXPECT_EQ(small.out, "IOError: Cannot write to '/dev/full': No space left on device\n");
}

TEST_F(OndrelCli, DefinesSelectTheText) {
  writeFile(path("a.hx"), "#if (php && DEBUG) x #elseif php y #else z #end\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // "#if (php && DEBUG) " has 19 characters. Whichever branch is selected, its letter keeps its
  // column and the line stays 47 long: 19 + 1 + 27, 33 + 1 + 13 or 41 + 1 + 5.
  const std::string pad(19, ' ');
  const Case cases[] = {
      {{"a.hx", "/so", "/d:php", "/d:DEBUG"}, pad + "x" + std::string(27, ' ') + "\n"},
      {{"a.hx", "/so", "-d:php"}, std::string(33, ' ') + "y" + std::string(13, ' ') + "\n"},
      {{"a.hx", "/so", "--d:DEBUG"}, std::string(41, ' ') + "z" + std::string(5, ' ') + "\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.out);
  }
  // Character 9 is the end of "#if (A B)". The message quotes the condition with its leading
  // space, and the parser's state number is left out of the comparison.
  RunResult bad = run({"/si", "/so"}, "x\n#if (A B) y #end");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err.rfind("{stdin}:2: character 9 : Invalid conditional expression ' (A B)': "
                          "Parse error: LALR state #",
                          0),
            0u)
      << bad.err;
}

// haxe reserves true, false and null for the condition language, with a value too.
TEST_F(OndrelCli, ReservedNamesCannotBeDefined) {
  writeFile(path("a.hx"), "#if true x #end\n");
  for (const char* define : {"/d:true", "/d:false=1", "/d:null=", "-d:false"}) {
    RunResult r = run({"a.hx", "/o:out.hx", "/d:A", define});
    // Cuts the name out of the switch, whose prefix has 3 characters in both spellings. In
    // "/d:false=1" the "=" is at 8, so 5 characters remain: "false". Without "=", npos - 3 is
    // still huge and substr stops at the end.
    std::string name = std::string(define).substr(3, std::string(define).find('=') - 3);
    EXPECT_EQ(r.exitCode, 1) << define;
    // Joining the streams checks the message without fixing which of them carries it.
    EXPECT_EQ(r.out + r.err, "Error: `" + name +
                                 "` is a reserved compiler flag and cannot be defined from the "
                                 "command line." +
                                 kLineEnd)
        << define;
    EXPECT_FALSE(fileExists(path("out.hx"))) << define;
  }
  // Only the exact names are reserved: a longer name or another case is an ordinary define.
  EXPECT_EQ(run({"a.hx", "/so", "/d:nulls", "/d:True"}).exitCode, 0);
}

TEST_F(OndrelCli, DefinesFromFiles) {
  const std::string defines = ONDREL_TESTDATA "/defines/";
  // Names without values, so that the test holds whatever the conditions make of values.
  writeFile(path("a.hx"), "#if plain P #end #if eqform E #end\n");
  RunResult list = run({"a.hx", "/so", "/d:@" + defines + "list.txt"});
  EXPECT_EQ(list.exitCode, 0);
  // "#if plain " gives 10 spaces before P. The 23 after it cover the whole second block, so
  // list.txt must leave eqform undefined, while build.hxml below defines both names.
  EXPECT_EQ(list.out, std::string(10, ' ') + "P" + std::string(23, ' ') + "\n");
  RunResult hxml = run({"a.hx", "/so", "--d:@" + defines + "build.hxml"});
  EXPECT_EQ(hxml.out,
            std::string(10, ' ') + "P" + std::string(17, ' ') + "E" + std::string(5, ' ') + "\n");

  RunResult missing = run({"a.hx", "/so", "/d:A", "/d:@nothing.txt"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err,
            "IOError: Cannot open file 'nothing.txt': No such file or directory" + kLineEnd);
  // A directory fails with the message for reading, not the one for opening.
  RunResult directory = run({"a.hx", "/so", "/d:@."});
  EXPECT_EQ(directory.err, "IOError: Cannot read file '.': Is a directory" + kLineEnd);
}

TEST_F(OndrelCli, BuildFilesGiveTheDefinesOfOneBuild) {
  writeFile(path("multi.hxml"),
            "--macro Setup.run()\n--each\n--interp\n--next\n--js a.js\n-D chosen\n");
  // js and js_es are not written as defines anywhere in the file: they have to follow from the
  // --js target, and only chosen comes from -D.
  writeFile(path("b.hx"), "#if (js && chosen && !sys && js_es >= 5) J #end\n");
  RunResult picked = run({"b.hx", "/so", "/d:@multi.hxml#2"});
  EXPECT_EQ(picked.exitCode, 0);
  EXPECT_EQ(picked.out, std::string(41, ' ') + "J" + std::string(5, ' ') + "\n");
  EXPECT_EQ(picked.err,
            "multi.hxml:1: warning: --macro Setup.run() may define more names; give "
            "its defines with /d:" +
                kLineEnd);
  RunResult later = run({"b.hx", "/so", "/d:@multi.hxml#2", "/d:js_es=3"});
  // With js_es at 3 the comparison with 5 fails, so J goes blank too: 41 + 1 + 5 = 47 spaces.
  EXPECT_EQ(later.out, std::string(47, ' ') + "\n");  // a later /d: still wins

  RunResult refused = run({"b.hx", "/so", "/d:@multi.hxml"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out + refused.err,
            "Error: multi.hxml holds 2 builds (separated by --next); pick one with "
            "/d:@multi.hxml#N, N from 1 to 2" +
                kLineEnd);
}

TEST_F(OndrelCli, FindsItsGrammarWhateverTheLengthOfItsPath) {
  // The program looks for lang/expr.cgt beside its own executable, so both are copied into a deep
  // folder. The path grows by whole components, each short enough to be a valid file name.
  std::string bin = dir;
#ifdef _WIN32  // where a program is started from a path of at most MAX_PATH characters
  while (bin.size() < 220) bin += "/" + std::string(20, 'd');
#else
  while (bin.size() < 3000) bin += "/" + std::string(200, 'd');  // far beyond any fixed buffer
#endif
  makeDirectories(bin + "/lang");
  copyFile(ONDREL_GRAMMAR, bin + "/lang/expr.cgt");
#ifdef _WIN32  // a second name is a hard link there, and a hard link has no real location
  const std::vector<std::string> programs{bin + "/ondrel.exe"};
  copyFile(ONDREL_BINARY, programs[0]);
#else
  // The alias lies in a folder without lang, so starting through it works only if the program
  // resolves its real location first.
  const std::vector<std::string> programs{bin + "/ondrel", path("link")};
  copyFile(ONDREL_BINARY, programs[0]);
  makeAlias(programs[0], programs[1]);
#endif
  writeFile(path("a.hx"), "#if A a #end\n");
  for (const std::string& program : programs) {
    RunResult r = runBinary(program, {"a.hx", "/so", "/d:A"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "      a     \n");
  }
}

// A missing table stops the program before it reads its command line; a damaged one stops
// the first run that meets a condition, with the same load error, and no other.
TEST_F(OndrelCli, MissingGrammarStopsAtOnceADamagedOneAtTheFirstCondition) {
  std::string bin = path("bin");
  makeDirectories(bin);
#ifdef _WIN32
  const std::string program = bin + "/ondrel.exe";
  // The executable's directory with forward slashes, then the system's separator after lang.
  std::string table = bin + "/lang\\expr.cgt";
  // The last 9 characters, "\expr.cgt", are left alone, so only the separators before them change.
  std::replace(table.begin(), table.end() - 9, '\\', '/');
#else
  const std::string program = bin + "/ondrel";
  const std::string table = bin + "/lang/expr.cgt";
#endif
  copyFile(ONDREL_BINARY, program);
  // /help would normally print the usage text; getting the load error instead shows that the table
  // is looked for first.
  RunResult missing = runBinary(program, {"/help"}, dir);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "");
  EXPECT_EQ(missing.out, "Error: Problem loading GOLD .cgt file" + kLineEnd + kLineEnd +
                             "IOError: Cannot open file '" + table +
                             "': No such file or directory" + kLineEnd);

  makeDirectories(bin + "/lang");
  writeFile(bin + "/lang/expr.cgt", "not a grammar");
  // This file has a comment but no condition, so it is copied even though the table is damaged.
  writeFile(path("plain.hx"), "a // b\n");
  writeFile(path("cond.hx"), "a\n#if A b #end\n");
  RunResult plain = runBinary(program, {"plain.hx", "/so"}, dir);
  EXPECT_EQ(plain.exitCode, 0) << plain.out;
  EXPECT_EQ(plain.out, "a // b\n");
  const std::string loadError = "Error: Problem loading GOLD .cgt file" + kLineEnd + kLineEnd;
  RunResult broken = runBinary(program, {"cond.hx", "/o:out.hx"}, dir);
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_EQ(broken.out.rfind(loadError, 0), 0u) << broken.out;
  EXPECT_FALSE(fileExists(path("out.hx")));

  // In a tree, every file with a condition fails alike; the others are written.
  makeDirectories(path("tree"));
  writeFile(path("tree/plain.hx"), "a // b\n");
  writeFile(path("tree/cond.hx"), "#if A b #end\n");
  writeFile(path("tree/cond2.hx"), "#if B c #end\n");
  RunResult tree = runBinary(program, {"tree", "/o:treeout"}, dir);
  EXPECT_EQ(tree.exitCode, 1);
  // The exit code is 1 because of the other two files, but a failure in one file must not keep
  // this one from being written.
  EXPECT_EQ(readFile(path("treeout/plain.hx")), "a // b\n");
  EXPECT_FALSE(fileExists(path("treeout/cond.hx")));
  EXPECT_FALSE(fileExists(path("treeout/cond2.hx")));
  size_t first = tree.out.find(loadError);
  ASSERT_NE(first, std::string::npos) << tree.out;
  // Searching again from just past the first match finds a second report, so the run did not stop
  // at the first failing file.
  EXPECT_NE(tree.out.find(loadError, first + 1), std::string::npos) << tree.out;
}

}  // namespace ondrel::testing
