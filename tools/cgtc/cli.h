#pragma once
// The cgtc command: its switches, its help text and one run.

#include <ostream>
#include <string>
#include <vector>

namespace cgtc {

struct CgtcOptions {
  std::string grammarPath;  // the grammar to compile
  std::string outputPath;   // where the table file goes; empty: derived from grammarPath
  std::string reportPath;   // where the text report goes; empty: no report
  bool help = false;        // --help was given
};

struct ParsedArguments {
  CgtcOptions options;                // what the arguments set
  std::vector<std::string> problems;  // one line per problem found; empty when all is well
};

/// Reads the arguments that follow the program name. Every problem is collected.
ParsedArguments parseCgtcArguments(const std::vector<std::string>& args);

/// The full --help text: usage, the switches (from the switch table) and the notation.
std::string cgtcHelpText();

/// `grammarPath` with its extension replaced by ".cgt" (added when it has none).
std::string defaultOutputPath(const std::string& grammarPath);

/// Runs cgtc with `args` (without the program name): compiles the grammar, writes the
/// table file and the report, each through a temporary file renamed into place, so a failed
/// run never leaves a partial table (see note [cgtc's files] in cli.cpp). Help goes to
/// `out`, messages to `err`. Returns the exit code: 0 after success or --help, 1 after any
/// error, an allocation failure included.
int runCgtc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cgtc
