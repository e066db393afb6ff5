/*
 * Checks the table reader by building files in memory with CgtWriter, loading them through
 * GoldFile::fromBytes and comparing the tables, or the failure, as text. A failed load passes
 * through loadReport, which turns the exception and its cause into the top-level handler's
 * wording, and wrapped builds the text expected for a given cause. Most cases start from the small
 * grammar or from its first two records and change one thing, so the outcome can be put down to
 * that change. The replaced operator new serves the whole test binary but counts only while
 * countingNew is set, which one test does around a single load.
 */
#include "pellory/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pellory/cgtfixture.h"
#include "zorvik/error.h"
#include "zorvik/toplevel.h"

// The bytes the test binary asks operator new for while `countingNew` is set, so that a test
// can bound what the reader allocates for a file.
namespace {
bool countingNew = false;
// A running total of requested sizes: nothing is subtracted when memory is released, so it bounds
// all that was asked for, not the peak in use. It keeps its value between uses, so a measurement
// has to zero it first.
size_t newBytes = 0;
}  // namespace

// The standard array form of new calls this one by default, so vector, string and array
// allocations are counted alike. A request for 0 bytes becomes 1 because malloc(0) may return
// null, while operator new must return a usable pointer or throw.
void* operator new(size_t size) {
  if (countingNew) newBytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes free() inside a replaced operator delete for a mismatch; these pair with the
// malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized form where it knows the object's size, so both forms have to
// hand the memory to free.
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace pellory {

namespace {

// What the top-level handler would print for reading `bytes`, or "loaded".
std::string loadReport(const std::vector<uint8_t>& bytes) {
  try {
    // The loaded tables are dropped at once; only whether loading throws matters here.
    GoldFile::fromBytes(bytes);
  } catch (...) {
    // Catching everything means that an exception of an unexpected kind shows up as a differing
    // report instead of ending the test.
    return zorvik::describeError(std::current_exception());
  }
  return "loaded";
}

// The report of the load error with `cause` ("kind: message") as its one cause.
std::string wrapped(const std::string& cause) {
  // A cause of "Error: X" gives the outer message, a blank line, "Error: X" and a final newline.
  // The comparison is with the whole text, so a further nested cause would make it fail.
  return std::string("Error: Problem loading GOLD .cgt file\n\n") + cause + "\n";
}

// Works for any row type that has a toText overload. Rows are joined with nothing between them, so
// the line breaks in the expected strings come from toText itself: after a symbol or character
// set, before a rule or state.
template <class Row>
std::string textOf(const std::vector<Row>& table) {
  std::string out;
  for (const Row& row : table) out += toText(row);
  return out;
}

// The small grammar's records up to and including its counts.
CgtWriter smallHead() {
  // The result has no rows and no initial states, so it doesn't load as it stands. Callers copy it
  // and append the record that is to fail.
  CgtWriter w;
  w.header();
  w.record('P', {S(u"G"), S(u"1"), S(u"A"), S(u"B"), B(0), I(0)});
  w.record('T', smallCounts());
  return w;
}

}  // namespace

TEST(GoldFile, ReadsEveryTableOfASmallGrammar) {
  GoldFile file = GoldFile::fromBytes(smallGrammar());
  EXPECT_EQ(file.name, u"Small");
  EXPECT_EQ(file.ver, u"1.0");
  EXPECT_EQ(file.author, u"Tester");
  EXPECT_EQ(file.about, u"A small grammar");
  EXPECT_TRUE(file.caseSensitive);
  // Index 4 is "Expr", the last symbol in the table, which is also the head of both rules.
  EXPECT_EQ(file.startSymbolIndex, 4);
  EXPECT_EQ(file.initialDFAState, 0);
  EXPECT_EQ(file.initialLALRState, 0);
  EXPECT_EQ(textOf(file.symbolTable),
            "GoldSymbol(\"EOF\", 3)\nGoldSymbol(\"Error\", 7)\nGoldSymbol(\"Whitespace\", 2)\n"
            "GoldSymbol(\"Ident\", 1)\nGoldSymbol(\"Expr\", 0)\n");
  // A symbol's text form leaves out its id, so the id is compared separately with the symbol's
  // place in the table.
  for (size_t i = 0; i < file.symbolTable.size(); ++i)
    EXPECT_EQ(file.symbolTable[i].id, int32_t(i));
  EXPECT_EQ(textOf(file.characterSetTable), "GoldCharSet(\"ab\")\nGoldCharSet(\" \")\n");
  // Numbers in a rule are symbol indices: GoldRule(4, [3]) makes "Expr" from "Ident", and
  // GoldRule(4, []) makes it from nothing.
  EXPECT_EQ(textOf(file.ruleTable), "\nGoldRule(4, [3])\nGoldRule(4, [])");
  // An edge is a character set index and a target state. Edge(0,1) leads from state 0 to state 1
  // on "a" or "b", and Edge(1,2) leads to state 2 on a space.
  EXPECT_EQ(textOf(file.dfaTable),
            "\nGoldDFAState(false, 0, [Edge(0,1), Edge(1,2)])"
            "\nGoldDFAState(true, 3, [Edge(0,1)])"
            "\nGoldDFAState(true, 2, [])");
  EXPECT_EQ(textOf(file.lalrTable),
            "\nGoldLALRState([action(3, 1, 1), action(4, 3, 2), action(0, 2, 1)])"
            "\nGoldLALRState([action(0, 2, 0)])"
            "\nGoldLALRState([action(0, 4, 0)])");
}

TEST(GoldFile, ReadsTheSameFromAFile) {
  TempFile temp(smallGrammar());
  GoldFile fromDisk(temp.path());
  GoldFile inMemory = GoldFile::fromBytes(smallGrammar());
  EXPECT_EQ(textOf(fromDisk.symbolTable), textOf(inMemory.symbolTable));
  EXPECT_EQ(textOf(fromDisk.lalrTable), textOf(inMemory.lalrTable));
  EXPECT_EQ(fromDisk.name, inMemory.name);
}

TEST(GoldFile, FileThatCannotBeReadIsALoadErrorNamingIt) {
  const std::string missing = ::testing::TempDir() + "no_such_grammar.cgt";
  try {
    GoldFile file(missing);
    // FAIL records the failure and returns from the test instead of throwing, so the catch below
    // can't swallow it.
    FAIL();
  } catch (...) {
    EXPECT_EQ(zorvik::describeError(std::current_exception()),
              wrapped("IOError: Cannot open file '" + missing + "': No such file or directory"));
  }
  try {
    // A directory stands in for a path that opens but can't be read, which reaches the read
    // failure rather than the open failure above. The ends of both messages are the system's own
    // error texts.
    GoldFile file(::testing::TempDir());
    FAIL();
  } catch (...) {
    EXPECT_EQ(zorvik::describeError(std::current_exception()),
              wrapped("IOError: Cannot read file '" + ::testing::TempDir() + "': Is a directory"));
  }
}

// One case per line of the reader's failure table, and the cut-offs and corruptions that
// lead to them.
TEST(GoldFile, EachFailureIsALoadErrorWithItsCause) {
  // `what` only labels a failed comparison, and `cause` is the expected inner report, starting
  // with the kind of exception.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string cause;
  };
  // Const, so each case has to extend its own copy and no case sees records added by another. Its
  // counts are 5 symbols, 2 character sets, 2 rules, 3 DFA states and 3 LALR states, which is
  // where the limits in the index messages come from.
  const CgtWriter head = smallHead();
  // Byte positions in the messages count from the start of the file. The header is 23 units and a
  // zero unit, 48 bytes; a marker, a two-byte count and a two-byte type field bring a record's
  // first fixed field to byte 53. The cut Integer has its type code there, so its value starts at
  // 54 with one byte left. Where several records are absent, the parameters are reported first,
  // then the counts, then the initial states. Integers are signed: 0xFFFF is reported as -1 and
  // 0x8000 as -32768.
  const Case cases[] = {
      {"empty file",
       {},
       "IOError: Unexpected end of file at byte 0: no zero unit ends the string that starts at "
       "byte 0"},
      {"other version", CgtWriter().header(u"GOLD Parser Tables/v5.0").bytes(),
       "Error: Unexpected filetype field\nExpected: \"GOLD Parser Tables/v1.0\"\n"
       "Found:    \"GOLD Parser Tables/v5.0\""},
      {"header cut short", CgtWriter().header(u"GOLD Parser Tables/v1.").bytes(),
       "Error: Unexpected filetype field\nExpected: \"GOLD Parser Tables/v1.0\"\n"
       "Found:    \"GOLD Parser Tables/v1.\""},
      {"header only", CgtWriter().header().bytes(), "Error: Paramaters entry missing"},
      {"no counts",
       CgtWriter().header().record('P', {S(u""), S(u""), S(u""), S(u""), B(0), I(0)}).bytes(),
       "Error: TableCounts entry missing"},
      {"no parameters",
       CgtWriter().header().record('T', smallCounts()).record('I', {I(0), I(0)}).bytes(),
       "Error: Paramaters entry missing"},
      {"no initial states after all records",
       CgtWriter(head).record('S', {I(0), S(u"EOF"), I(3)}).record('C', {I(1), S(u"x")}).bytes(),
       "Error: InitialStates entry missing"},
      {"symbol before the counts",
       CgtWriter().header().record('S', {I(0), S(u"EOF"), I(3)}).bytes(),
       "Error: TableCounts entry not yet found when trying to read Symbols entry"},
      {"rule before the counts", CgtWriter().header().record('R', {I(0), I(0), E()}).bytes(),
       "Error: TableCounts entry not yet found when trying to read Rules entry"},
      {"second parameters",
       CgtWriter(head).record('P', {S(u""), S(u""), S(u""), S(u""), B(0), I(0)}).bytes(),
       "Error: Multiple Parameters entries"},
      {"second counts", CgtWriter(head).record('T', smallCounts()).bytes(),
       "Error: Multiple TableCounts entries"},
      {"second initial states",
       CgtWriter(head).record('I', {I(0), I(0)}).record('I', {I(0), I(0)}).bytes(),
       "Error: Multiple InitialStates entries"},
      {"symbol index = count", CgtWriter(head).record('S', {I(5), S(u"x"), I(1)}).bytes(),
       "Error: Invalid Symbols index. Found 5, expected < 5"},
      {"symbol index -1", CgtWriter(head).record('S', {I(-1), S(u"x"), I(1)}).bytes(),
       "Error: Invalid Symbols index. Found -1, expected < 5"},
      {"set index", CgtWriter(head).record('C', {I(2), S(u"x")}).bytes(),
       "Error: Invalid CharacterSetTable index. Found 2, expected < 2"},
      {"rule index", CgtWriter(head).record('R', {I(-32768), I(0), E()}).bytes(),
       "Error: Invalid Rules index. Found -32768, expected < 2"},
      {"DFA index", CgtWriter(head).record('D', {I(3), B(0), I(0), E()}).bytes(),
       "Error: Invalid DFAStates index. Found 3, expected < 3"},
      {"LALR index", CgtWriter(head).record('L', {I(0xFFFF), E()}).bytes(),
       "Error: Invalid LALRStates index. Found -1, expected < 3"},
      {"index into an empty table",
       CgtWriter()
           .header()
           .record('T', {I(0), I(0), I(0), I(0), I(0)})
           .record('C', {I(0), S(u"")})
           .bytes(),
       "Error: Invalid CharacterSetTable index. Found 0, expected < 0"},
      {"negative symbol count",
       CgtWriter().header().record('T', {I(-1), I(0), I(0), I(0), I(0)}).bytes(),
       "Error: Invalid TableCounts entry: the Symbols count must be 0 or more but is -1"},
      {"negative LALR count",
       CgtWriter().header().record('T', {I(1), I(1), I(1), I(1), I(0x8000)}).bytes(),
       "Error: Invalid TableCounts entry: the LALRStates count must be 0 or more but is -32768"},
      {"Boolean 2", CgtWriter(head).record('D', {I(0), B(2), I(0), E()}).bytes(),
       "Error: Expected a GoldDataTypes.Boolean (0 or 1) but got 2"},
      {"Boolean 255",
       CgtWriter().header().record('P', {S(u""), S(u""), S(u""), S(u""), B(255), I(0)}).bytes(),
       "Error: Expected a GoldDataTypes.Boolean (0 or 1) but got -1"},
      {"no record marker", CgtWriter().header().byte('X').bytes(),
       "Error: Expected record type 'M' (Multitype) but found #88 'X'"},
      {"zero byte as marker", CgtWriter().header().byte(0).bytes(),
       "Error: Expected record type 'M' (Multitype) but found #0 '?'"},
      {"unknown record type", CgtWriter().header().record('Q', {}).bytes(),
       "Error: GoldEntryType for code #81 'Q' doesn't exist"},
      {"unknown field type", CgtWriter().header().record('S', {{'Z', 0, {}}}).bytes(),
       "Error: GoldDataType for code #90 'Z' doesn't exist"},
      {"record type not a Byte", CgtWriter().header().byte('M').int16(1).field(I('P')).bytes(),
       "Error: Expected a field of type #98 'b' (Byte) but found #73 'I'"},
      {"fixed field of another type", CgtWriter(head).record('S', {I(0), S(u"x"), S(u"1")}).bytes(),
       "Error: Expected a field of type #73 'I' (Integer) but found #83 'S'"},
      {"reserved field not Empty", CgtWriter(head).record('R', {I(0), I(0), I(0)}).bytes(),
       "Error: Expected a field of type #69 'E' (Empty) but found #73 'I'"},
      {"right-hand side not Integer",
       CgtWriter(head).record('R', {I(0), I(0), E(), S(u"x")}).bytes(),
       "Error: Type is String, not Integer"},
      {"edge field not Integer",
       CgtWriter(head).record('D', {I(0), B(0), I(0), E(), I(0), E(), E()}).bytes(),
       "Error: Type is Empty, not Integer"},
      {"action field not Integer",
       CgtWriter(head).record('L', {I(0), E(), I(0), I(1), B(1), E()}).bytes(),
       "Error: Type is Boolean, not Integer"},
      {"cut inside an Integer",
       CgtWriter().header().byte('M').int16(3).field(b('I')).byte('I').byte(1).bytes(),
       "IOError: Unexpected end of file at byte 54: 1 of 2 bytes left"},
      {"cut before the fixed fields", CgtWriter().header().byte('M').int16(1).field(b('T')).bytes(),
       "IOError: Unexpected end of file at byte 53: 0 of 1 bytes left"},
      {"cut inside a further field",
       CgtWriter(head).recordWithCount(6, 'R', {I(0), I(0), E(), I(1)}).bytes(),
       "IOError: Unexpected end of file at byte 113: 0 of 1 bytes left"},
  };
  // EXPECT rather than ASSERT, so one wrong message doesn't hide the results of the later cases.
  for (const Case& c : cases) EXPECT_EQ(loadReport(c.bytes), wrapped(c.cause)) << c.what;
}

// Rows are kept as their records come and placed at their indices once all are read.
TEST(GoldFile, RecordsInAnyOrderGiveTheSameTables) {
  std::vector<CgtRecord> records = smallGrammarRecords();
  // The first two records and the last stay where they are. Rows are refused before the counts
  // record, so reversing the whole list would test that failure instead of the order of rows.
  std::reverse(records.begin() + 2, records.end() - 1);
  GoldFile reversed = GoldFile::fromBytes(writeRecords(records));
  GoldFile inOrder = GoldFile::fromBytes(smallGrammar());
  EXPECT_EQ(textOf(reversed.symbolTable), textOf(inOrder.symbolTable));
  EXPECT_EQ(textOf(reversed.characterSetTable), textOf(inOrder.characterSetTable));
  EXPECT_EQ(textOf(reversed.ruleTable), textOf(inOrder.ruleTable));
  EXPECT_EQ(textOf(reversed.dfaTable), textOf(inOrder.dfaTable));
  EXPECT_EQ(textOf(reversed.lalrTable), textOf(inOrder.lalrTable));
  // Ids must follow the index written in each record, not the order in which the records arrived.
  for (size_t i = 0; i < reversed.symbolTable.size(); ++i)
    EXPECT_EQ(reversed.symbolTable[i].id, int32_t(i));
}

// A small file announcing the largest counts (and a record announcing the most fields) makes
// the reader allocate in proportion to what it holds, not to what it announces: one byte
// per announced entry to find second records, and the rows that came.
TEST(GoldFile, LargeCountsWithFewRowsAllocateLittle) {
  CgtWriter w;
  w.header();
  w.record('P', {S(u"G"), S(u"1"), S(u"A"), S(u"B"), B(0), I(0)});
  // 32767 is the largest count a signed 16-bit field can hold. The rows below use index 32766, the
  // last one allowed, so a table grown to fit the index would be as costly as one sized from the
  // count.
  w.record('T', {I(32767), I(32767), I(32767), I(32767), I(32767)});
  w.record('C', {I(32766), S(u"ab")});
  w.record('S', {I(32766), S(u"EOF"), I(3)});
  w.record('D', {I(32766), B(0), I(0), E(), I(0), I(1), E()});
  w.record('L', {I(32766), E(), I(3), I(1), I(1), E()});
  // The count promises 32766 fields after the record type but only four follow, so reading ends in
  // a failure. Reserving room for all the promised fields would exceed the limit checked below.
  w.recordWithCount(32767, 'R', {I(32766), I(4), E(), I(3)});
  const std::vector<uint8_t> bytes = w.bytes();
  // The input is built before counting starts, and counting stops before the checks, so neither
  // CgtWriter's nor the test framework's allocations are included. The report's own text is.
  newBytes = 0;
  countingNew = true;
  std::string report = loadReport(bytes);
  countingNew = false;
  EXPECT_NE(report, "loaded");
  // One byte for each of 5 x 32767 announced entries is 163835 bytes, which fits under the limit
  // of 262144 and leaves room for the few rows and the report. Full-sized rows for every entry
  // would not fit.
  EXPECT_LT(newBytes, size_t{256} << 10) << report;
}

TEST(GoldFile, RecordShapesFollowTheirFieldCounts) {
  std::vector<CgtRecord> records = smallGrammarRecords();
  // Finds the record by its type and by the index in its first field. The new fields must start
  // with the same index, or the record would move to another table place and the later search by
  // index would miss it.
  auto replace = [&](char type, int32_t index, std::vector<CgtField> fields) {
    for (CgtRecord& r : records)
      if (r.type == type && r.fields[0].number == index) r.fields = fields;
  };
  // A DFA record has 4 fixed fields and then 3 per edge, so 8 fields make one edge with 1 over and
  // 6 make none. An LALR record has 2 fixed fields and then 4 per action, so 9 make one action
  // with 3 over. Incomplete groups at the end are dropped without an error.
  replace('D', 1, {I(1), B(1), I(3), E(), I(0), I(1), E(), I(9)});        // one edge, a field left
  replace('D', 2, {I(2), B(1), I(2), E(), I(0), I(1)});                   // no whole edge
  replace('L', 1, {I(1), E(), I(0), I(2), I(0), E(), I(5), I(6), I(7)});  // one action, 3 left
  replace('S', 2, {I(2), S(u"Blank"), I(2), E(), b(7), B(1), S(u"ignored")});  // extra fields
  CgtWriter w;
  w.header();
  for (const CgtRecord& r : records) {
    if (r.type == 'S' && r.fields[0].number == 3) {
      // A count of 1 covers just the record-type field, yet the symbol's three fixed fields must
      // still be read, or the next record would start in the middle of this one.
      w.recordWithCount(1, 'S', r.fields);  // a count below the fixed fields
    } else if (r.type == 'C' && r.fields[0].number == 1) {
      // A negative count is handled the same way: the fixed fields are read and no further ones
      // are looked for.
      w.recordWithCount(-5, 'C', r.fields);
    } else {
      w.record(r.type, r.fields);
    }
  }
  GoldFile file = GoldFile::fromBytes(w.bytes());
  EXPECT_EQ(toText(file.dfaTable[1]), "\nGoldDFAState(true, 3, [Edge(0,1)])");
  EXPECT_EQ(toText(file.dfaTable[2]), "\nGoldDFAState(true, 2, [])");
  EXPECT_EQ(toText(file.ruleTable[1]), "\nGoldRule(4, [])");  // empty production
  EXPECT_EQ(toText(file.lalrTable[1]), "\nGoldLALRState([action(0, 2, 0)])");
  EXPECT_EQ(textOf(file.symbolTable),
            "GoldSymbol(\"EOF\", 3)\nGoldSymbol(\"Error\", 7)\nGoldSymbol(\"Blank\", 2)\n"
            "GoldSymbol(\"Ident\", 1)\nGoldSymbol(\"Expr\", 0)\n");
  // The set written with a count of -5 still has its characters, so its fixed fields were read in
  // full.
  EXPECT_EQ(file.characterSetTable[1].chars, u" ");
}

TEST(GoldFile, EveryCutOfAValidFileIsALoadErrorWithACause) {
  const std::vector<uint8_t> full = smallGrammar();
  // Without this check, a fixture that never loads would let every cut below pass for the wrong
  // reason.
  ASSERT_EQ(loadReport(full), "loaded");
  const std::string outer = "Error: Problem loading GOLD .cgt file\n\n";
  // Starts at the empty file and stops one byte short of the full one. Cuts that fall exactly
  // between two records are included; there no field is broken, and the failure has to come from a
  // record that is absent.
  for (size_t length = 0; length < full.size(); ++length) {
    std::string report = loadReport(std::vector<uint8_t>(full.begin(), full.begin() + length));
    ASSERT_EQ(report.compare(0, outer.size(), outer), 0) << length << ": " << report;
    // A report longer than the outer message shows that a cause was printed after it.
    ASSERT_GT(report.size(), outer.size()) << length;
  }
}

TEST(GoldFile, EveryCorruptedByteLoadsOrIsALoadErrorWithACause) {
  const std::vector<uint8_t> full = smallGrammar();
  const std::string outer = "Error: Problem loading GOLD .cgt file\n\n";
  for (size_t at = 0; at < full.size(); ++at) {
    // The third value is the byte's successor, with 0xFF wrapping to 0. It turns a code, count or
    // index into its neighbour, while the fixed values give extremes and set the sign bit.
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(full[at] + 1), uint8_t{0x80}}) {
      std::vector<uint8_t> bytes = full;
      bytes[at] = value;
      std::string report = loadReport(bytes);
      // Some changes are harmless: "Small" becoming "Tmall" is just another grammar name. What may
      // not happen is a crash or an exception without the load error around it.
      if (report == "loaded") continue;
      ASSERT_EQ(report.compare(0, outer.size(), outer), 0) << at << ": " << report;
      ASSERT_GT(report.size(), outer.size()) << at;
    }
  }
}

TEST(GoldDataTypes, DescriptorsByCodeInFamilyOrder) {
  std::string codes;
  for (const GoldDataType* type : GoldDataTypes::kAll) codes += type->code();
  EXPECT_EQ(codes, "EbBIS");
  // Compares addresses, not contents: byCode must return the shared descriptor itself, since
  // GoldData keeps a pointer to it as its type.
  EXPECT_EQ(&GoldDataTypes::byCode('I'), &GoldDataTypes::Integer);
  EXPECT_EQ(GoldDataTypes::byCode('b').name(), "Byte");
  // Codes differ by case, as 'b' for Byte and 'B' for Boolean show, so a lower-case 'i' must not
  // be taken for Integer.
  EXPECT_THROW(GoldDataTypes::byCode('i'), zorvik::Error);
}

TEST(GoldEntryTypes, DescriptorsByCodeWithTheirFixedFields) {
  std::string codes;
  for (const GoldEntryType* type : GoldEntryTypes::kAll) codes += type->code();
  EXPECT_EQ(codes, "PTCSRIDL");
  const GoldEntryType& dfa = GoldEntryTypes::byCode('D');
  EXPECT_EQ(&dfa, &GoldEntryTypes::DFAStates);
  std::string fixed;
  for (size_t i = 0; i < dfa.fixedFieldCount(); ++i)
    fixed += std::string(dfa.fixedFieldType(i).name()) + " ";
  EXPECT_EQ(fixed, "Integer Boolean Integer Empty ");
  // Fixed fields are numbered from 0 without the record-type field: four strings fill 0 to 3,
  // which puts the Boolean at 4.
  EXPECT_EQ(&GoldEntryTypes::Parameters.fixedFieldType(4), &GoldDataTypes::Boolean);
  try {
    // 'M' opens every record but is not itself a record type, so looking it up must fail.
    GoldEntryTypes::byCode('M');
    FAIL();
  } catch (const zorvik::Error& e) {
    EXPECT_STREQ(e.what(), "GoldEntryType for code #77 'M' doesn't exist");
  }
}

TEST(GoldData, AccessorsRefuseOtherTypes) {
  const std::vector<uint8_t> bytes = CgtWriter().field(S(u"x")).field(E()).field(b(200)).bytes();
  ByteReader in(bytes.data(), bytes.size());
  // Each read takes up where the last one stopped, so these three must keep the order in which the
  // fields were written.
  GoldData text = GoldData::read(in);
  GoldData empty = GoldData::read(in);
  GoldData byte = GoldData::read(in, GoldDataTypes::Byte);
  EXPECT_EQ(text.asString(), u"x");
  EXPECT_EQ(&empty.type(), &GoldDataTypes::Empty);
  // 200 is above the range of a signed byte and would come back as -56 if the value were treated
  // as signed.
  EXPECT_EQ(byte.asByte(), 200);
  struct Case {
    // A reference, so the fields read above must outlive the cases.
    const GoldData& data;
    // Picks the accessor in the loop below: 0 asByte, 1 asBoolean, 2 asInteger, 3 asString.
    int accessor;
    const char* message;
  };
  const Case cases[] = {
      {text, 0, "Type is String, not Byte"},
      {text, 1, "Type is String, not Boolean"},
      {byte, 2, "Type is Byte, not Integer"},
      {empty, 3, "Type is Empty, not String"},
  };
  for (const Case& c : cases) {
    try {
      if (c.accessor == 0) c.data.asByte();
      if (c.accessor == 1) c.data.asBoolean();
      if (c.accessor == 2) c.data.asInteger();
      if (c.accessor == 3) c.data.asString();
      // Reached only if the accessor didn't throw. ADD_FAILURE notes it and goes on, so the
      // remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const zorvik::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace pellory
