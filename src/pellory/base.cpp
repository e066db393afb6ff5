/*
 * Builds diagnostic text for the grammar records and looks up the names of symbol kinds. Records
 * that hold a list pass it whole to zorvik::format, which writes its elements through the matching
 * toText overload, so a state's text contains that of its edges or actions. Only symbolTypeName
 * rejects an unknown kind; the text forms print its number.
 */
#include "pellory/base.h"

#include <array>

#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

namespace {

// Indexed by the numeric value of GoldSymbolType, so the order must follow the enumeration.
constexpr std::array<std::string_view, 8> kSymbolTypeNames = {
    "NonTerminal",  "Terminal",   "Whitespace",  "EOF",
    "CommentStart", "CommentEnd", "CommentLine", "Error",
};

}  // namespace

std::string_view symbolTypeName(GoldSymbolType type) {
  auto number = static_cast<int32_t>(type);
  if (number < 0 || static_cast<size_t>(number) >= kSymbolTypeNames.size()) {
    throw zorvik::Error(
        zorvik::format("Internal Error: GoldSymbolType #{} has no name (0 to 7 have)", number));
  }
  return kSymbolTypeNames[static_cast<size_t>(number)];
}

std::string toText(const GoldSymbol& symbol) {
  // The id is left out: {u"Ident", Terminal, 3} gives GoldSymbol("Ident", 1).
  return zorvik::format("GoldSymbol(\"{}\", {})\n", utf16ToUtf8(symbol.name),
                        static_cast<int32_t>(symbol.type));
}

std::string toText(const GoldCharSet& set) {
  return zorvik::format("GoldCharSet(\"{}\")\n", utf16ToUtf8(set.chars));
}

std::string toText(const GoldRule& rule) {
  return zorvik::format("\nGoldRule({}, {})", rule.symbolIndex, rule.subSymbolIndices);
}

std::string toText(const GoldDFAStateEdge& edge) {
  return zorvik::format("Edge({},{})", edge.charSetIndex, edge.targetDFAStateIndex);
}

std::string toText(const GoldDFAState& state) {
  // acceptSymbolIndex is printed even when accept is false and the index has no meaning.
  return zorvik::format("\nGoldDFAState({}, {}, {})", state.accept, state.acceptSymbolIndex,
                        state.edges);
}

std::string toText(const GoldLALRAction& action) {
  return zorvik::format("action({}, {}, {})", action.symbolId, static_cast<int32_t>(action.type),
                        action.target);
}

std::string toText(const GoldLALRState& state) {
  return zorvik::format("\nGoldLALRState({})", state.actions);
}

}  // namespace pellory
