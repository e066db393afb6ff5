#include "ondrel/driver.h"

#include "ondrel/buildfiles/define_file.h"
#include "ondrel/condition/defines.h"
#include "ondrel/exceptions.h"
#include "ondrel/platform/platform.h"
#include "ondrel/preprocess.h"
#include "ondrel/tree/tree.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/io_messages.h"
#include "zorvik/text.h"
#include "zorvik/toplevel.h"

namespace ondrel {

namespace {

constexpr int kStandardOutputFd = 1;

// True when standard output is the input file (`>> in.hx`): no report may go there either.
bool standardOutputIsInput(const std::string& inFile) {
  return inFile.empty() ? platform::isSameRegularFile(0, kStandardOutputFd)
                        : platform::isSameRegularFile(kStandardOutputFd, inFile);
}

}  // namespace

int entryPoint(const std::vector<std::string>& args, Console console) {
  CmdSwitches switches(args, console);
  if (switches.shouldExit()) return 1;
  std::string inFile = switches.inFile();
  // With /so standard output carries the text and nothing else: a message there would be
  // read as part of it. Every message goes to standard error then, and also when standard
  // output is the input file.
  bool treeRun = false;
  auto messages = [&] {
    bool toErr = switches.outFile().empty() || (!treeRun && standardOutputIsInput(inFile));
    return toErr ? console.err : console.out;
  };
  try {
    // The names haxe reserves, given on the command line. A define file is not checked
    // here: a build file refuses them as haxe does, and a list that haxe printed holds true=1.
    for (const std::string& entry : switches.defines()) {
      if (!entry.empty() && entry.front() == '@') continue;
      std::string problem = reservedDefineProblem(entry);
      if (!problem.empty()) throw zorvik::Error(problem);
    }
    SharedDefines defines(expandDefineFiles(switches.defines(), console.err));
    if (!inFile.empty() && platform::pathKind(inFile) == platform::PathKind::Directory) {
      treeRun = true;
      if (switches.outFile().empty()) {
        throw zorvik::inputIsDirectory(inFile);
      }
      return preprocessTree(inFile, switches.outFile(), defines, console.out);
    }
    preprocessFile(inFile, switches.outFile(), defines);
  } catch (const PreprocessException& e) {
    std::FILE* to = messages();
    std::string line = zorvik::format(
        "{}:{}", inFile.empty() ? "{stdin}" : zorvik::escapeControls(inFile), e.message());
    line += zorvik::kLineEnd;
    std::fwrite(line.data(), 1, line.size(), to);
    std::fflush(to);
    return 1;
  } catch (const StandardOutputIsInput&) {
    return zorvik::reportTopLevel(std::current_exception(), console.err);
  } catch (...) {
    if (messages() == console.err) {
      return zorvik::reportTopLevel(std::current_exception(), console.err);
    }
    throw;  // to the top-level handler
  }
  return 0;
}

}  // namespace ondrel
