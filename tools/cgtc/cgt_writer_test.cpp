/*
 * Checks the table writer from three sides: exact bytes, record layout and behaviour in the parser
 * engine. The first test compares a tiny hand-made CgtTables with bytes spelt out by hand, and the
 * second covers the UTF-8 conversion alone. The last two compile kCommentGrammar and feed the
 * result to the engine's own readers, so they also depend on compileGrammar. recordsOf reduces a
 * table file to record and field letters, which the layout test then matches with regular
 * expressions.
 */
#include "cgtc/cgt_writer.h"

#include <gtest/gtest.h>

#include <regex>

#include "cgtc/compiler.h"
#include "cgtc/test_engine.h"
#include "pellory/bytereader.h"
#include "pellory/file.h"

namespace cgtc {
namespace {

using namespace std::string_literals;

// ASCII text as the UTF-16LE string of a table file, zero unit included.
std::string u16(const std::string& ascii) {
  // Each character is followed by a zero byte, its high half, so this holds for ASCII only. The s
  // suffix keeps the two closing zero bytes, which a plain literal would lose at the first one.
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out + "\0\0"s;
}

// The smallest tables that still put at least one record in every table. The expected literals are
// split after hex escapes because an escape takes in every hex digit that follows: "\x00bP" would
// read the b as part of the number. The s suffixes keep the embedded zero bytes.
TEST(WriteCgt, WritesEveryRecordByteForByte) {
  CgtTables t;
  t.name = "\xC3\xA9";  // é in UTF-8 becomes the one unit 0x00E9
  t.version = "1";
  t.caseSensitive = true;
  t.startSymbol = 2;
  t.symbols = {{"EOF", pellory::GoldSymbolType::Eof},
               {"Error", pellory::GoldSymbolType::Error},
               {"S", pellory::GoldSymbolType::NonTerminal}};
  // A member above 127 shows that bytes are stored as single units: 0xFF becomes FF 00 and is not
  // taken for UTF-8.
  t.charSets = {byteRange('a', 'a') | byteRange(0xFF, 0xFF)};
  // A rule with an empty body has no symbol fields after the reserved one, so its record counts 4.
  t.rules = {{2, {}}};
  // One state that does not accept, with one edge: five fixed fields and three for the edge make
  // the count 8, and the accept symbol -1 appears as FF FF.
  t.dfaStates = {{false, -1, {{0, 0}}}};
  t.lalrStates = {{{{0, ActionKind::Accept, 0}}}};
  // clang-format off
  std::string expected = u16("GOLD Parser Tables/v1.0") +
                         "M\x07\x00" "bP" "S\xE9\x00\x00\x00" "S"s + u16("1") + "S\0\0" "S\0\0" "B\x01" "I\x02\x00"s +
                         "M\x06\x00" "bT" "I\x03\x00" "I\x01\x00" "I\x01\x00" "I\x01\x00" "I\x01\x00"s +
                         "M\x03\x00" "bI" "I\0\0" "I\0\0"s +
                         "M\x03\x00" "bC" "I\0\0" "S" "a\0" "\xFF\0" "\0\0"s +
                         "M\x04\x00" "bS" "I\0\0" "S"s + u16("EOF") + "I\x03\x00"s +
                         "M\x04\x00" "bS" "I\x01\x00" "S"s + u16("Error") + "I\x07\x00"s +
                         "M\x04\x00" "bS" "I\x02\x00" "S"s + u16("S") + "I\0\0"s +
                         "M\x04\x00" "bR" "I\0\0" "I\x02\x00" "E"s +
                         "M\x08\x00" "bD" "I\0\0" "B\0" "I\xFF\xFF" "E" "I\0\0" "I\0\0" "E"s +
                         "M\x07\x00" "bL" "I\0\0" "E" "I\0\0" "I\x04\x00" "I\0\0" "E"s;
  // clang-format on
  EXPECT_EQ(writeCgt(t), expected);
}

TEST(WriteCgt, ConvertsNamesFromUtf8) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},      // a surrogate pair
      {"\xE9", u"\u00E9"},                      // not UTF-8: the byte as Latin-1
      {"\xC3", u"\u00C3"},                      // cut short
      {"\xC0\xAF", u"\u00C0\u00AF"},            // overlong
      {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},  // an encoded surrogate
  };
  // A failing case prints its input bytes, which may not be valid UTF-8 themselves.
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(utf8ToUtf16(utf8), utf16) << utf8;
}

// The bar at the end of the last line adds an empty alternative, so <Doc> matches any number of
// words, none included. Whitespace is not declared and comes from the default.
const char kCommentGrammar[] =
    "\"Name\" = 'Comments'\n"
    "\"Start Symbol\" = <Doc>\n"
    "Comment Start = '/*'\n"
    "Comment End = '*/'\n"
    "Comment Line = '//'\n"
    "Word = {Letter}+\n"
    "<Doc> ::= <Doc> Word |\n";

// One record cut down to what the layout test compares. index stays -1 when the first field is not
// an Integer, as in the parameters record, which starts with a string.
struct RecordShape {
  char type;           // the record-type letter
  std::string fields;  // the field-type letters of the fields after it
  int index;           // the first field's value when it is an Integer
};

// The records of a table file as the engine's record reader reads them.
std::vector<RecordShape> recordsOf(const std::string& bytes) {
  pellory::ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // This read also moves the reader past the header, so the loop below starts at the first record.
  EXPECT_EQ(in.readZeroTerminatedUtf16(), pellory::kCgtHeader);
  std::vector<RecordShape> records;
  while (!in.atEnd()) {
    pellory::GoldEntry entry = pellory::GoldEntry::read(in);
    RecordShape shape{entry.type().code(), "", -1};
    for (size_t i = 0; i < entry.fieldCount(); ++i) shape.fields += entry.field(i).type().code();
    if (shape.fields[0] == 'I') shape.index = entry.field(0).asInteger();
    records.push_back(shape);
  }
  return records;
}

TEST(WriteCgt, LaysOutRecordsAndFieldsAsTheFormatRequires) {
  CompileResult result = compileGrammar(kCommentGrammar, "c.grm");
  ASSERT_TRUE(result.ok()) << result.diagnostics.describeAll();
  std::string order;
  std::map<char, int> count;
  for (const RecordShape& r : recordsOf(result.table)) {
    order += r.type;
    if (std::string("CSRDL").find(r.type) != std::string::npos) {
      // count still holds the number of earlier records of this type, which is the index expected
      // here; it is raised afterwards.
      EXPECT_EQ(r.index, count[r.type]) << "records of one table come in index order";
    }
    ++count[r.type];
  }
  EXPECT_TRUE(std::regex_match(order, std::regex("PTIC+S+R+D+L+"))) << order;
  // Every record holds its fixed fields and whole groups, with reserved fields Empty.
  for (const auto& [type, fields, index] : recordsOf(result.table)) {
    const pellory::GoldEntryType& entryType =
        pellory::GoldEntryTypes::byCode(static_cast<uint8_t>(type));
    std::string layout;
    for (size_t i = 0; i < entryType.fixedFieldCount(); ++i)
      layout += entryType.fixedFieldType(i).code();
    std::string group;
    for (size_t i = 0; i < entryType.groupFieldCount(); ++i)
      group += entryType.groupFieldType(i).code();
    // The type letters serve directly as the pattern. A DFA record written as index, flag, symbol,
    // reserved field and edges gives IBIE(IIE)*, so a half-written edge does not match.
    EXPECT_TRUE(
        std::regex_match(fields, std::regex(layout + (group.empty() ? "" : "(" + group + ")*"))))
        << type << " " << fields;
  }
  // The engine's reader checks the rest: counts, indices, each entry exactly once.
  pellory::GoldFile file =
      pellory::GoldFile::fromBytes(std::vector<uint8_t>(result.table.begin(), result.table.end()));
  for (const pellory::GoldDFAState& state : file.dfaTable) {
    if (!state.accept) {
      EXPECT_EQ(state.acceptSymbolIndex, -1) << "a state that accepts nothing";
    }
  }
}

TEST(WriteCgt, WritesCommentSymbolsThatTheParserPassesOver) {
  CompileResult result = compileGrammar(kCommentGrammar, "c.grm");
  ASSERT_TRUE(result.ok()) << result.diagnostics.describeAll();
  testing::Language lang = testing::loadTable(result.table);
  const pellory::GoldLanguage& t = *lang;
  std::string symbols;
  for (const pellory::GoldSymbol& s : t.symbolTable)
    symbols += pellory::utf16ToUtf8(s.name) + "=" + std::to_string(static_cast<int>(s.type)) + " ";
  // The position in this list is the symbol index and the number is the kind, so the order of the
  // symbols is pinned as well as their types.
  EXPECT_EQ(
      symbols,
      "EOF=3 Error=7 Whitespace=2 Comment Start=4 Comment End=5 Comment Line=6 Word=1 Doc=0 ");
  EXPECT_EQ(t.name, u"Comments");
  EXPECT_EQ(t.startSymbolIndex, testing::symbolIndex(t, "Doc"));
  ASSERT_EQ(t.ruleTable.size(), 2u);
  // Rule 1 is the empty alternative, after <Doc> Word as rule 0.
  EXPECT_TRUE(t.ruleTable[1].subSymbolIndices.empty());
  // The words b, c and e sit inside comments and leave no node, while f, on the next line, shows
  // that a line comment ends with its line. The innermost (Doc) is the empty alternative.
  EXPECT_EQ(testing::parseText(t, "a /* b c */ d // e\nf").tree, "(Doc (Doc (Doc (Doc) a) d) f)");
  EXPECT_EQ(testing::parseText(t, "").tree, "(Doc)");
  EXPECT_EQ(testing::parseText(t, "a /* never closed").error, "Unexpected EOF");
}

}  // namespace
}  // namespace cgtc
