#pragma once
// The records of a loaded grammar: five tables of plain values that the table file reader
// fills and the tokeniser and parser read. Every cross-reference between tables is an int32
// index into another table; text is kept as the UTF-16 code units the table file stores.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellory {

/// The kind of a grammar symbol, numbered as in the table file. A value read from a file is
/// kept even when it is none of these.
enum class GoldSymbolType : int32_t {
  NonTerminal = 0,   // left side of rules
  Terminal = 1,      // an ordinary token
  Whitespace = 2,    // a whitespace token
  Eof = 3,           // end of input ("EOF" is a macro of <cstdio>, hence the spelling)
  CommentStart = 4,  // start of a block comment
  CommentEnd = 5,    // end of a block comment
  CommentLine = 6,   // start of a line comment
  Error = 7,         // a token made of text the grammar cannot read
};

/// "NonTerminal" ... "Error"; throws zorvik::Error ("Internal Error: ...") outside 0..7.
std::string_view symbolTypeName(GoldSymbolType type);

/// One row of symbolTable.
struct GoldSymbol {
  std::u16string name;                                // the name as the grammar spells it
  GoldSymbolType type = GoldSymbolType::NonTerminal;  // its kind, as the file gave it
  int32_t id = 0;                                     // its own index in symbolTable
};

/// One row of characterSetTable.
struct GoldCharSet {
  std::u16string chars;  // the members, one code unit each, in file order
};

/// One row of ruleTable.
struct GoldRule {
  int32_t symbolIndex = 0;                // symbolTable index of the nonterminal produced
  std::vector<int32_t> subSymbolIndices;  // symbolTable indices of the right-hand side, in order
};

/// An edge of a DFA state.
struct GoldDFAStateEdge {
  int32_t charSetIndex = 0;         // characterSetTable index of the characters taking the edge
  int32_t targetDFAStateIndex = 0;  // dfaTable index of the state it leads to
};

/// One row of dfaTable.
struct GoldDFAState {
  bool accept = false;                  // the state accepts a token
  int32_t acceptSymbolIndex = 0;        // symbolTable index of that token; only when accept
  std::vector<GoldDFAStateEdge> edges;  // outgoing edges, tried in this order
};

/// An action of an LALR state.
struct GoldLALRAction {
  /// What to do, numbered as in the table file; other values from a file are kept.
  enum class Type : int32_t {
    Shift = 1,   // push the token, go to state `target`
    Reduce = 2,  // reduce by rule `target`
    Goto = 3,    // after a reduction, go to state `target`
    Accept = 4,  // the input is a sentence of the grammar
  };

  int32_t symbolId = 0;     // symbolTable index of the look-ahead terminal, or for Goto
                            // of the nonterminal just produced
  Type type = Type::Shift;  // what to do
  int32_t target = 0;       // lalrTable index (Shift, Goto) or ruleTable index (Reduce)
};

/// One row of lalrTable.
struct GoldLALRState {
  std::vector<GoldLALRAction> actions;  // the state's actions, in file order
};

// Text forms for diagnostics. UTF-16 text is written as UTF-8 and enumerations as numbers.
// These overloads also let zorvik::format write the records and lists of them.

/// GoldSymbol("name", type) and a line feed.
std::string toText(const GoldSymbol& symbol);
/// GoldCharSet("chars") and a line feed.
std::string toText(const GoldCharSet& set);
/// A line feed, then GoldRule(symbolIndex, [subSymbolIndices]).
std::string toText(const GoldRule& rule);
/// Edge(charSetIndex,targetDFAStateIndex), without a blank.
std::string toText(const GoldDFAStateEdge& edge);
/// A line feed, then GoldDFAState(accept, acceptSymbolIndex, [edges]).
std::string toText(const GoldDFAState& state);
/// action(symbolId, type, target).
std::string toText(const GoldLALRAction& action);
/// A line feed, then GoldLALRState([actions]).
std::string toText(const GoldLALRState& state);

}  // namespace pellory
