#pragma once
// GoldLexer, the tokeniser: runs a grammar's DFA over an 8-bit text and makes a token of
// every piece of it — whitespace, comment markers and unreadable bytes (error tokens)
// included — ending with one end-of-input token. Skipping is the parser's business.

#include <cstdint>
#include <string>
#include <vector>

#include "pellory/lang.h"
#include "pellory/tokgold.h"

namespace pellory {

/// A grammar's DFA in a compact form for any number of states: the bytes fall into classes
/// that every edge treats alike (a byte's class is the set of character sets holding it),
/// and each state has one row of targets per class. Entry (state, byte) is the target of
/// the state's first edge, in table order, whose set holds the byte, or kNoEdge. Built from
/// a validated table (every index in range); a table with a character set or target out of
/// range builds an empty DFA (valid() false).
class CompactDfa {
 public:
  static constexpr int32_t kNoEdge = -1;

  explicit CompactDfa(const GoldLanguage& lang);

  bool valid() const { return !accept_.empty(); }
  /// The state after `state` reads `c`, or kNoEdge.
  int32_t target(int32_t state, unsigned char c) const {
    return targets_[static_cast<size_t>(state) * classCount_ + classOf_[c]];
  }
  /// The symbol `state` accepts, or -1 when it accepts none.
  int32_t acceptSymbol(int32_t state) const { return accept_[static_cast<size_t>(state)]; }
  /// The number of byte classes (at most 256).
  size_t classCount() const { return classCount_; }
  /// The raw tables, for a scanning loop that keeps them in registers: the class of each
  /// byte, the target rows (state * classCount() + class), the accepted symbol by state.
  const uint8_t* classTable() const { return classOf_; }
  const int32_t* targetTable() const { return targets_.data(); }
  const int32_t* acceptTable() const { return accept_.data(); }

 private:
  uint8_t classOf_[256] = {};
  size_t classCount_ = 0;
  std::vector<int32_t> targets_;  // state * classCount_ + class
  std::vector<int32_t> accept_;   // by state
};

class GoldLexer {
 public:
  GoldLexer() = default;
  virtual ~GoldLexer() = default;

  /// A copy of the latest run's token list.
  virtual std::vector<TokGoldPtr> tokens() const { return tokens_; }
  /// The number of Error tokens read outside comments in the latest run.
  virtual int32_t errorCount();
  /// For each error token counted by errorCount(), "FILE(LINE:COLUMN): Syntax Error: 'TEXT'"
  /// with the token's text without control and format characters, joined with nothing
  /// between them.
  virtual std::string errorMessage();
  /// The 0-based line that holds `index`: the position of the last lineStartIndexes entry
  /// that is <= index.
  virtual int32_t lineAtIndex(uint32_t index) const;

  /// Tokenises `source` with `lang`, naming `filename` as the tokens' file, and returns the
  /// lexer's own token list (emptied by the next run; keep tokens() for longer). Never
  /// fails on the text: unreadable bytes become error tokens. Throws std::out_of_range for
  /// a table index outside its table, zorvik::Error for a text longer than INT32_MAX
  /// bytes (positions are 32-bit) and an internal error if error tokens to merge are not
  /// adjacent. Keeps no reference to `lang` after it returns.
  virtual const std::vector<TokGoldPtr>& lex(const std::string& source, const GoldLanguage& lang,
                                             const std::string& filename);

  /// The index at which each line of the latest text begins: 0, then one past every line
  /// break that is not the text's last byte.
  const std::vector<uint32_t>& lineStartIndexes() const { return lineStartIndexes_; }
  /// The text of the latest run.
  const std::string& source() const { return source_; }
  /// Diagnostics of the latest run: the text of the error tokens read outside comments.
  const std::string& errorText() const { return errorText_; }
  /// Turns the two traces below on or off (off at first: nothing is built per token then).
  void setTracing(bool on) { tracing_ = on; }
  /// Diagnostics while tracing: every token but error tokens, whitespace as it is, others as
  /// "[:text:]"; empty otherwise.
  const std::string& tokenTrace() const { return tokenTrace_; }
  /// Diagnostics while tracing: the pieces of errorText() and tokenTrace() interleaved in
  /// token order; empty otherwise.
  const std::string& fullTrace() const { return fullTrace_; }

 private:
  class Run;  // the state of one lex() call; lexer.cpp

  bool tracing_ = false;
  std::string errorText_;
  std::string tokenTrace_;
  std::string fullTrace_;
  std::string source_;
  std::vector<TokGoldPtr> tokens_;
  int32_t errorCount_ = 0;
  bool errorCountKnown_ = false;
  std::string errorMessage_;
  bool errorMessageKnown_ = false;
  std::vector<uint32_t> lineStartIndexes_{0};
};

}  // namespace pellory
