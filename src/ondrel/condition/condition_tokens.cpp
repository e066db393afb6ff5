/*
 * Prepares the tokeniser once from a grammar, so that next() and skipped() need only table lookups
 * by symbol index.
 */
#include "ondrel/condition/condition_tokens.h"

#include "ondrel/condition/condition_value.h"

namespace ondrel {

using pellory::GoldSymbolType;

ConditionTokenizer::ConditionTokenizer(const pellory::GoldLanguage& lang) : dfa_(lang) {
  if (!dfa_.valid()) return;
  skipped_.assign(lang.symbolTable.size(), 0);
  for (size_t s = 0; s < lang.symbolTable.size(); ++s) {
    const pellory::GoldSymbol& symbol = lang.symbolTable[s];
    if (symbol.type == GoldSymbolType::CommentStart || symbol.type == GoldSymbolType::CommentEnd ||
        symbol.type == GoldSymbolType::CommentLine) {
      // usable_ is still false here, and skipped_ is filled only up to this symbol.
      return;
    }
    skipped_[s] = symbol.type == GoldSymbolType::Whitespace;
    if (symbol.type != GoldSymbolType::Terminal) continue;
    // Without a terminal of this exact name string_ stays -1, and next() leaves quotes to the DFA.
    if (symbol.name == u"String") string_ = static_cast<int32_t>(s);
    if (symbol.name == u"Number") number_ = static_cast<int32_t>(s);
  }
  initial_ = lang.initialDFAState;
  usable_ = true;
}

}  // namespace ondrel
