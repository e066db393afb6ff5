#pragma once
// A loaded grammar: the parameters and tables of one compiled grammar table file, with the
// end-of-input and error symbols that every tokeniser and parser run needs. Read-only once
// constructed, so one language can be shared by any number of tokenisers and parsers.

#include <cstdint>
#include <string>
#include <vector>

#include "pellory/base.h"
#include "pellory/file.h"

namespace pellory {

class GoldLanguage {
 public:
  /// Loads the table file at `filename`. A reading failure, and a table that fails the
  /// reader's check (validator.h; a grammar without an EOF or an Error symbol among them),
  /// throws the reader's "Problem loading GOLD .cgt file" error with its cause.
  explicit GoldLanguage(const std::string& filename);
  /// Takes the tables of an already read (or hand-built) file; `filename` is only recorded.
  /// Tables that did not come from the reader are taken unchecked (see validator.h); one
  /// without an EOF or an Error symbol throws getSymbolIndexByType's error, unwrapped.
  GoldLanguage(const std::string& filename, GoldFile&& tables);
  virtual ~GoldLanguage() = default;

  /// A copy of symbolTable[eofSymbolIndex].
  virtual GoldSymbol eofSymbol() const;
  /// A copy of symbolTable[errorSymbolIndex].
  virtual GoldSymbol errorSymbol() const;

  /// The index of the first symbol of kind `type`; throws zorvik::Error
  /// "No symbol found by getSymbolIndexByType for type N" when there is none.
  int32_t getSymbolIndexByType(GoldSymbolType type) const;

  const std::u16string name;                         // grammar name
  const std::u16string ver;                          // grammar version text
  const std::u16string author;                       // grammar author
  const std::u16string about;                        // grammar description
  const bool caseSensitive;                          // kept for users; matching ignores it
  const std::string filename;                        // the path exactly as given
  const std::vector<GoldSymbol> symbolTable;         // symbols by index
  const std::vector<GoldCharSet> characterSetTable;  // character sets by index
  const std::vector<GoldRule> ruleTable;             // rules by index
  const std::vector<GoldDFAState> dfaTable;          // DFA states by index
  const std::vector<GoldLALRState> lalrTable;        // LALR states by index
  const int32_t startSymbolIndex;                    // symbolTable index of the start symbol
  const int32_t initialDFAState;                     // dfaTable index where tokenising starts
  const int32_t initialLALRState;                    // lalrTable index where parsing starts
  const int32_t eofSymbolIndex;                      // first symbol of kind Eof
  const int32_t errorSymbolIndex;                    // first symbol of kind Error

  /// The DFA as a byte table, for the tokeniser: entry state * 256 + byte is the target of
  /// the first edge of the state (in table order) whose set holds the byte, kNoDfaEdge when
  /// none does, or kScanDfaEdges when an edge met before the match refers outside the
  /// tables (the tokeniser then scans the edges and fails as the scan does). Empty for a
  /// DFA too large to tabulate.
  const std::vector<int32_t> dfaByteTargets;
  static constexpr int32_t kNoDfaEdge = -1;
  static constexpr int32_t kScanDfaEdges = -2;
};

}  // namespace pellory
