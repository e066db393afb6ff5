/*
 * Declares the command-line switches, parses the arguments into them and decides whether the
 * program may go on. The constructor ties each switch to a member field, so parsing fills the
 * object directly. The decision step then reads those fields, prints help or problems to the given
 * console and returns the stop flag that the constructor stores.
 */
#include "ondrel/cmd.h"

#include <memory>

#include "zorvik/toplevel.h"

namespace ondrel {

using zorvik::Arg;
using zorvik::ArgFlag;
using zorvik::RefBox;

const char kSampleUsage[] =
    "Sample Usage:\n"
    "    ondrel myfile.hx /o:preprocessed.hx /d:php /d:DEBUG\n"
    "    ondrel myfile.hx /so > preprocessed.hx\n"
    "    ondrel /si /so < myfile.hx > preprocessed.hx\n";

// Has no line end of its own, so callers ask print for one. External linkage comes from the extern
// declaration in cmd.h; a const array would otherwise be local to this source file.
const char kInputOutputReminder[] =
    "\n"
    "You must specify either an input file or /si (but not both).\n"
    "You must specify either an output file or /so (or both).";

namespace {

void print(std::FILE* to, const std::string& text, int lineEnds = 0) {
  // Written by length and not as a format string, so a percent sign in a message comes out
  // unchanged.
  std::fwrite(text.data(), 1, text.size(), to);
  for (int i = 0; i < lineEnds; ++i) std::fputs(zorvik::kLineEnd, to);
}

template <class T>
void addSwitch(zorvik::CmdLineParser& parser, T& field, const char* name, const char* desc,
               ArgFlag flags = ArgFlag::None) {
  parser.addArg(std::make_unique<Arg>(std::make_unique<RefBox<T>>(field), name, desc), flags);
}

}  // namespace

CmdSwitches::CmdSwitches(const std::vector<std::string>& args, Console console) {
  addSwitch(parser_, help_, "help", "Displays a help summary and exits");
  addSwitch(parser_, moreHelp_, "morehelp", "Displays a detailed help message and exits");
  addSwitch(parser_, useStdin_, "si", "Get input from stdin");
  addSwitch(parser_, useStdout_, "so", "Send output to stdout");
  addSwitch(parser_, inFile_, "i", "Input filename", ArgFlag::Switchless);
  addSwitch(parser_, outFile_, "o", "Output filename");
  addSwitch(parser_, defines_, "d", "Define identifier");
  parser_.absolutePathsAreSwitchless = true;
  // Must follow every addSwitch call, since parsing can only fill switches already registered.
  shouldExit_ = parseAndDecide(args, console);
  std::fflush(console.err);
  std::fflush(console.out);
}

bool CmdSwitches::parseAndDecide(const std::vector<std::string>& args, Console console) {
  bool parsed = parser_.parse(args);
  // Tested before the parse result, so detailed help wins over any other problem and still stops
  // the program.
  if (moreHelp_) {
    print(console.err, parser_.errorMsg(), 1);
    print(console.out, kSampleUsage, 1);
    print(console.out, parser_.getDetailedUsage());
    print(console.out, kInputOutputReminder, 1);
    return true;
  }

  bool failed = false;
  auto report = [&](const std::string& text) {
    print(console.err, text, 2);
    failed = true;
  };
  // Plain help counts as a failure too. The input and output checks run only after a successful
  // parse, and several can report: with neither input nor output given, both messages appear
  // before one usage text.
  if (!parsed || help_) {
    report(parser_.errorMsg());
  } else {
    if (!useStdin_ && inFile_.empty()) report("You did not specify an input");
    if (useStdin_ && !inFile_.empty()) report("You cannot set input to both stdin and a file.");
    if (!useStdout_ && outFile_.empty()) report("You did not specify an output");
    if (useStdout_ && !outFile_.empty()) {
      report("You cannot set output to both stdout and a file.");
    }
  }
  if (failed) {
    print(console.out, kSampleUsage, 1);
    print(console.out, parser_.getUsage(16));
    print(console.out, kInputOutputReminder, 1);
  }
  return failed;
}

}  // namespace ondrel
