/*
 * Compares both help texts of CmdLineParser with complete expected strings. Each test binds local
 * variables to switches, usually parses a command line, and then asks for the texts. The parse
 * matters because defaults are known only after it, and they are the values the variables held
 * before the arguments were applied. The cases cover the program's own switches, an unparsed and
 * an empty parser, switch properties and odd column widths.
 */
#include <gtest/gtest.h>

#include "support/help_texts.h"
#include "zorvik/cmdlineparser.h"

namespace zorvik {

namespace {

using ondrel::testing::kProgramDetailed;
using ondrel::testing::kProgramSummary;
using ondrel::testing::kSwitchesHeading;
using ondrel::testing::kSwitchTypes;

// Registers a switch whose box reads and writes the given variable, so the variable must outlive
// the parser. The value type T is deduced from the variable and fixes the kind shown in the help,
// for example int32_t gives "num". The returned Arg lets a caller set further properties.
template <class T>
Arg& addSwitch(CmdLineParser& parser, T& variable, const char* name, const char* desc,
               ArgFlag flags = ArgFlag::None) {
  return parser.addArg(std::make_unique<Arg>(std::make_unique<RefBox<T>>(variable), name, desc),
                       flags);
}

// The preprocessor's own seven switches.
struct ProgramSwitches {
  bool help = false, moreHelp = false, useStdin = false, useStdout = false;
  std::string inFile, outFile;
  std::vector<std::string> defines;
  // Declared after the variables so that it is destroyed before them, since its boxes point at
  // them.
  CmdLineParser parser;

  // The order of registration is the order of the lines in the help.
  ProgramSwitches() {
    addSwitch(parser, help, "help", "Displays a help summary and exits");
    addSwitch(parser, moreHelp, "morehelp", "Displays a detailed help message and exits");
    addSwitch(parser, useStdin, "si", "Get input from stdin");
    addSwitch(parser, useStdout, "so", "Send output to stdout");
    addSwitch(parser, inFile, "i", "Input filename", ArgFlag::Switchless);
    addSwitch(parser, outFile, "o", "Output filename");
    addSwitch(parser, defines, "d", "Define identifier");
  }
};

}  // namespace

TEST(Usage, ProgramSwitchesSummary) {
  ProgramSwitches program;
  // The help does not depend on the arguments, only on the values before them.
  program.parser.parse({"ondrel", "a.hx", "/so", "/d:x", "/help"});
  // Although the parse set /so and /d, the expected text is the one for the starting values.
  EXPECT_EQ(program.parser.getUsage(16), kProgramSummary);
}

TEST(Usage, ProgramSwitchesDetailedHelp) {
  ProgramSwitches program;
  // A bare program name is enough to have the defaults recorded.
  program.parser.parse({"ondrel"});
  EXPECT_EQ(program.parser.getDetailedUsage(), kProgramDetailed);
}

// Without a recorded default the summary cannot tell that a switch is a bare flag, so it writes
// ":<flag>" as for the other kinds. The detailed text still writes "Default: " for optional
// switches, with nothing after it.
TEST(Usage, BeforeAnyParseNoDefaultsAreKnown) {
  ProgramSwitches program;
  // With width 16, "/help:<flag>" and its blank take 13 characters and get 3 more.
  // "/morehelp:<flag>" and its blank already take 17, so that description starts one column later.
  EXPECT_EQ(program.parser.getUsage(16),
            "Switches: (prefixes can be '/', '-' or '--')\n"
            "Switchless arg: i (Input filename)\n"
            "\n"
            "Basic: \n"
            "  /help:<flag>    Displays a help summary and exits\n"
            "  /morehelp:<flag> Displays a detailed help message and exits\n"
            "  /si:<flag>      Get input from stdin\n"
            "  /so:<flag>      Send output to stdout\n"
            "  /i:<text>       Input filename (Switch name can be omitted)\n"
            "  /o:<text>       Output filename\n"
            "  /d:<text[]>     Define identifier\n");
  std::string detailed = program.parser.getDetailedUsage();
  for (const char* entry : {"\n/help (flag), Optional, Basic, Default: \nDisplays",
                            "\n/d (text[]), Optional, Basic, Default: \nDefine"})
    EXPECT_NE(detailed.find(entry), std::string::npos) << entry;
}

TEST(Usage, NoSwitches) {
  CmdLineParser parser;
  parser.parse({"prog"});
  // With no switches both groups are empty, and an empty group drops its heading too.
  EXPECT_EQ(parser.getUsage(16), kSwitchesHeading);
  EXPECT_EQ(parser.getDetailedUsage(), kSwitchesHeading + "\n" + kSwitchTypes);
}

TEST(Usage, AdvancedOnlyHasOnlyTheAdvancedHeading) {
  int32_t level = 0;
  CmdLineParser parser;
  addSwitch(parser, level, "level", "Level", ArgFlag::Advanced);
  parser.parse({"prog"});
  // The name part with its blank is 13 characters, more than the width of 8, so nothing is padded.
  // A number's default is shown even when it is 0.
  EXPECT_EQ(parser.getUsage(8),
            kSwitchesHeading + "\nAdvanced: \n  /level:<num> Level (default: 0)\n");
  EXPECT_EQ(parser.getDetailedUsage(),
            kSwitchesHeading + "\n/level (num), Optional, Advanced, Default: 0\nLevel\n\n" +
                kSwitchTypes);
}

TEST(Usage, EveryPropertyShowsInBothTexts) {
  int32_t level = 0;
  // A true flag shows its default in the summary and a false one does not; the detailed text
  // writes both.
  bool verbose = true, quiet = false, longOne = false;
  std::string name = "anon", out;
  std::vector<std::string> defines{"a", "b"};
  CmdLineParser parser;
  addSwitch(parser, level, "level", "Level", ArgFlag::Advanced);
  addSwitch(parser, verbose, "verbose", "Verbose output");
  addSwitch(parser, name, "name", "User name", ArgFlag::ToLower);
  addSwitch(parser, out, "out", "Output file", ArgFlag::Required);
  addSwitch(parser, quiet, "q", "Quiet", ArgFlag::Required | ArgFlag::Advanced);
  // The second name appears in both texts, and the arguments below use it to reach the same
  // switch.
  addSwitch(parser, defines, "define", "Definitions").altName = "D";
  addSwitch(parser, longOne, "averyveryverylongname", "Long one");
  // /out and /q are required, so both must be given for the parse to succeed. /D and /name change
  // their variables, yet the texts below still show [a, b] and "anon".
  ASSERT_TRUE(parser.parse({"prog", "/out:o.txt", "/q", "/D:c", "/name:X"}));

  // Basic switches come first, although the advanced /level was registered before them. /q is a
  // flag but required, so it has no recorded default and keeps its ":<flag>". The list default of
  // /define is left out of the summary.
  EXPECT_EQ(parser.getUsage(16), kSwitchesHeading +
                                     "\n"
                                     "Basic: \n"
                                     "  /verbose        Verbose output (default: true)\n"
                                     "  /name:<text>    User name (default: \"anon\")\n"
                                     "  /out:<text>     (Required) Output file\n"
                                     "  /define:<text[]>, /D:<text[]> Definitions\n"
                                     "  /averyveryverylongname Long one\n"
                                     "\n"
                                     "Advanced: \n"
                                     "  /level:<num>    Level (default: 0)\n"
                                     "  /q:<flag>       (Required) Quiet\n");
  // Required switches have no "Default:" part at all. The groups have no headings here; each entry
  // names its own group instead.
  EXPECT_EQ(parser.getDetailedUsage(),
            kSwitchesHeading +
                "\n/verbose (flag), Optional, Basic, Default: true\nVerbose output\n"
                "\n/name (text), Optional, Case-Insensitive, Basic, Default: \"anon\"\nUser name\n"
                "\n/out (text), Required, Basic\nOutput file\n"
                "\n/define, /D (text[]), Optional, Basic, Default: [a, b]\nDefinitions\n"
                "\n/averyveryverylongname (flag), Optional, Basic, Default: false\nLong one\n"
                "\n/level (num), Optional, Advanced, Default: 0\nLevel\n"
                "\n/q (flag), Required, Advanced\nQuiet\n"
                "\n" +
                kSwitchTypes);
}

TEST(Usage, NonPositiveWidthOnlySeparatesByOneBlank) {
  std::vector<int32_t> sizes;
  CmdLineParser parser;
  addSwitch(parser, sizes, "size", "Sizes");
  parser.parse({"prog"});
  const std::string expected = kSwitchesHeading + "\nBasic: \n  /size:<num[]> Sizes\n";
  EXPECT_EQ(parser.getUsage(0), expected);
  EXPECT_EQ(parser.getUsage(-5), expected);
  // The width is raised to 0 before it becomes a size_t; a negative value converted directly would
  // ask for an enormous amount of padding.
  EXPECT_EQ(parser.getUsage(INT32_MIN), expected);
}

}  // namespace zorvik
