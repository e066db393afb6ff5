// The condition engine: the grammar's tables read once and built into the evaluator at the
// first condition, each thread's tokeniser, parser and stacks, and the tree path that
// tokenises, parses and walks a condition.

#include "ondrel/condition/condition.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "pellory/file.h"
#include "pellory/pellory.h"
#include "pellory/tokgold.h"
#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/perthread.h"

namespace ondrel {

using pellory::TokGold;

namespace {

ConditionEngine& engineStorage() {
  static ConditionEngine engine;
  return engine;
}

// note [engine built lazily]
// Decoding and checking the table and building the fast path's automaton is most of a
// start-up, and most inputs hold no condition. So the program only reads the table file
// when it starts (a missing or unreadable table still stops it there), and the first
// condition of the run builds the engine from those bytes, under a lock, since the workers
// of a tree may meet their first conditions together. A damaged table fails that condition
// with the load error the start-up would have given, and every later one with the same
// error; an input without conditions never pays for the table.
struct PendingTable {
  std::mutex mutex;
  std::atomic<bool> built{false};  // the engine is ready; set with release after building
  bool held = false;               // `bytes` await building
  std::string path;
  std::string bytes;
  std::exception_ptr failure;  // what building the engine from `bytes` threw
};

PendingTable& pendingTable() {
  static PendingTable table;
  return table;
}

void installEngine(std::shared_ptr<const pellory::GoldLanguage> language) {
  auto rules = std::make_unique<ConditionRules>(ConditionRules::fromLanguage(*language));
  auto tokenizer = std::make_unique<ConditionTokenizer>(*language);
  auto fastPath = std::make_unique<FastConditionPath>(*language, *rules, *tokenizer);
  if (!fastPath->usable()) fastPath.reset();
  if (!tokenizer->usable()) tokenizer.reset();
  ConditionEngine& engine = engineStorage();
  engine.fastPath = std::move(fastPath);
  engine.tokenizer = std::move(tokenizer);
  engine.rules = std::move(rules);
  engine.exprLanguage = std::move(language);
}

ConditionEngine& buildPendingEngine() {
  PendingTable& pending = pendingTable();
  std::lock_guard<std::mutex> lock(pending.mutex);
  if (!pending.built.load(std::memory_order_relaxed)) {
    if (pending.failure) std::rethrow_exception(pending.failure);
    if (!pending.held) {
      throw zorvik::Error("Internal Error: conditions evaluated before the grammar was loaded");
    }
    try {
      installEngine(std::make_shared<const pellory::GoldLanguage>(
          pending.path, pellory::GoldFile::fromBytes(pending.bytes)));
    } catch (...) {
      pending.failure = std::current_exception();
      throw;
    }
    pending.held = false;
    std::string().swap(pending.bytes);
    pending.built.store(true, std::memory_order_release);
  }
  return engineStorage();
}

}  // namespace

ConditionEngine& conditionEngine() {
  if (pendingTable().built.load(std::memory_order_acquire)) return engineStorage();
  return buildPendingEngine();
}

void initialiseConditions() {
  std::string path = pellory::Pellory::langPath("expr");
  std::string bytes = pellory::GoldFile::readBytes(path);
  PendingTable& pending = pendingTable();
  std::lock_guard<std::mutex> lock(pending.mutex);
  pending.path = std::move(path);
  pending.bytes = std::move(bytes);
  pending.held = true;
  pending.failure = nullptr;
  pending.built.store(false, std::memory_order_release);
  conditionTablesTaken().fetch_add(1, std::memory_order_relaxed);
}

void initialiseConditions(std::shared_ptr<const pellory::GoldLanguage> language) {
  PendingTable& pending = pendingTable();
  std::lock_guard<std::mutex> lock(pending.mutex);
  pending.built.store(false, std::memory_order_relaxed);
  installEngine(std::move(language));
  pending.held = false;
  pending.failure = nullptr;
  pending.built.store(true, std::memory_order_release);
  conditionTablesTaken().fetch_add(1, std::memory_order_relaxed);
}

ConditionWorkspace& conditionWorkspace() { return zorvik::perThread<ConditionWorkspace>(); }

namespace {

// The tokens of `text` from the engine's tokeniser, as GoldLexer would list them: adjacent
// error bytes merged into one token, an end-of-input token last.
const std::vector<pellory::TokGoldPtr>& tokenise(const ConditionTokenizer& tokenizer,
                                                 const pellory::GoldLanguage& language,
                                                 const std::string& text,
                                                 std::vector<pellory::TokGoldPtr>& tokens) {
  tokens.clear();
  int32_t line = 1;
  size_t counted = 0;  // line breaks are counted up to here
  auto add = [&](const pellory::GoldSymbol& symbol, size_t start, size_t end) {
    for (; counted < start; ++counted) line += text[counted] == '\n' ? 1 : 0;
    tokens.push_back(std::make_shared<TokGold>(
        symbol, text.substr(start, end - start), "", line, static_cast<int32_t>(start),
        static_cast<int32_t>(end), pellory::GoldCommentType::None, ""));
  };
  size_t pos = 0;
  while (pos < text.size()) {
    ConditionTokenizer::Token token = tokenizer.next(text, pos);
    if (token.symbol == ConditionTokenizer::kError) {
      size_t end = token.end;
      while (end < text.size() && tokenizer.next(text, end).symbol == ConditionTokenizer::kError)
        ++end;
      add(language.errorSymbol(), pos, end);
      pos = end;
      continue;
    }
    add(language.symbolTable.at(static_cast<size_t>(token.symbol)), pos, token.end);
    pos = token.end;
  }
  add(language.eofSymbol(), text.size(), text.size());
  return tokens;
}

}  // namespace

std::shared_ptr<TokGold> parseConditionTree(const std::string& conditionText) {
  const ConditionEngine& engine = conditionEngine();
  const pellory::GoldLanguage& language = *engine.exprLanguage;
  ConditionWorkspace& workspace = conditionWorkspace();
  const std::vector<pellory::TokGoldPtr>& tokens =
      engine.tokenizer ? tokenise(*engine.tokenizer, language, conditionText, workspace.tokens)
                       : workspace.lexer.lex(conditionText, language, "");
  // Junk in a condition makes it invalid: the first error token is named.
  for (const pellory::TokGoldPtr& token : tokens) {
    if (token->type() == pellory::GoldSymbolType::Error &&
        token->commentMode() == pellory::GoldCommentType::None) {
      throw zorvik::Error(
          zorvik::format("Unexpected '{}'", zorvik::escapeControls(token->rawText())));
    }
  }
  workspace.parser.parse(tokens, language, "", nullptr);
  if (!workspace.parser.parseTree) {
    throw zorvik::Error("Internal Error: the parse left no tree");
  }
  return workspace.parser.parseTree;
}

// note [iterative evaluation]
// A condition may nest a million parentheses, so the tree is walked with an explicit stack
// rather than by recursion. The walk visits terminals and finished nodes in the order the
// parser shifted and reduced them, and feeds them to the machine of note [value stack]:
// the tree path evaluates exactly as the fast path does.
void walkConditionTree(const TokGold& root, const DefineTable& defines, ConditionMachine& machine) {
  const ConditionEngine& engine = conditionEngine();
  machine.start(*engine.rules, defines);
  struct Frame {
    const TokGold* node;
    size_t next;  // the next child to visit
  };
  std::vector<Frame> stack{{&root, 0}};
  std::vector<int32_t> body;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const TokGold& node = *frame.node;
    if (node.type() != pellory::GoldSymbolType::NonTerminal) {
      if (!machine.shift(node.id(), node.content())) throw zorvik::Error(machine.syntaxError());
      stack.pop_back();
      continue;
    }
    if (frame.next < node.childCount()) {
      const TokGold* child = node.child(frame.next++).get();
      stack.push_back(Frame{child, 0});
      continue;
    }
    body.clear();
    for (const pellory::TokGoldPtr& child : node.children()) body.push_back(child->id());
    int32_t rule = engine.rules->ruleFor(node.id(), body);
    if (rule < 0) {
      throw UnknownConditionNode(
          zorvik::format("Unexpected token type '{}' in conditional expression",
                         pellory::utf16ToUtf8(node.name())));
    }
    machine.reduce(rule);
    stack.pop_back();
  }
}

}  // namespace ondrel
