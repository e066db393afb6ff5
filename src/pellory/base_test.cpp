/*
 * Pins down the exact text of the grammar records and the names of the symbol kinds. The records
 * are built in place, some with kinds, action types or indices that no valid table has, since such
 * values must print rather than fail. Only the name lookup is expected to throw.
 */
#include "pellory/base.h"

#include <gtest/gtest.h>

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

TEST(GoldSymbolType, NamesAndNumbersOfEveryKind) {
  const char* names[] = {"NonTerminal",  "Terminal",   "Whitespace",  "EOF",
                         "CommentStart", "CommentEnd", "CommentLine", "Error"};
  for (int32_t i = 0; i < 8; ++i)
    EXPECT_EQ(symbolTypeName(static_cast<GoldSymbolType>(i)), names[i]);
  EXPECT_EQ(static_cast<int32_t>(GoldSymbolType::Eof), 3);
  EXPECT_EQ(static_cast<int32_t>(GoldSymbolType::Error), 7);
}

TEST(GoldSymbolType, NameOutsideTheKindsIsAnInternalError) {
  // One past the last name, a negative number and the largest int32 cover both ends of the range
  // check.
  for (int32_t bad : {8, -1, 0x7FFFFFFF}) {
    try {
      symbolTypeName(static_cast<GoldSymbolType>(bad));
      // Reached only when the lookup returns instead of throwing.
      ADD_FAILURE() << bad;
    } catch (const zorvik::Error& e) {
      EXPECT_EQ(e.what(), zorvik::format(
                              "Internal Error: GoldSymbolType #{} has no name (0 to 7 have)", bad));
    }
  }
}

TEST(GoldRecords, EmptyRecordsHoldZerosAndShiftActions) {
  EXPECT_EQ(toText(GoldSymbol{}), "GoldSymbol(\"\", 0)\n");
  EXPECT_EQ(toText(GoldCharSet{}), "GoldCharSet(\"\")\n");
  EXPECT_EQ(toText(GoldRule{}), "\nGoldRule(0, [])");
  EXPECT_EQ(toText(GoldDFAState{}), "\nGoldDFAState(false, 0, [])");
  EXPECT_EQ(toText(GoldLALRState{}), "\nGoldLALRState([])");
  // The type prints as 1, not 0, because a default action is a Shift and the enumeration has no
  // zero member.
  EXPECT_EQ(toText(GoldLALRAction{}), "action(0, 1, 0)");
}

TEST(GoldRecords, TextForms) {
  EXPECT_EQ(toText(GoldSymbol{u"Ident", GoldSymbolType::Terminal, 3}),
            "GoldSymbol(\"Ident\", 1)\n");
  // U+00C4 becomes the two UTF-8 bytes C3 84, and kind 9, which has no name, is still written as
  // its number.
  EXPECT_EQ(toText(GoldSymbol{u"\u00C4x", static_cast<GoldSymbolType>(9), 0}),
            "GoldSymbol(\"\xC3\x84x\", 9)\n");
  EXPECT_EQ(toText(GoldCharSet{u"ab\u00E9"}), "GoldCharSet(\"ab\xC3\xA9\")\n");
  EXPECT_EQ(toText(GoldRule{4, {3, 1, 5}}), "\nGoldRule(4, [3, 1, 5])");
  EXPECT_EQ(toText(GoldDFAState{true, 3, {{1, 2}}}), "\nGoldDFAState(true, 3, [Edge(1,2)])");
  EXPECT_EQ(toText(GoldDFAState{false, 0, {{1, 2}, {-1, 40}}}),
            "\nGoldDFAState(false, 0, [Edge(1,2), Edge(-1,40)])");
  GoldLALRState state{
      {{3, GoldLALRAction::Type::Reduce, 7}, {0, static_cast<GoldLALRAction::Type>(9), -2}}};
  EXPECT_EQ(toText(state), "\nGoldLALRState([action(3, 2, 7), action(0, 9, -2)])");
}

TEST(GoldRecords, ListsOfRecordsFormatThroughTheFormatter) {
  std::vector<GoldRule> rules = {{1, {}}, {2, {0}}};
  // The line feed after the comma belongs to the second rule's own text; the formatter's separator
  // is just a comma and a blank.
  EXPECT_EQ(zorvik::format("{}", rules), "[\nGoldRule(1, []), \nGoldRule(2, [0])]");
}

}  // namespace pellory
