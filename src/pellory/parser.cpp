#include "pellory/parser.h"

#include <iterator>

#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

namespace {

// The parser's messages, each built and thrown in one place.
namespace fail {

[[noreturn]] void unexpectedEof() { throw zorvik::Error("Unexpected EOF"); }

[[noreturn]] void parseError(int32_t state, size_t tokenIndex, const TokGold& token) {
  throw zorvik::Error(zorvik::format("Parse error: LALR state #{}, Token #{} (\"{}\") \"{}\"",
                                     state, tokenIndex, utf16ToUtf8(token.name()),
                                     zorvik::escapeControls(token.rawText())));
}

[[noreturn]] void reduceBeyondStack(size_t have, size_t need, int32_t rule) {
  throw zorvik::Error(zorvik::format(
      "Internal Error: Tried to reduce more tokens than exist on the stack. Have {}, need {}, "
      "rule #{}",
      have, need, rule));
}

[[noreturn]] void reducedWrongCount(size_t expected, size_t actual) {
  // The misspelling is part of the message as callers know it.
  throw zorvik::Error(zorvik::format(
      "Internal Error: Reduced an incorrent number of tokens. Expected {}, Actual {}", expected,
      actual));
}

[[noreturn]] void reducedWrongSymbol(size_t index, const std::u16string& expected,
                                     const std::u16string& actual) {
  throw zorvik::Error(zorvik::format(
      "Internal Error: Reduced token #{} does not match rule. Expected \"{}\", Actual \"{}\"",
      index, utf16ToUtf8(expected), utf16ToUtf8(actual)));
}

[[noreturn]] void noGoto() {
  throw zorvik::Error("Couldn't find appropriate goto after reduction.");
}

[[noreturn]] void notAGoto(GoldLALRAction::Type type) {
  throw zorvik::Error(
      zorvik::format("Internal Error: After reduction, found action type #{} instead of goto.",
                     static_cast<int32_t>(type)));
}

[[noreturn]] void unexpectedGoto() { throw zorvik::Error("Internal Error: Unexpected Goto"); }

[[noreturn]] void extraTokens(size_t tokenIndex, size_t count) {
  throw zorvik::Error(zorvik::format(
      "Internal Error: Extra tokens exist beyond end of parsing. Current token: #{} of {}",
      tokenIndex, count));
}

[[noreturn]] void unknownAction(GoldLALRAction::Type type, int32_t state) {
  throw zorvik::Error(
      zorvik::format("Internal Error: Unknown action type (#{}) found when parsing. LALR state #{}",
                     static_cast<int32_t>(type), state));
}

[[noreturn]] void stacksOutOfSync(size_t tokens, size_t states) {
  throw zorvik::Error(zorvik::format(
      "Internal Error: tokenStack[{}] and stateStack[{}] sizes out of sync.", tokens, states));
}

[[noreturn]] void endlessReductions(size_t count, int32_t state) {
  throw zorvik::Error(zorvik::format(
      "Internal Error: {} reductions without a shift, more than the tables can need: they "
      "reduce without end (LALR state #{})",
      count, state));
}

[[noreturn]] void nullToken(size_t index) {
  throw zorvik::Error(zorvik::format("Internal Error: token #{} of the list is null", index));
}

}  // namespace fail

bool holdsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// One run of parse(): the current state and the index of the next token to look at.
class GoldParser::Run {
 public:
  Run(GoldParser& parser, const std::vector<TokGoldPtr>& tokens, const GoldLanguage& lang)
      : parser_(parser), tokens_(tokens), lang_(lang), state_(lang.initialLALRState) {
    size_t lengths = 0;
    for (const GoldRule& rule : lang.ruleTable) lengths += rule.subSymbolIndices.size();
    reductionSlack_ = lengths + lang.ruleTable.size() * lang.lalrTable.size() + 1;
  }

  void parseToAccept();

 private:
  const TokGoldPtr& peekToken();
  const GoldLALRAction* findAction(const TokGold& node) const;
  void reduce(int32_t ruleIndex);
  void traceAction(const TokGold& token, const GoldLALRAction& action);

  GoldParser& parser_;
  const std::vector<TokGoldPtr>& tokens_;
  const GoldLanguage& lang_;
  size_t tokenIndex_ = 0;  // next token to look at, counting every token of the list
  int32_t state_;          // the current LALR state
  size_t reductionSlack_;  // see note [bounded reductions]
};

// note [bounded reductions]
// Between two shifts a valid table reduces only so often: every reduction by a rule of two
// or more symbols takes the stack down, unit rules cannot form a cycle (the validator
// refuses one), and what empty rules push is bounded by the table. So the reductions since
// the last shift may not exceed the stack's height then plus the sum of the rules' lengths
// plus rules times states; a table that makes the parser reduce beyond that (a unit cycle
// in tables built by hand, an endless run of empty rules) stops it with an error instead of
// growing the stack until memory runs out.

// The next Terminal or end-of-input token, leaving tokenIndex_ at it. Comments are followed
// from scratch on every search, by the kinds of the tokens, not by the tokeniser's modes.
const TokGoldPtr& GoldParser::Run::peekToken() {
  enum class Open { None, Line, Block } open = Open::None;
  for (;;) {
    if (tokenIndex_ >= tokens_.size()) fail::unexpectedEof();
    const TokGoldPtr& token = tokens_[tokenIndex_];
    if (!token) fail::nullToken(tokenIndex_);
    ++tokenIndex_;
    GoldSymbolType kind = token->type();
    switch (open) {
      case Open::None:
        if (kind == GoldSymbolType::CommentLine) open = Open::Line;
        if (kind == GoldSymbolType::CommentStart) open = Open::Block;
        break;
      case Open::Line:
        if (holdsLineBreak(token->rawText())) open = Open::None;
        break;
      case Open::Block:
        if (kind == GoldSymbolType::CommentEnd) open = Open::None;
        break;
    }
    if (open != Open::None) continue;
    if (kind == GoldSymbolType::Terminal || kind == GoldSymbolType::Eof) {
      --tokenIndex_;
      return token;
    }
  }
}

const GoldLALRAction* GoldParser::Run::findAction(const TokGold& node) const {
  for (const GoldLALRAction& action : lang_.lalrTable.at(static_cast<size_t>(state_)).actions) {
    if (action.symbolId == node.id()) return &action;
  }
  return nullptr;
}

void GoldParser::Run::traceAction(const TokGold& token, const GoldLALRAction& action) {
  if (!parser_.tracing_) return;
  std::string what;
  switch (action.type) {
    case GoldLALRAction::Type::Shift: what = zorvik::format("shift {}", action.target); break;
    case GoldLALRAction::Type::Reduce:
      what = zorvik::format("reduce rule {}", action.target);
      break;
    case GoldLALRAction::Type::Accept: what = "accept"; break;
    default: return;  // the errors tell about the rest
  }
  parser_.trace_ +=
      zorvik::format("state {}, token {}, {}\n", state_, utf16ToUtf8(token.name()), what);
}

void GoldParser::Run::parseToAccept() {
  std::vector<TokGoldPtr>& tokenStack = parser_.tokenStack;
  std::vector<int32_t>& stateStack = parser_.stateStack;
  size_t reductions = 0;
  size_t bound = reductionSlack_;
  for (;;) {
    const TokGoldPtr& token = peekToken();
    const GoldLALRAction* action = findAction(*token);
    if (!action) fail::parseError(state_, tokenIndex_, *token);
    switch (action->type) {
      case GoldLALRAction::Type::Shift:
        traceAction(*token, *action);
        tokenStack.push_back(token);
        stateStack.push_back(state_);
        ++tokenIndex_;
        state_ = action->target;
        reductions = 0;
        bound = tokenStack.size() + reductionSlack_;
        break;
      case GoldLALRAction::Type::Reduce:
        traceAction(*token, *action);
        if (++reductions > bound) fail::endlessReductions(reductions, state_);
        reduce(action->target);
        break;
      case GoldLALRAction::Type::Goto: fail::unexpectedGoto();
      case GoldLALRAction::Type::Accept:
        traceAction(*token, *action);
        if (tokenIndex_ + 1 < tokens_.size()) fail::extraTokens(tokenIndex_, tokens_.size());
        return;
      default: fail::unknownAction(action->type, state_);
    }
    if (tokenStack.size() != stateStack.size()) {
      fail::stacksOutOfSync(tokenStack.size(), stateStack.size());
    }
  }
}

// The top n nodes (n = the rule's length) become the children of a new nonterminal node,
// and the parser returns to the state it was in before the lowest of them was pushed; then
// the goto for the new node leaves that state.
void GoldParser::Run::reduce(int32_t ruleIndex) {
  std::vector<TokGoldPtr>& tokenStack = parser_.tokenStack;
  std::vector<int32_t>& stateStack = parser_.stateStack;
  const GoldRule& rule = lang_.ruleTable.at(static_cast<size_t>(ruleIndex));
  const size_t length = rule.subSymbolIndices.size();
  if (tokenStack.size() < length) fail::reduceBeyondStack(tokenStack.size(), length, ruleIndex);
  parser_.ruleHistory.push_back(ruleIndex);

  std::vector<TokGoldPtr> children;
  if (length > 0) {
    const size_t base = tokenStack.size() - length;
    auto first = tokenStack.begin() + static_cast<std::ptrdiff_t>(base);
    children.assign(std::make_move_iterator(first), std::make_move_iterator(tokenStack.end()));
    tokenStack.erase(first, tokenStack.end());
    state_ = stateStack.at(base);
    stateStack.resize(base);
  }
  auto node = std::make_shared<TokGold>(lang_.symbolTable.at(static_cast<size_t>(rule.symbolIndex)),
                                        std::move(children));
  tokenStack.push_back(node);
  stateStack.push_back(state_);

  if (node->childCount() != length) fail::reducedWrongCount(length, node->childCount());
  for (size_t i = 0; i < length; ++i) {
    int32_t expected = rule.subSymbolIndices[i];
    const TokGold& child = *node->child(i);
    if (child.id() != expected) {
      fail::reducedWrongSymbol(i, lang_.symbolTable.at(static_cast<size_t>(expected)).name,
                               child.name());
    }
  }

  const GoldLALRAction* action = findAction(*node);
  if (!action) fail::noGoto();
  if (action->type != GoldLALRAction::Type::Goto) fail::notAGoto(action->type);
  state_ = action->target;
}

const std::vector<TokGoldPtr>& GoldParser::parse(const std::vector<TokGoldPtr>& tokens,
                                                 const GoldLanguage& lang,
                                                 const std::string& /*filename*/,
                                                 GoldLexer* lexer) {
  if (&tokens == &tokenStack) {  // the reset below would empty the list being parsed
    std::vector<TokGoldPtr> copy =
        tokens;  // NOLINT(performance-unnecessary-copy-initialization): the original is emptied
    return parse(copy, lang, std::string(), lexer);
  }
  ruleHistory.clear();
  tokenStack.clear();
  stateStack.clear();
  parseTree.reset();
  trace_.clear();
  this->lexer = lexer;
  this->lang = &lang;

  Run run(*this, tokens, lang);
  run.parseToAccept();
  if (tokenStack.size() == 1) parseTree = tokenStack.front();
  return tokenStack;
}

}  // namespace pellory
