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
      return;
    }
    skipped_[s] = symbol.type == GoldSymbolType::Whitespace;
    if (symbol.type != GoldSymbolType::Terminal) continue;
    if (symbol.name == u"String") string_ = static_cast<int32_t>(s);
    if (symbol.name == u"Number") number_ = static_cast<int32_t>(s);
  }
  initial_ = lang.initialDFAState;
  usable_ = true;
}

namespace {

bool startsName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

// Longest match, as the grammar engine's tokeniser makes tokens (note [longest match] in
// lexer.cpp); a byte that no accepting state follows is an error token of its own.
ConditionTokenizer::Token ConditionTokenizer::next(std::string_view text, size_t pos) const {
  const char* bytes = text.data();
  const size_t size = text.size();
  const uint32_t start = static_cast<uint32_t>(pos);
  if (string_ >= 0 && (bytes[pos] == '"' || bytes[pos] == '\'')) {
    size_t end = readStringLiteral(text, pos);
    if (end == std::string_view::npos) return Token{kError, start, start + 1};
    return Token{string_, start, static_cast<uint32_t>(end)};
  }
  const uint8_t* classOf = dfa_.classTable();
  const int32_t* targets = dfa_.targetTable();
  const int32_t* accepts = dfa_.acceptTable();
  const size_t classes = dfa_.classCount();
  int32_t state = initial_;
  int32_t acceptSymbol = kError;
  size_t acceptEnd = pos;
  for (size_t p = pos; p < size; ++p) {
    state = targets[size_t(state) * classes + classOf[static_cast<unsigned char>(bytes[p])]];
    if (state < 0) break;
    const int32_t accepted = accepts[state];
    if (accepted >= 0) {
      acceptSymbol = accepted;
      acceptEnd = p + 1;
    }
  }
  if (acceptSymbol < 0) return Token{kError, start, start + 1};
  if (acceptSymbol == number_ && bytes[acceptEnd - 1] == '.' && acceptEnd < size &&
      (bytes[acceptEnd] == '.' || startsName(bytes[acceptEnd])) && acceptEnd - pos > 1) {
    --acceptEnd;  // "1.b", "1...5": the number is 1
  }
  return Token{acceptSymbol, start, static_cast<uint32_t>(acceptEnd)};
}

}  // namespace ondrel
