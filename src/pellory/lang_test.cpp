/*
 * Checks the loaded-grammar object built in two ways: from a table file on disk, and from tables
 * put together by hand. Hand-built tables skip the reader, so they can repeat or lack the symbols
 * that construction looks up. Failures are told apart by their shape: the reader's come wrapped
 * with a cause, those of the symbol lookup come bare.
 */
#include "pellory/lang.h"

#include <gtest/gtest.h>

#include "pellory/cgtfixture.h"
#include "zorvik/error.h"
#include "zorvik/toplevel.h"

namespace pellory {

namespace {

// Hand-built tables holding symbols of the given kinds, named after their positions.
GoldFile tablesWithKinds(std::initializer_list<GoldSymbolType> kinds) {
  GoldFile file;
  for (GoldSymbolType kind : kinds) {
    // The id is taken before the row is added, so it equals the index the row will get.
    auto id = static_cast<int32_t>(file.symbolTable.size());
    // The name is a single digit after "s", which holds for up to ten kinds.
    file.symbolTable.push_back({u"s" + std::u16string(1, char16_t(u'0' + id)), kind, id});
  }
  return file;
}

using T = GoldSymbolType;

}  // namespace

TEST(GoldLanguage, LoadsAFileAndFindsItsSymbols) {
  TempFile temp(smallGrammar());
  GoldLanguage lang(temp.path());
  EXPECT_EQ(lang.filename, temp.path());
  EXPECT_EQ(lang.name, u"Small");
  EXPECT_EQ(lang.about, u"A small grammar");
  EXPECT_TRUE(lang.caseSensitive);
  EXPECT_EQ(lang.symbolTable.size(), 5u);
  EXPECT_EQ(lang.characterSetTable.size(), 2u);
  EXPECT_EQ(lang.ruleTable.size(), 2u);
  EXPECT_EQ(lang.dfaTable.size(), 3u);
  EXPECT_EQ(lang.lalrTable.size(), 3u);
  EXPECT_EQ(lang.startSymbolIndex, 4);
  EXPECT_EQ(lang.eofSymbolIndex, 0);
  EXPECT_EQ(lang.errorSymbolIndex, 1);
  EXPECT_EQ(lang.eofSymbol().name, u"EOF");
  EXPECT_EQ(lang.errorSymbol().id, lang.errorSymbolIndex);
  // Lookup by kind also works for kinds that have no index member of their own.
  EXPECT_EQ(lang.getSymbolIndexByType(T::Whitespace), 2);
  EXPECT_EQ(lang.getSymbolIndexByType(T::NonTerminal), 4);
}

TEST(GoldLanguage, TheFirstSymbolOfEachKindIsTaken) {
  // "x" is only recorded and never opened. Eof stands at 2 and 3 and Error at 0 and 4, so the
  // lower index of each pair must win.
  GoldLanguage twoEofs("x", tablesWithKinds({T::Error, T::Terminal, T::Eof, T::Eof, T::Error}));
  EXPECT_EQ(twoEofs.eofSymbolIndex, 2);
  EXPECT_EQ(twoEofs.errorSymbolIndex, 0);
  EXPECT_EQ(twoEofs.eofSymbol().id, 2);
  EXPECT_EQ(twoEofs.errorSymbol().name, u"s0");
  EXPECT_EQ(twoEofs.getSymbolIndexByType(T::Terminal), 1);
}

TEST(GoldLanguage, MissingEofOrErrorSymbolIsAnUnwrappedError) {
  struct Case {
    std::initializer_list<GoldSymbolType> kinds;
    const char* report;
  };
  // Eof (3) is looked up before Error (7), so the empty table, which lacks both, reports type 3.
  const Case cases[] = {
      {{}, "Error: No symbol found by getSymbolIndexByType for type 3\n"},
      {{T::Error, T::Terminal}, "Error: No symbol found by getSymbolIndexByType for type 3\n"},
      {{T::Terminal, T::Eof}, "Error: No symbol found by getSymbolIndexByType for type 7\n"},
  };
  for (const Case& c : cases) {
    try {
      GoldLanguage lang("x", tablesWithKinds(c.kinds));
      ADD_FAILURE() << c.report;
    } catch (...) {
      EXPECT_EQ(zorvik::describeError(std::current_exception()), c.report);
    }
  }
}

TEST(GoldLanguage, ReadingFailureIsTheReadersLoadError) {
  try {
    // The file is read before any member is set, so the reader's error comes through unchanged.
    GoldLanguage lang(::testing::TempDir() + "absent.cgt");
    FAIL();
  } catch (const zorvik::Error& e) {
    EXPECT_STREQ(e.what(), "Problem loading GOLD .cgt file");
    EXPECT_TRUE(e.cause());
  }
}

}  // namespace pellory
