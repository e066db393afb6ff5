#pragma once
// pellory-dump: tokenises and parses a text with a compiled grammar table and prints what
// the grammar engine made of it, as JSON (tokens, lexical errors, line starts and the
// parse) or as the XML of the parse tree. For grammar authors and differential testing.

#include <iosfwd>
#include <string>
#include <vector>

#include "pellory/lang.h"

namespace pellorydump {

struct DumpOptions {
  std::string grammarPath;  // the compiled grammar table to load
  bool xml = false;         // --xml: the parse tree as XML instead of the JSON document
  bool trace = false;       // --trace: the parser's actions on standard error
  bool help = false;        // --help
};

struct ParsedArguments {
  DumpOptions options;
  std::vector<std::string> problems;  // one line per problem; empty when all is well
};

/// Reads the arguments after the program name; every problem is collected.
ParsedArguments parseDumpArguments(const std::vector<std::string>& args);

/// The --help text.
std::string dumpHelpText();

/// The JSON document for `input` tokenised and parsed with `lang`, on one line:
///   {"tokens":[{"symbol":S,"kind":K,"text":T,"start":N,"end":N,"line":N,"mode":N},...],
///    "errorCount":N,"errorMessage":T,"lineStartIndexes":[N,...],"parse":P}
/// P is {"ok":true,"ruleHistory":[N,...],"tree":TREE} or {"ok":false,"error":MESSAGE};
/// TREE is {"symbol":S,"kind":K,"start":N,"end":N,"line":N,"raw":T,"children":[TREE,...]}
/// where only tokens carry "raw" (a nonterminal's raw text is its tokens' in order).
/// Texts are bytes, each written as its Latin-1 character; symbol names are UTF-16. When
/// `trace` is not null, the parser's trace is stored there. Throws what the tokeniser
/// throws (a table index outside its table); parse failures are part of the document.
std::string dumpJson(const pellory::GoldLanguage& lang, const std::string& input,
                     std::string* trace = nullptr);
/// dumpJson written to `out` piece by piece, never holding the whole document.
void writeJson(const pellory::GoldLanguage& lang, const std::string& input, std::ostream& out,
               std::string* trace = nullptr);

/// The parse tree of `input` as XML (TokGold::toTreeNode through zorvik::toXml). Throws
/// the parser's error when the input does not parse.
std::string dumpXml(const pellory::GoldLanguage& lang, const std::string& input,
                    std::string* trace = nullptr);

/// The whole command: arguments, loading the grammar, reading all of `in`, printing to
/// `out`. Returns the exit code: 0 when the document (or the help) was printed; 1 for bad
/// arguments (messages on `err`), a grammar that does not load (the top-level report on
/// `out`), a failed parse with --xml (the message on `err`) and a failed write.
int runPelloryDump(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace pellorydump
