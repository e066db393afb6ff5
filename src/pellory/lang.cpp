#include "pellory/lang.h"

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

GoldLanguage::GoldLanguage(const std::string& filename)
    : GoldLanguage(filename, GoldFile(filename)) {}

// The members are initialised in declaration order, so symbolTable is complete before the
// two symbol indices are looked up, EOF first.
GoldLanguage::GoldLanguage(const std::string& filename, GoldFile&& tables)
    : name(std::move(tables.name)),
      ver(std::move(tables.ver)),
      author(std::move(tables.author)),
      about(std::move(tables.about)),
      caseSensitive(tables.caseSensitive),
      filename(filename),
      symbolTable(std::move(tables.symbolTable)),
      characterSetTable(std::move(tables.characterSetTable)),
      ruleTable(std::move(tables.ruleTable)),
      dfaTable(std::move(tables.dfaTable)),
      lalrTable(std::move(tables.lalrTable)),
      startSymbolIndex(tables.startSymbolIndex),
      initialDFAState(tables.initialDFAState),
      initialLALRState(tables.initialLALRState),
      eofSymbolIndex(getSymbolIndexByType(GoldSymbolType::Eof)),
      errorSymbolIndex(getSymbolIndexByType(GoldSymbolType::Error)) {}

GoldSymbol GoldLanguage::eofSymbol() const {
  return symbolTable[static_cast<size_t>(eofSymbolIndex)];
}

GoldSymbol GoldLanguage::errorSymbol() const {
  return symbolTable[static_cast<size_t>(errorSymbolIndex)];
}

int32_t GoldLanguage::getSymbolIndexByType(GoldSymbolType type) const {
  for (size_t i = 0; i < symbolTable.size(); ++i) {
    if (symbolTable[i].type == type) return static_cast<int32_t>(i);
  }
  throw zorvik::Error(zorvik::format("No symbol found by getSymbolIndexByType for type {}",
                                     static_cast<int32_t>(type)));
}

}  // namespace pellory
