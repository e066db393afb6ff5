#pragma once
// CmdSwitches: the program's switch set, parsed from the command line, and the decision
// whether the program may run or must stop after printing help or problems.

#include <cstdio>
#include <string>
#include <vector>

#include "zorvik/cmdlineparser.h"

namespace ondrel {

/// Where CmdSwitches prints: help texts to `out`, command-line problems to `err`.
struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

class CmdSwitches {
 public:
  /// Parses `args` (the program's name first) and prints help or problems to `console`;
  /// shouldExit() then tells whether the program must stop with exit code 1.
  explicit CmdSwitches(const std::vector<std::string>& args, Console console = {});
  virtual ~CmdSwitches() = default;

  virtual bool shouldExit() const { return shouldExit_; }
  virtual bool help() const { return help_; }
  virtual bool moreHelp() const { return moreHelp_; }
  virtual bool useStdin() const { return useStdin_; }
  virtual bool useStdout() const { return useStdout_; }
  virtual std::string inFile() const { return inFile_; }
  virtual std::string outFile() const { return outFile_; }
  virtual std::vector<std::string> defines() const { return defines_; }

 private:
  bool parseAndDecide(const std::vector<std::string>& args, Console console);

  bool shouldExit_ = false;
  bool help_ = false;
  bool moreHelp_ = false;
  bool useStdin_ = false;
  bool useStdout_ = false;
  std::string inFile_;
  std::string outFile_;
  std::vector<std::string> defines_;
  zorvik::CmdLineParser parser_;
};

/// The sample-usage text printed before either help text.
extern const char kSampleUsage[];
/// The reminder printed after either help text.
extern const char kInputOutputReminder[];

}  // namespace ondrel
