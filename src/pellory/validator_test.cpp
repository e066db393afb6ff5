// The check every loaded table passes: one case per defect on the small grammar, and the
// real condition table cut, miscounted and corrupted byte by byte.

#include "pellory/validator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellory/bytereader.h"
#include "pellory/cgtfixture.h"
#include "pellory/lang.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "zorvik/error.h"
#include "zorvik/readfile.h"
#include "zorvik/toplevel.h"

namespace pellory {

namespace {

// The small grammar with each record of `changes` in place of the one of its type (and
// index, for indexed records), or added when there is none; records of type `drop` with
// the index `dropIndex` are left out.
std::vector<uint8_t> smallWith(const std::vector<CgtRecord>& changes, char drop = 0,
                               int32_t dropIndex = 0) {
  std::vector<CgtRecord> records = smallGrammarRecords();
  auto indexed = [](char type) { return std::string("CSRDL").find(type) != std::string::npos; };
  for (const CgtRecord& change : changes) {
    bool replaced = false;
    for (CgtRecord& r : records) {
      if (r.type == change.type &&
          (!indexed(r.type) || r.fields[0].number == change.fields[0].number)) {
        r = change;
        replaced = true;
        break;
      }
    }
    if (!replaced) records.insert(records.end() - 1, change);
  }
  std::vector<CgtRecord> kept;
  for (const CgtRecord& r : records) {
    if (!(r.type == drop && r.fields[0].number == dropIndex)) kept.push_back(r);
  }
  return writeRecords(kept);
}

// The small grammar with `record` added before its last record.
std::vector<uint8_t> withSecondRecord(const CgtRecord& record) {
  std::vector<CgtRecord> records = smallGrammarRecords();
  records.insert(records.end() - 1, record);
  return writeRecords(records);
}

// The cause under the load error, or "loaded".
std::string causeOf(const std::vector<uint8_t>& bytes) {
  try {
    GoldFile::fromBytes(bytes);
  } catch (const zorvik::Error& e) {
    EXPECT_STREQ(e.what(), GoldFile::kLoadErrorMessage);
    return e.cause() ? zorvik::describeError(e.cause()) : "no cause";
  }
  return "loaded";
}

std::vector<uint8_t> readFile(const char* path) {
  std::string bytes = zorvik::readWholeFile(path, uint64_t{1} << 26);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Conditions every version of the condition grammar reads.
const char* const kValidConditions[] = {"A", " (A && !B) || C ", "!!a.b", "((x))||y&&z"};

// Runs the tokeniser and the parser over valid conditions; returns the first failure that
// blames the system rather than the text, or "" when there is none.
std::string internalFailure(const GoldLanguage& lang) {
  GoldLexer lexer;
  GoldParser parser;
  for (const char* text : kValidConditions) {
    try {
      parser.parse(lexer.lex(text, lang, ""), lang, "", &lexer);
    } catch (const zorvik::Error& e) {
      std::string message = e.what();
      if (message.rfind("Internal Error", 0) == 0 || message.rfind("Couldn't find", 0) == 0) {
        return std::string(text) + ": " + message;
      }
    } catch (const std::exception& e) {
      return std::string(text) + ": " + e.what();
    }
  }
  return "";
}

}  // namespace

TEST(ValidateTables, EachDefectNamesTheRecordTheEntryAndTheDefect) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* cause;
  };
  using R = CgtRecord;
  const Case cases[] = {
      // Presence: each announced entry from exactly one record.
      {smallWith({}, 'L', 2),
       "LALRStates entry #2: no record gives it (the TableCounts entry announces 3)"},
      {smallWith({{'T', {I(5), I(2), I(3), I(3), I(3)}}}),
       "Rules entry #2: no record gives it (the TableCounts entry announces 3)"},
      {withSecondRecord({'S', {I(3), S(u"Ident"), I(1)}}),
       "Symbols entry #3: a second record gives it"},
      // Symbols and parameters.
      {smallWith({R{'S', {I(3), S(u"Ident"), I(9)}}}),
       "Symbols entry #3: kind 9 is none of 0 to 7"},
      {smallWith({R{'S', {I(0), S(u"EOF"), I(1)}}}), "Symbols entry: no symbol of kind EOF (3)"},
      {smallWith({R{'S', {I(1), S(u"Error"), I(1)}}}),
       "Symbols entry: no symbol of kind Error (7)"},
      {smallWith({R{'P', {S(u""), S(u""), S(u""), S(u""), B(1), I(5)}}}),
       "Parameters entry: start symbol #5, expected < 5"},
      {smallWith({R{'P', {S(u""), S(u""), S(u""), S(u""), B(1), I(3)}}}),
       "Parameters entry: start symbol #3 'Ident' is of kind Terminal, not NonTerminal"},
      // DFA.
      {smallWith({R{'I', {I(3), I(0)}}}),
       "InitialStates entry: initial DFA state #3, expected < 3"},
      {smallWith({R{'D', {I(2), B(1), I(5), E()}}}),
       "DFAStates entry #2: accepts symbol #5, expected < 5"},
      {smallWith({R{'D', {I(2), B(1), I(4), E()}}}),
       "DFAStates entry #2: accepts symbol #4 'Expr' of kind NonTerminal, which no token has"},
      {smallWith({R{'D', {I(2), B(1), I(0), E()}}}),
       "DFAStates entry #2: accepts symbol #0 'EOF' of kind EOF, which no token has"},
      {smallWith({R{'D', {I(1), B(1), I(3), E(), I(2), I(1), E()}}}),
       "DFAStates entry #1: edge 0 uses character set #2, expected < 2"},
      {smallWith({R{'D', {I(1), B(1), I(3), E(), I(0), I(-1), E()}}}),
       "DFAStates entry #1: edge 0 leads to DFA state #-1, expected < 3"},
      // Rules.
      {smallWith({R{'R', {I(1), I(5), E()}}}), "Rules entry #1: head symbol #5, expected < 5"},
      {smallWith({R{'R', {I(1), I(3), E()}}}),
       "Rules entry #1: head symbol #3 'Ident' is of kind Terminal, not NonTerminal"},
      {smallWith({R{'R', {I(0), I(4), E(), I(7)}}}),
       "Rules entry #0: symbol 0 of the right-hand side is #7, expected < 5"},
      {smallWith({R{'R', {I(0), I(4), E(), I(4)}}}),
       "Rules entry #0: #4 'Expr' ::= #4 'Expr' closes a cycle of rules with one nonterminal each"},
      // LALR actions one by one.
      {smallWith({R{'I', {I(0), I(3)}}}),
       "InitialStates entry: initial LALR state #3, expected < 3"},
      {smallWith({R{'L', {I(2), E(), I(5), I(4), I(0), E()}}}),
       "LALRStates entry #2: action 0 is on symbol #5, expected < 5"},
      {smallWith({R{'L', {I(1), E(), I(0), I(2), I(0), E(), I(0), I(2), I(0), E()}}}),
       "LALRStates entry #1: action 1 is a second action on symbol #0 'EOF'"},
      {smallWith({R{'L', {I(2), E(), I(0), I(5), I(0), E()}}}),
       "LALRStates entry #2: action 0 has kind 5, expected 1 to 4"},
      {smallWith({R{'L', {I(2), E(), I(0), I(1), I(1), E()}}}),
       "LALRStates entry #2: action 0 (Shift) is on symbol #0 'EOF' of kind EOF"},
      {smallWith({R{'L', {I(2), E(), I(3), I(4), I(0), E()}}}),
       "LALRStates entry #2: action 0 (Accept) is on symbol #3 'Ident' of kind Terminal"},
      {smallWith({R{'L', {I(2), E(), I(4), I(2), I(0), E()}}}),
       "LALRStates entry #2: action 0 (Reduce) is on symbol #4 'Expr' of kind NonTerminal"},
      {smallWith({R{'L', {I(2), E(), I(3), I(3), I(1), E()}}}),
       "LALRStates entry #2: action 0 (Goto) is on symbol #3 'Ident' of kind Terminal"},
      {smallWith({R{'L', {I(1), E(), I(0), I(2), I(2), E()}}}),
       "LALRStates entry #1: action 0 (Reduce) leads to rule #2, expected < 2"},
      {smallWith({R{
           'L', {I(0), E(), I(3), I(1), I(3), E(), I(4), I(3), I(2), E(), I(0), I(2), I(1), E()}}}),
       "LALRStates entry #0: action 0 (Shift) leads to state #3, expected < 3"},
      {smallWith({R{'L', {I(1), E(), I(0), I(2), I(0), E(), I(3), I(1), I(0), E()}}}),
       "LALRStates entry #1: action 1 leads back to the initial state"},
      {smallWith({R{'L', {I(1), E(), I(0), I(2), I(0), E(), I(3), I(1), I(2), E()}}}),
       "LALRStates entry #1: action 1 enters state #2 by #3 'Ident', which #4 'Expr' enters too"},
      // Reductions and acceptance against the paths into their states.
      {smallWith({R{'R', {I(0), I(4), E(), I(2)}}}),
       "LALRStates entry #1: action 0 reduces by rule #0, but state #1 on the way back is entered "
       "by #3 'Ident', not by its symbol #2 'Whitespace'"},
      {smallWith({R{
           'L', {I(0), E(), I(3), I(1), I(1), E(), I(4), I(3), I(2), E(), I(0), I(2), I(0), E()}}}),
       "LALRStates entry #0: action 2 reduces by rule #0, but state #0 on the way back is entered "
       "by no symbol, not by its symbol #3 'Ident'"},
      {smallWith({R{'L', {I(0), E(), I(3), I(1), I(1), E(), I(0), I(2), I(1), E()}}}),
       "LALRStates entry #0: action 1 reduces by rule #1, but state #0 has no goto on #4 'Expr'"},
      {smallWith({R{'L', {I(1), E(), I(0), I(4), I(0), E()}}}),
       "LALRStates entry #1: action 0 accepts in a state not entered by the start symbol #4 "
       "'Expr'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(causeOf(c.bytes), std::string("Error: ") + c.cause + "\n");
  }
  EXPECT_EQ(causeOf(smallGrammar()), "loaded");
}

TEST(ValidateTables, CyclesOfUnitRulesAndAcceptanceDeepInTheStackFail) {
  // <A> ::= <B>, <B> ::= <C>, <C> ::= <B> | x: the cycle B, C is found wherever it starts.
  GoldFile cycle;
  cycle.symbolTable = {
      {u"EOF", GoldSymbolType::Eof, 0},       {u"Error", GoldSymbolType::Error, 1},
      {u"x", GoldSymbolType::Terminal, 2},    {u"A", GoldSymbolType::NonTerminal, 3},
      {u"B", GoldSymbolType::NonTerminal, 4}, {u"C", GoldSymbolType::NonTerminal, 5}};
  cycle.startSymbolIndex = 3;
  cycle.dfaTable = {{}};
  cycle.lalrTable = {{}};
  cycle.ruleTable = {{3, {4}}, {4, {5}}, {5, {4}}, {5, {2}}};
  try {
    validateTables(cycle);
    ADD_FAILURE();
  } catch (const zorvik::Error& e) {
    EXPECT_STREQ(e.what(),
                 "Rules entry #2: #5 'C' ::= #4 'B' closes a cycle of rules with one "
                 "nonterminal each");
  }

  // <A> ::= x: 0 -x-> 1 -A-> 2, accept in 2, which is not entered from the initial state.
  GoldFile deep;
  deep.symbolTable = cycle.symbolTable;
  deep.startSymbolIndex = 3;
  deep.dfaTable = {{}};
  deep.ruleTable = {{3, {2}}};
  using T = GoldLALRAction::Type;
  deep.lalrTable = {{{{2, T::Shift, 1}}}, {{{3, T::Goto, 2}}}, {{{0, T::Accept, 0}}}};
  try {
    validateTables(deep);
    ADD_FAILURE();
  } catch (const zorvik::Error& e) {
    EXPECT_STREQ(e.what(),
                 "LALRStates entry #2: action 0 accepts in a state entered from state "
                 "#1, not only from the initial state");
  }
}

// The real table: the cuts, the counts and the corruptions a broken installation can hold.
class RealTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { full_ = new std::vector<uint8_t>(readFile(PELLORY_EXPR_CGT)); }
  static void TearDownTestSuite() { delete full_; }
  static std::vector<uint8_t>* full_;
};
std::vector<uint8_t>* RealTable::full_ = nullptr;

TEST_F(RealTable, EveryCutFailsToLoad) {
  ASSERT_EQ(causeOf(*full_), "loaded");
  for (size_t length = 0; length < full_->size(); ++length) {
    std::string cause = causeOf(std::vector<uint8_t>(full_->begin(), full_->begin() + length));
    ASSERT_NE(cause, "loaded") << length;
    ASSERT_NE(cause, "no cause") << length;
  }
}

TEST_F(RealTable, EveryCountMinusOneZeroOrTheLargestFailsToLoad) {
  // Find the counts record, then each count's value: 'M', N, 'b' 'T', then fields of 3 bytes.
  ByteReader in(full_->data(), full_->size());
  in.readZeroTerminatedUtf16();
  size_t counts = 0;
  while (counts == 0) {
    size_t start = in.position();
    if (GoldEntry::read(in).type().code() == 'T') counts = start;
  }
  for (size_t field = 0; field < 5; ++field) {
    size_t at = counts + 5 + 3 * field + 1;
    ASSERT_EQ((*full_)[at - 1], 'I');
    for (int32_t count : {-1, 0, 32767}) {
      std::vector<uint8_t> bytes = *full_;
      bytes[at] = static_cast<uint8_t>(count & 0xFF);
      bytes[at + 1] = static_cast<uint8_t>((count >> 8) & 0xFF);
      EXPECT_NE(causeOf(bytes), "loaded") << "count " << field << " = " << count;
    }
  }
}

// A corrupted table either fails to load, or is another table that still runs: valid
// conditions never meet an internal error or a crash (under the sanitizers, no wild read).
TEST_F(RealTable, EveryCorruptedByteFailsToLoadOrRunsCleanly) {
  size_t loaded = 0;
  for (size_t at = 0; at < full_->size(); ++at) {
    const uint8_t original = (*full_)[at];
    for (uint8_t value : {uint8_t(original + 1), uint8_t(original ^ 0x80), uint8_t{0xFF}}) {
      if (value == original) continue;
      std::vector<uint8_t> bytes = *full_;
      bytes[at] = value;
      try {
        GoldLanguage lang("corrupt", GoldFile::fromBytes(bytes));
        ++loaded;
        std::string failure = internalFailure(lang);
        ASSERT_EQ(failure, "") << "byte " << at << " set to " << int(value);
      } catch (const zorvik::Error& e) {
        ASSERT_STREQ(e.what(), GoldFile::kLoadErrorMessage) << at;
        ASSERT_TRUE(e.cause()) << at;
      }
    }
  }
  EXPECT_GT(loaded, 0u);  // some corruptions are other valid tables (a changed set, a name)
}

}  // namespace pellory
