#include "cgtc/cgt_writer.h"

#include <gtest/gtest.h>

#include <regex>

#include "cgtc/compiler.h"
#include "cgtc/test_tables.h"

namespace cgtc {
namespace {

using namespace std::string_literals;

// ASCII text as the UTF-16LE string of a table file, zero unit included.
std::string u16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out + "\0\0"s;
}

TEST(WriteCgt, WritesEveryRecordByteForByte) {
  CgtTables t;
  t.name = "\xC3\xA9";  // é in UTF-8 becomes the one unit 0x00E9
  t.version = "1";
  t.caseSensitive = true;
  t.startSymbol = 2;
  t.symbols = {{"EOF", 3}, {"Error", 7}, {"S", 0}};
  t.charSets = {byteRange('a', 'a') | byteRange(0xFF, 0xFF)};
  t.rules = {{2, {}}};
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
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(utf8ToUtf16(utf8), utf16) << utf8;
}

const char kCommentGrammar[] =
    "\"Name\" = 'Comments'\n"
    "\"Start Symbol\" = <Doc>\n"
    "Comment Start = '/*'\n"
    "Comment End = '*/'\n"
    "Comment Line = '//'\n"
    "Word = {Letter}+\n"
    "<Doc> ::= <Doc> Word |\n";

TEST(WriteCgt, LaysOutRecordsAndFieldsAsTheFormatRequires) {
  CompileResult result = compileGrammar(kCommentGrammar, "c.grm");
  ASSERT_TRUE(result.ok()) << result.diagnostics.describeAll();
  testing::DecodedFile file = testing::decodeCgt(result.table);
  EXPECT_EQ(testing::toUtf8(file.header), "GOLD Parser Tables/v1.0");

  std::string order;
  for (const testing::Record& r : file.records) order += r.type;
  EXPECT_TRUE(std::regex_match(order, std::regex("PTIC+S+R+D+L+"))) << order;

  const std::pair<char, const char*> layouts[] = {
      {'P', "SSSSBI"}, {'T', "IIIII"}, {'I', "II"},         {'C', "IS"},
      {'S', "ISI"},    {'R', "IIEI*"}, {'D', "IBIE(IIE)*"}, {'L', "IE(IIIE)*"},
  };
  std::map<char, int> count;
  for (const testing::Record& r : file.records) {
    for (auto [type, layout] : layouts) {
      if (r.type == type) {
        EXPECT_TRUE(std::regex_match(testing::fieldTypes(r), std::regex(layout))) << type;
      }
    }
    if (std::string("CSRDL").find(r.type) != std::string::npos) {
      EXPECT_EQ(r.fields[0].value, count[r.type]) << "records of one table come in index order";
    }
    ++count[r.type];
  }
  const testing::Record& counts = file.records[1];
  EXPECT_EQ(counts.fields[0].value, count['S']);
  EXPECT_EQ(counts.fields[1].value, count['C']);
  EXPECT_EQ(counts.fields[2].value, count['R']);
  EXPECT_EQ(counts.fields[3].value, count['D']);
  EXPECT_EQ(counts.fields[4].value, count['L']);
  EXPECT_EQ(count['P'] + count['T'] + count['I'], 3);
  for (const testing::Record& r : file.records) {
    if (r.type == 'D' && r.fields[1].value == 0) {
      EXPECT_EQ(r.fields[2].value, -1) << "a state that accepts nothing";
    }
  }
}

TEST(WriteCgt, WritesCommentSymbolsThatTheParserPassesOver) {
  CompileResult result = compileGrammar(kCommentGrammar, "c.grm");
  ASSERT_TRUE(result.ok()) << result.diagnostics.describeAll();
  testing::TableModel t = testing::readTables(result.table);
  std::string symbols;
  for (const testing::TableSymbol& s : t.symbols) symbols += s.name + "=" + std::to_string(s.kind) + " ";
  EXPECT_EQ(symbols, "EOF=3 Error=7 Whitespace=2 Comment Start=4 Comment End=5 Comment Line=6 Word=1 Doc=0 ");
  EXPECT_EQ(t.name, "Comments");
  EXPECT_EQ(t.startSymbol, t.symbolIndex("Doc"));
  ASSERT_EQ(t.rules.size(), 2u);
  EXPECT_TRUE(t.rules[1].body.empty());
  EXPECT_EQ(testing::parseText(t, "a /* b c */ d // e\nf").tree, "(Doc (Doc (Doc (Doc) a) d) f)");
  EXPECT_EQ(testing::parseText(t, "").tree, "(Doc)");
  EXPECT_EQ(testing::parseText(t, "a /* never closed").error, "Unexpected EOF");
}

}  // namespace
}  // namespace cgtc
