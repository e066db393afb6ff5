// Conditions of #if and #elseif: tokenised and parsed with the condition grammar by the
// calling thread's tokeniser and parser, evaluated by the names of the tree's nodes, and applied
// to the open block.

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "ondrel/condition/condition.h"
#include "ondrel/lib.h"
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
  std::exception_ptr failure;      // what building the engine from `bytes` threw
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

ConditionWorkspace& conditionWorkspace() {
  return zorvik::perThread<ConditionWorkspace>();
}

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
    tokens.push_back(std::make_shared<TokGold>(symbol, text.substr(start, end - start), "", line,
                                               static_cast<int32_t>(start),
                                               static_cast<int32_t>(end),
                                               pellory::GoldCommentType::None, ""));
  };
  size_t pos = 0;
  while (pos < text.size()) {
    ConditionTokenizer::Token token = tokenizer.next(text, pos);
    if (token.symbol == ConditionTokenizer::kError) {
      size_t end = token.end;
      while (end < text.size() && tokenizer.next(text, end).symbol == ConditionTokenizer::kError) ++end;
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

std::shared_ptr<TokGold> Ondrel::parseCondition(const std::string& conditionText) {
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
      throw zorvik::Error(zorvik::format("Unexpected '{}'", zorvik::escapeControls(token->rawText())));
    }
  }
  workspace.parser.parse(tokens, language, "", nullptr);
  if (!workspace.parser.parseTree) {
    throw zorvik::Error("Internal Error: the parse left no tree");
  }
  return workspace.parser.parseTree;
}

// In a chain #if / #elseif / #else the first branch whose condition holds is selected, and
// no later one. Every condition is parsed wherever it stands (a syntax error is an error
// everywhere), but, as haxe does, an #if is evaluated only in selected text and an #elseif
// only when its block stands in selected text and no branch was taken yet.
void Ondrel::completeCondition() {
  applyCondition(readingElseif_,
                 evaluateCondition(directiveText, conditionEvaluated(readingElseif_)));
  readingElseif_ = false;
  state = State::HaxeSource;
  sourcePrev_ = 0;  // the condition's bytes are no source text to look back at
}

bool Ondrel::conditionEvaluated(bool elseif) const {
  if (!elseif) return allActive();
  const IfState& block = ifStack.back();
  size_t unselectedOutside = unselectedBlocks - (block.selected ? 0 : 1);
  return unselectedOutside == 0 && !block.branchTaken;
}

void Ondrel::applyCondition(bool elseif, bool value) {
  if (elseif) {
    IfState& block = ifStack.back();
    setSelected(block, value && !block.branchTaken);
    block.branchTaken = block.branchTaken || value;
  } else {
    ifStack.push_back(IfState{value, false, value});
    unselectedBlocks += value ? 0 : 1;
  }
}

void Ondrel::indexDefines() {
  // What was remembered was found with the table being replaced.
  conditionCache_.reset(0);
  conditionLines_.reset(0);
  if (sharedDefines_ != nullptr) {
    defineTable_ = &sharedDefines_->table();
    return;
  }
  ownDefines_.assign(defines);
  defineTable_ = &ownDefines_;
}

// note [remembered conditions]
// The defines do not change during a run, so a condition text has the same value wherever
// it stands; most inputs repeat a few conditions many times. The value of a text the fast
// path evaluated without an error is remembered (ConditionCache, bounded in size) and
// taken from there the next time. Every other text, and every error, goes the whole way
// each time, so each error is reported where it stands and with its own message. The
// directive reader also remembers, for the line a condition stands on, where the condition
// ends in it (note [condition lines] in lib_directives.cpp). What was remembered holds for
// the tables of one initialiseConditions() and one define table: new tables, or
// indexDefines() after a change of `defines`, forget it.

// Known: `truth` is the condition's value. EvaluationError: the fast path found an
// evaluation error, whose message the thread's machine holds. Unknown: only the tree path
// can tell (a syntax error, a text the fast path does not take, an engine that fails to
// build).
Ondrel::ConditionAnswer Ondrel::conditionTruth(std::string_view text, bool& truth) {
  const ConditionEngine* engine;
  try {
    engine = &conditionEngine();
  } catch (const std::exception&) {
    return ConditionAnswer::Unknown;  // the caller meets the error again where it reports it
  }
  if (!engine->fastPath) return ConditionAnswer::Unknown;
  if (defineTable_ == nullptr) indexDefines();
  const uint64_t tables = conditionTablesTaken().load(std::memory_order_relaxed);
  if (!conditionCache_.matches(tables)) {
    conditionCache_.reset(tables);
    conditionLines_.reset(tables);
  }
  const ConditionCache::Value known = conditionCache_.find(text);
  if (known != ConditionCache::Value::Unknown) {
    truth = known == ConditionCache::Value::True;
    return ConditionAnswer::Known;
  }
  ConditionWorkspace& workspace = conditionWorkspace();
  using Outcome = FastConditionPath::Outcome;
  const Outcome outcome =
      engine->fastPath->run(text, *defineTable_, workspace.machine, workspace.states);
  if (outcome == Outcome::True || outcome == Outcome::False) {
    truth = outcome == Outcome::True;
    conditionCache_.remember(text, truth);
    return ConditionAnswer::Known;
  }
  return outcome == Outcome::EvaluationError ? ConditionAnswer::EvaluationError
                                             : ConditionAnswer::Unknown;
}

// As conditionTruth, for a condition that is evaluated only when `evaluate` is set: one
// that is not has the value false, also when its evaluation would fail.
Ondrel::ConditionAnswer Ondrel::knownConditionValue(std::string_view text, bool evaluate,
                                                     bool& value) {
  bool truth = false;
  const ConditionAnswer answer = conditionTruth(text, truth);
  if (answer == ConditionAnswer::Unknown) return answer;
  value = evaluate && truth;
  return answer == ConditionAnswer::EvaluationError && !evaluate ? ConditionAnswer::Known
                                                                 : answer;
}

bool Ondrel::evaluateCondition(std::string_view conditionText, bool evaluate) {
  bool value = false;
  switch (knownConditionValue(conditionText, evaluate, value)) {
    case ConditionAnswer::Known:
      return value;
    case ConditionAnswer::EvaluationError:
      // The machine holds haxe's message, exactly as the tree path would find it; a deep
      // condition makes no tree for it.
      throw ConditionalExpressionException(
          *this, std::string(conditionText),
          std::make_exception_ptr(zorvik::Error(conditionWorkspace().machine.evaluationError())));
    case ConditionAnswer::Unknown:
      break;
  }
  return evaluateConditionByTree(std::string(conditionText), evaluate);  // for the message
}

bool Ondrel::evaluateConditionByTree(const std::string& conditionText, bool evaluate) {
  if (defineTable_ == nullptr) indexDefines();
  conditionEngine();  // a table that fails to load is no fault of the condition
  ConditionWorkspace& workspace = conditionWorkspace();
  std::shared_ptr<TokGold> root;
  try {
    root = parseCondition(conditionText);
  } catch (const std::exception&) {
    throw ConditionalExpressionException(*this, conditionText, std::current_exception());
  }
  ConditionMachine& machine = workspace.machine;
  try {
    walkConditionTree(*root, machine);
  } catch (const zorvik::Error&) {
    throw ConditionalExpressionException(*this, conditionText, std::current_exception());
  }
  if (machine.succeeded()) return evaluate && machine.truth();
  if (!evaluate) return false;
  throw ConditionalExpressionException(
      *this, conditionText, std::make_exception_ptr(zorvik::Error(machine.evaluationError())));
}

bool Ondrel::evaluateNode(const TokGold& root) {
  if (defineTable_ == nullptr) indexDefines();
  ConditionMachine& machine = conditionWorkspace().machine;
  walkConditionTree(root, machine);
  if (!machine.succeeded()) throw zorvik::Error(machine.evaluationError());
  return machine.truth();
}

// note [iterative evaluation]
// A condition may nest a million parentheses, so the tree is walked with an explicit stack
// rather than by recursion. The walk visits terminals and finished nodes in the order the
// parser shifted and reduced them, and feeds them to the machine of note [value stack]:
// the tree path evaluates exactly as the fast path does.
void Ondrel::walkConditionTree(const TokGold& root, ConditionMachine& machine) {
  const ConditionEngine& engine = conditionEngine();
  machine.start(*engine.rules, *defineTable_);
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
      throw InternalPreprocessException(
          *this, zorvik::format("Unexpected token type '{}' in conditional expression",
                                pellory::utf16ToUtf8(node.name())));
    }
    machine.reduce(rule);
    stack.pop_back();
  }
}

}  // namespace ondrel
