#include "pellory/lang.h"

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

GoldLanguage::GoldLanguage(const std::string& filename)
    : GoldLanguage(filename, GoldFile(filename)) {}

namespace {

constexpr size_t kMaxDfaByteTable = size_t{1} << 22;  // 4 M entries: 16 MB

// The answer of the tokeniser's edge scan for every state and byte, worked out once per
// grammar so that each byte of a text costs one lookup.
std::vector<int32_t> tabulateDfa(const std::vector<GoldDFAState>& dfa,
                                 const std::vector<GoldCharSet>& sets) {
  if (dfa.size() > kMaxDfaByteTable / 256) return {};
  std::vector<int32_t> table(dfa.size() * 256, GoldLanguage::kNoDfaEdge);
  for (size_t state = 0; state < dfa.size(); ++state) {
    int32_t* row = &table[state * 256];
    bool decided[256] = {};
    for (const GoldDFAStateEdge& edge : dfa[state].edges) {
      bool valid = edge.charSetIndex >= 0 && size_t(edge.charSetIndex) < sets.size() &&
                   edge.targetDFAStateIndex >= 0 && size_t(edge.targetDFAStateIndex) < dfa.size();
      if (!valid) {
        // The scan fails here for every byte that no earlier edge took.
        for (int c = 0; c < 256; ++c)
          if (!decided[c]) row[c] = GoldLanguage::kScanDfaEdges, decided[c] = true;
        break;
      }
      for (char16_t unit : sets[size_t(edge.charSetIndex)].chars) {
        if (unit < 256 && !decided[unit]) {
          row[unit] = edge.targetDFAStateIndex;
          decided[unit] = true;
        }
      }
    }
  }
  return table;
}

}  // namespace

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
      errorSymbolIndex(getSymbolIndexByType(GoldSymbolType::Error)),
      dfaByteTargets(tabulateDfa(dfaTable, characterSetTable)) {}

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
