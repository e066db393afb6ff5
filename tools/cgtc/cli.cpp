/*
 * Runs the command from its arguments to its exit code. parseCgtcArguments turns the arguments
 * into options and a list of problems, with kOptions as the one table behind both parsing and
 * help. runCgtc then stops on problems, prints the help, or compiles. Before it reads the grammar
 * it checks that no output path would overwrite the grammar or the other output. The report is
 * written before the table, and the table only after a compile without errors.
 */
#include "cgtc/cli.h"

#include <algorithm>
#include <memory>
#include <new>

#include "cgtc/char_sets.h"
#include "cgtc/compiler.h"
#include "ondrel/platform/output_file.h"
#include "ondrel/platform/platform.h"
#include "ondrel/platform/stream.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/readfile.h"

namespace cgtc {

namespace {

// One switch. valueName decides which member pointer is used: value when it is set, flag when it
// is null. The matching pointer must not be null, because the parser follows it without a check.
struct OptionSpec {
  const char* longName;             // after "--"
  char shortName;                   // after "-", or 0
  const char* valueName;            // the value's placeholder in the help, or null for a flag
  const char* help;                 // one line
  std::string CgtcOptions::*value;  // where a value goes
  bool CgtcOptions::*flag;          // where a flag goes
};

// Parsing and the option list in the help both walk this table, so a new switch needs a row here
// and a member in CgtcOptions, but no new parsing code.
const OptionSpec kOptions[] = {
    {"output", 'o', "FILE", "write the table file to FILE (default: the grammar's name with .cgt)",
     &CgtcOptions::outputPath, nullptr},
    {"report", 0, "FILE", "also write a text report of symbols, rules, DFA and LALR states to FILE",
     &CgtcOptions::reportPath, nullptr},
    {"help", 'h', nullptr, "print this help and exit", nullptr, &CgtcOptions::help},
};

const char kUsage[] = "Usage: cgtc [options] GRAMMAR";

// Appended to the help as it stands and not passed through zorvik::format, so its braces are plain
// text and need no doubling.
const char kNotation[] =
    "Grammar notation, one declaration per line (a line that starts with | continues a\n"
    "terminal or a rule, one that starts with + or - continues a set):\n"
    "  ! comment                 a comment to the end of the line\n"
    "  !* comment *!             a comment that may span lines\n"
    "  \"Name\" = 'text'           also \"Version\", \"Author\" and \"About\"\n"
    "  \"Case Sensitive\" = True   True or False (default False: letters match both cases)\n"
    "  \"Start Symbol\" = <S>      the start nonterminal (required)\n"
    "  {Set} = [abc] + {Other}   a character set: [abc] lists bytes (quote specials: [']'],\n"
    "                            '' is a quote), {#65} or {&41} is one byte, {#48 .. #57} a\n"
    "                            range, {Name} another set (names ignore case); + adds,\n"
    "                            - removes, ( ) groups\n"
    "  Name = {Letter}+ 'x'?     a terminal: sets, 'quoted text' and bare words in sequence,\n"
    "                            | (or), * (any number), + (one or more), ? (optional), ( )\n"
    "  <A> ::= <B> 'x' Name |    a rule: alternatives separated by |, any may be empty; a\n"
    "                            terminal not declared is the literal text of its name\n"
    "\n"
    "Special terminals: Whitespace (default {Whitespace}+) is skipped between tokens;\n"
    "Comment Start and Comment End enclose block comments; Comment Line starts a comment\n"
    "that ends with the line.\n"
    "Characters are bytes 0 to 255, each the Latin-1 character of its number; byte 0 cannot\n"
    "be stored in a table. Tokens are matched longest first; two terminals that accept the\n"
    "same text, and every LALR(1) conflict, are errors.\n";

// Gives "-o, --output FILE" or, without a short name, four blanks in place of "-o, " so that the
// long names line up.
std::string optionLabel(const OptionSpec& o) {
  std::string label = o.shortName ? zorvik::format("-{}, ", o.shortName) : "    ";
  label += zorvik::format("--{}", o.longName);
  if (o.valueName) label += zorvik::format(" {}", o.valueName);
  return label;
}

// Names must match in full and in case: "--out" does not find "--output".
const OptionSpec* findLong(const std::string& name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.longName) return &o;
  return nullptr;
}

// A switch without a short name holds 0 there; the extra test keeps a zero character from matching
// it.
const OptionSpec* findShort(char name) {
  for (const OptionSpec& o : kOptions)
    if (o.shortName && name == o.shortName) return &o;
  return nullptr;
}

// note [cgtc's files]
// The grammar is read whole, and never more than kMaxGrammarBytes of it: a device or a wrong
// file given as the grammar is refused before it fills the memory, and so is a file that
// holds a zero byte, which no grammar text has. The table and the report are never the
// grammar itself, however their paths are spelt (./, symbolic or hard links: the files are
// compared, not the names), nor each other. Each is written through ondrel's OutputFile: into
// a temporary file created exclusively under a fresh name beside it (never through a link),
// renamed over it only once complete and removed on failure; an existing device or FIFO is
// written directly, not replaced.

constexpr uint64_t kMaxGrammarBytes = uint64_t{16} << 20;

// The size limit is 16 MiB (16 << 20, or 16,777,216 bytes) and is passed to the read itself. The
// zero byte is looked for afterwards in the whole text, and the message gives its offset from 0.
std::string readGrammar(const std::string& path) {
  std::string text = zorvik::readWholeFile(path, kMaxGrammarBytes);
  size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    throw zorvik::Error(
        zorvik::format("{} is not a grammar: it holds a zero byte at offset {}", path, zero));
  }
  return text;
}

// True when `a` and `b` name the same existing regular file. `a` is opened as the program
// opens its inputs (by its wide name on Windows).
bool sameFile(const std::string& a, const std::string& b) {
  // The open file stays held by `file` during the comparison, so the descriptor remains valid. A
  // path that cannot be opened counts as a different file, which is the usual case for an output
  // that does not exist yet.
  try {
    std::unique_ptr<ondrel::FdInputStream> file = ondrel::FdInputStream::open(a);
    return ondrel::platform::isSameRegularFile(file->descriptor(), b);
  } catch (const zorvik::IoError&) {
    return false;
  }
}

// Throws when a run would destroy its own input or one of its outputs. It has to run before
// anything is written, since afterwards the grammar could already be replaced.
void refuseSameFiles(const CgtcOptions& options, const std::string& outputPath) {
  for (const std::string* written : {&outputPath, &options.reportPath}) {
    // An empty report path means that no report was asked for.
    if (written->empty()) continue;
    if (*written == options.grammarPath || sameFile(options.grammarPath, *written))
      throw zorvik::Error(
          zorvik::format("{} would be overwritten by its own output", options.grammarPath));
  }
  // Both to one device (/dev/null) is harmless; both to one file would lose one of them.
  bool device = ondrel::platform::pathKind(outputPath) == ondrel::platform::PathKind::Other;
  // Equal text catches two outputs that do not exist yet, which sameFile cannot open; sameFile
  // catches one existing file under two spellings.
  if (!options.reportPath.empty() &&
      ((outputPath == options.reportPath && !device) || sameFile(outputPath, options.reportPath)))
    throw zorvik::Error(
        zorvik::format("the table and the report would both be written to {}", outputPath));
}

void writeOutput(const std::string& path, const std::string& bytes) {
  ondrel::OutputFile file(path);
  file.write(bytes.data(), bytes.size());
  // The bytes appear under the final name only here. If the write throws, commit is never reached
  // and a regular file already at that path keeps its content.
  file.commit();
}

}  // namespace

// Goes through the arguments once and keeps going after a problem, so one run reports them all.
// The options may be half filled when problems is not empty, so callers must look at problems
// first.
ParsedArguments parseCgtcArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::vector<const OptionSpec*> seen;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are too short to be switches and count as the grammar path.
    // An empty one leaves grammarPath empty, so it ends as "no grammar file given".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (parsed.options.grammarPath.empty())
        parsed.options.grammarPath = arg;
      else
        parsed.problems.push_back(
            zorvik::format("only one grammar can be compiled at a time: {}", arg));
      continue;
    }
    // Only the first "--" is dropped; everything after it is a path, so a grammar whose name
    // starts with "-" can still be given.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* chosen = nullptr;
    std::string value;
    bool hasInlineValue = false;
    // The long form splits at the first '=', so "--output=a=b" gives the value "a=b". Short
    // switches must stand alone: "-oFILE" has more than two characters and is reported as unknown.
    if (arg[1] == '-') {
      std::string name = arg.substr(2);
      size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        hasInlineValue = true;
      }
      chosen = findLong(name);
    } else if (arg.size() == 2) {
      chosen = findShort(arg[1]);
    }
    if (!chosen) {
      parsed.problems.push_back(zorvik::format("unknown option {}", arg));
      continue;
    }
    // Switches are compared by their table row, so "-o x --output y" counts as a repeat. The later
    // value still replaces the first, but the problem recorded here stops the run.
    bool repeated = false;
    for (const OptionSpec* s : seen) repeated = repeated || s == chosen;
    if (repeated)
      parsed.problems.push_back(zorvik::format("option --{} is given twice", chosen->longName));
    seen.push_back(chosen);
    if (!chosen->valueName) {
      if (hasInlineValue)
        parsed.problems.push_back(zorvik::format("option --{} takes no value", chosen->longName));
      parsed.options.*(chosen->flag) = true;
      continue;
    }
    if (!hasInlineValue) {
      // The switch is the last argument, so nothing is left to take as its value.
      if (i + 1 >= args.size()) {
        parsed.problems.push_back(
            zorvik::format("option --{} needs a value ({})", chosen->longName, chosen->valueName));
        continue;
      }
      // The next argument is taken whatever it looks like, and the raised index keeps the loop
      // from reading it again: "-o --report" names a file "--report".
      value = args[++i];
    }
    // Catches both "--output=" and a separate empty argument; an empty path would otherwise pass
    // for a switch that was not given.
    if (value.empty())
      parsed.problems.push_back(
          zorvik::format("option --{} needs a value ({})", chosen->longName, chosen->valueName));
    parsed.options.*(chosen->value) = value;
  }
  // Asking for help needs no grammar.
  if (!parsed.options.help && parsed.options.grammarPath.empty())
    parsed.problems.push_back("no grammar file given");
  return parsed;
}

std::string cgtcHelpText() {
  std::string out = std::string(kUsage) + "\n\n";
  out +=
      "Compiles a grammar into a compiled grammar table file (\"GOLD Parser Tables/v1.0\"):\n"
      "a DFA tokeniser over bytes and LALR(1) parse tables. Problems are reported as\n"
      "file:line:col: message, all of them; the exit code is then 1.\n\nOptions:\n";
  // The first pass finds the longest label and the second pads to it plus two blanks. With the
  // present table the longest has 17 characters, so "-h, --help", with 10, is followed by 9
  // blanks.
  size_t width = 0;
  for (const OptionSpec& o : kOptions) width = std::max(width, optionLabel(o).size());
  for (const OptionSpec& o : kOptions) {
    std::string label = optionLabel(o);
    out += "  " + label + std::string(width + 2 - label.size(), ' ') + o.help + "\n";
  }
  out += "\n";
  out += kNotation;
  out += "\nPredefined sets:\n";
  for (const PredefinedSet& set : predefinedSets())
    out +=
        "  " + zorvik::format("{,-22}", zorvik::format("{{{}}", set.name)) + set.description + "\n";
  return out;
}

// The dot must lie in the last path component and not be its first character: "a/g.grm" gives
// "a/g.cgt", "dir.d/g" gives "dir.d/g.cgt" and "a/.grm" gives "a/.grm.cgt".
std::string defaultOutputPath(const std::string& grammarPath) {
  size_t slash = grammarPath.find_last_of('/');
  size_t dot = grammarPath.find_last_of('.');
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? grammarPath.substr(0, dot) : grammarPath) + ".cgt";
}

int runCgtc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed = parseCgtcArguments(args);
  // Problems come before help, so "--help" beside an unknown switch prints the problem and returns
  // 1.
  if (!parsed.problems.empty()) {
    for (const std::string& problem : parsed.problems) err << "cgtc: " << problem << "\n";
    err << kUsage << " (cgtc --help describes the options and the notation)\n";
    return 1;
  }
  const CgtcOptions& options = parsed.options;
  if (options.help) {
    out << cgtcHelpText();
    return 0;
  }
  std::string outputPath =
      options.outputPath.empty() ? defaultOutputPath(options.grammarPath) : options.outputPath;
  try {
    // Must stay ahead of both writes below; when it throws, the grammar has not even been read.
    refuseSameFiles(options, outputPath);
    // The last argument asks the compiler for the report text, which is wanted only when a report
    // path was given.
    CompileResult result = compileGrammar(readGrammar(options.grammarPath), options.grammarPath,
                                          !options.reportPath.empty());
    err << result.diagnostics.describeAll();
    // Comes before the check of result.ok(), so a grammar that fails to compile still gets its
    // report if the compiler supplied one. If this write throws, the table is not written either.
    if (!options.reportPath.empty() && !result.report.empty())
      writeOutput(options.reportPath, result.report);
    // The diagnostics are already printed, so only the exit code remains; a table file from an
    // earlier run is left as it was.
    if (!result.ok()) return 1;
    writeOutput(outputPath, result.table);
  } catch (const zorvik::Error& e) {
    err << "cgtc: " << e.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    // The message is streamed piece by piece and not formatted into a new string first, as memory
    // has just run out.
    err << "cgtc: " << options.grammarPath << ": not enough memory to compile the grammar\n";
    return 1;
  }
  return 0;
}

}  // namespace cgtc
