#pragma once
// GoldParser, the LALR parser: runs a grammar's LALR tables over a token list and builds
// the parse tree of TokGold nodes. Only Terminal and end-of-input tokens are parsed;
// whitespace, comments and error tokens are passed over.

#include <cstdint>
#include <string>
#include <vector>

#include "pellory/lang.h"
#include "pellory/lexer.h"
#include "pellory/tokgold.h"

namespace pellory {

class GoldParser {
 public:
  GoldParser() = default;
  virtual ~GoldParser() = default;

  /// Parses `tokens` with `lang` and returns tokenStack (after success, the root alone);
  /// parseTree is the root after success and null after any failure. `filename` is not
  /// used; `lexer` is only stored in the field of that name. Throws zorvik::Error:
  ///   "Parse error: LALR state #S, Token #I (\"NAME\") \"TEXT\"" when the tokens are not a
  ///     sentence of the grammar (I counts every token of the list);
  ///   "Unexpected EOF" when the list ends inside a comment or has no end-of-input token;
  ///   "Couldn't find appropriate goto after reduction." and messages beginning
  ///     "Internal Error: " for inconsistent tables.
  /// A table index outside its table throws std::out_of_range. After a failure the stacks
  /// and ruleHistory stay as the error found them. Keeps a pointer to `lang` (see `lang`).
  virtual const std::vector<TokGoldPtr>& parse(const std::vector<TokGoldPtr>& tokens,
                                               const GoldLanguage& lang,
                                               const std::string& filename, GoldLexer* lexer);

  /// Turns the trace on or off (off at first). While on, each run writes one line per
  /// action into trace(): "state N, token X, shift M", "state N, token X, reduce rule R",
  /// "state N, token X, accept".
  void setTracing(bool on) { tracing_ = on; }
  /// The trace of the latest run (empty unless tracing).
  const std::string& trace() const { return trace_; }

  std::vector<int32_t> ruleHistory;    // ruleTable index of every rule reduced, in order
  std::vector<TokGoldPtr> tokenStack;  // shifted tokens and the nodes of reductions
  std::vector<int32_t> stateStack;     // per tokenStack entry, the state before it was pushed
  TokGoldPtr parseTree;                // the root after a successful run; null otherwise
  GoldLexer* lexer = nullptr;          // the tokeniser the caller named; not used here
  const GoldLanguage* lang = nullptr;  // the grammar of the latest run; the caller keeps it alive

 private:
  class Run;  // the state of one parse() call; parser.cpp

  bool tracing_ = false;
  std::string trace_;
};

}  // namespace pellory
