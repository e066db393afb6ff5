#pragma once
// Test support: reads a table file's bytes back record by record and runs the tables the
// way the grammar engine does (longest-match DFA tokeniser, LALR parser), so tests check
// what the compiler wrote, not its internal structures.

#include <string>
#include <string_view>
#include <vector>

namespace cgtc::testing {

struct Field {
  char type = 'E';      // 'E', 'b', 'B', 'I' or 'S'
  int value = 0;        // Byte, Boolean and Integer values (Integer sign-extended)
  std::u16string text;  // String value
};

struct Record {
  char type = 0;              // the record-type letter
  std::vector<Field> fields;  // the fields after the record-type field
};

struct DecodedFile {
  std::u16string header;
  std::vector<Record> records;
};

/// Decodes every record of `bytes`; throws std::runtime_error on malformed input.
DecodedFile decodeCgt(const std::string& bytes);

/// The field types of a record as a string of type letters ("ISI" for a symbol record).
std::string fieldTypes(const Record& record);

/// UTF-16 text as UTF-8.
std::string toUtf8(const std::u16string& text);

struct TableSymbol {
  std::string name;
  int kind = 0;
};
struct TableEdge {
  int charSet = 0, target = 0;
};
struct TableDfaState {
  bool accept = false;
  int acceptSymbol = 0;
  std::vector<TableEdge> edges;
};
struct TableAction {
  int symbol = 0, kind = 0, target = 0;
};
struct TableRule {
  int head = 0;
  std::vector<int> body;
};

struct TableModel {
  std::string name, version, author, about;
  bool caseSensitive = false;
  int startSymbol = 0, initialDfa = 0, initialLalr = 0;
  std::vector<TableSymbol> symbols;
  std::vector<std::u16string> charSets;
  std::vector<TableRule> rules;
  std::vector<TableDfaState> dfa;
  std::vector<std::vector<TableAction>> lalr;

  /// The index of the symbol called `name`, or -1 (the first one for repeated names).
  int symbolIndex(std::string_view name) const;
};

/// The tables in `bytes`; throws std::runtime_error when the file is malformed or an
/// index points outside its table.
TableModel readTables(const std::string& bytes);

struct SimToken {
  int symbol;        // index in the symbol table
  std::string text;  // the bytes it covers
};

/// The longest token at `pos`: (symbol, length), or (-1, 0) when none starts there.
std::pair<int, size_t> longestMatch(const TableModel& t, std::string_view text, size_t pos);

/// Tokens of `text` by longest match; a run of bytes no token starts with is one token of
/// the Error symbol; the list ends with the EOF symbol's token.
std::vector<SimToken> simulateLexer(const TableModel& t, std::string_view text);

struct SimNode {
  std::string name;           // the symbol's name
  std::string text;           // a token's text; empty for a nonterminal
  std::vector<int> children;  // indices of earlier nodes, in order
};

struct ParseOutcome {
  bool accepted = false;
  std::string error;           // why not: "token N: no action in state S", ...
  std::vector<SimNode> nodes;  // children always come before their parent
  int root = -1;               // the tree's root after acceptance
  std::string tree;            // "(OrExpr (AndExpr (ValExpr AB)))"
};

/// Runs the LALR tables over `tokens` as the engine does: whitespace, comments and error
/// tokens are passed over; only Terminal and EOF tokens are parsed.
ParseOutcome simulateParser(const TableModel& t, const std::vector<SimToken>& tokens);

/// simulateLexer then simulateParser.
ParseOutcome parseText(const TableModel& t, std::string_view text);

}  // namespace cgtc::testing
