#pragma once
// Test support: what the compiler wrote, read back and run by the grammar engine itself —
// its reader and table check, its tokeniser and its parser — so cgtc's tests check the
// tables as ondrel will use them. The oracles of the tests (a naive matcher for the DFA, an
// Earley recogniser for the LALR tables) check what the engine cannot: that the tables
// accept the grammar's language.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cgtc/compiler.h"
#include "pellory/file.h"
#include "pellory/lang.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "pellory/utf16.h"
#include "zorvik/error.h"

namespace cgtc::testing {

using Language = std::shared_ptr<const pellory::GoldLanguage>;

/// The language in the table file `bytes`, as the engine loads it (checked on the way).
inline Language loadTable(const std::string& bytes) {
  return std::make_shared<const pellory::GoldLanguage>(
      "test.cgt", pellory::GoldFile::fromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

/// `grammar` compiled and loaded; a compile error fails the test (and gives null).
inline Language compileTable(std::string_view grammar) {
  CompileResult result = compileGrammar(grammar, "g.grm");
  EXPECT_TRUE(result.ok()) << result.diagnostics.describeAll();
  if (!result.ok()) return nullptr;
  return loadTable(result.table);
}

/// The symbol's name as UTF-8.
inline std::string symbolName(const pellory::GoldLanguage& lang, int32_t symbol) {
  return pellory::utf16ToUtf8(lang.symbolTable.at(static_cast<size_t>(symbol)).name);
}

/// The index of the first symbol called `name`, or -1.
inline int32_t symbolIndex(const pellory::GoldLanguage& lang, std::string_view name) {
  for (size_t i = 0; i < lang.symbolTable.size(); ++i)
    if (symbolName(lang, static_cast<int32_t>(i)) == name) return static_cast<int32_t>(i);
  return -1;
}

/// The engine's first token of `text` from `pos`: (symbol, length), or (-1, 0) when the
/// tokeniser can only make an error token there.
inline std::pair<int, size_t> longestMatch(const pellory::GoldLanguage& lang, std::string_view text,
                                           size_t pos) {
  pellory::GoldLexer lexer;
  const pellory::TokGold& first = *lexer.lex(std::string(text.substr(pos)), lang, "").front();
  if (first.type() == pellory::GoldSymbolType::Error) return {-1, 0};
  return {first.id(), first.rawText().size()};
}

/// A tree as "(Head child ...)" with tokens as their text, walked without recursion. With
/// `squeezed`, a chain of nonterminals with one nonterminal child each shows as its last
/// node (the levels of precedence an operand passes through are left out).
inline std::string treeText(const pellory::TokGoldPtr& root, bool squeezed = false) {
  std::string out;
  std::vector<std::pair<const pellory::TokGold*, size_t>> stack{{root.get(), 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    while (squeezed && node->type() == pellory::GoldSymbolType::NonTerminal &&
           node->childCount() == 1 &&
           node->child(0)->type() == pellory::GoldSymbolType::NonTerminal) {
      node = node->child(0).get();
    }
    if (node->type() != pellory::GoldSymbolType::NonTerminal) {
      out += node->rawText();
      stack.pop_back();
      continue;
    }
    if (next == 0) out += "(" + pellory::utf16ToUtf8(node->name());
    if (next == node->childCount()) {
      out += ")";
      stack.pop_back();
      continue;
    }
    out += " ";
    stack.push_back({node->child(next++).get(), 0});
  }
  return out;
}

struct ParseOutcome {
  bool accepted = false;  // the parser accepted the tokens
  std::string error;      // its message otherwise
  std::string tree;       // treeText of the tree after acceptance
};

/// The engine's parser over `tokens`.
inline ParseOutcome parseTokens(const pellory::GoldLanguage& lang,
                                const std::vector<pellory::TokGoldPtr>& tokens) {
  ParseOutcome out;
  pellory::GoldParser parser;
  try {
    parser.parse(tokens, lang, "", nullptr);
    out.accepted = parser.parseTree != nullptr;
    if (out.accepted) out.tree = treeText(parser.parseTree);
  } catch (const zorvik::Error& e) {
    out.error = e.what();
  }
  return out;
}

/// The engine's tokeniser, then its parser, over `text`.
inline ParseOutcome parseText(const pellory::GoldLanguage& lang, std::string_view text) {
  pellory::GoldLexer lexer;
  return parseTokens(lang, lexer.lex(std::string(text), lang, ""));
}

/// A token of `symbol` holding `text`, for parsing sentences made without the tokeniser.
inline pellory::TokGoldPtr makeToken(const pellory::GoldLanguage& lang, int32_t symbol,
                                     const std::string& text) {
  return std::make_shared<pellory::TokGold>(lang.symbolTable.at(static_cast<size_t>(symbol)), text,
                                            "", 1, 0, static_cast<int32_t>(text.size()),
                                            pellory::GoldCommentType::None, "");
}

}  // namespace cgtc::testing
