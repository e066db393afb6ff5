// Conditions of #if and #elseif: tokenised and parsed with the condition grammar by the
// calling thread's tokeniser and parser, evaluated by the names of the tree's nodes, and applied
// to the open block.

#include <stdexcept>

#include "ondrel/condition.h"
#include "ondrel/lib.h"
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

// How a node is evaluated, by its symbol's name.
enum class NodeRule : uint8_t { Unknown, Ident, ValExpr, OrExpr, AndExpr };

NodeRule ruleForName(const std::u16string& name) {
  if (name == u"Ident") return NodeRule::Ident;
  if (name == u"ValExpr") return NodeRule::ValExpr;
  if (name == u"OrExpr") return NodeRule::OrExpr;
  if (name == u"AndExpr") return NodeRule::AndExpr;
  return NodeRule::Unknown;
}

}  // namespace

ConditionEngine& conditionEngine() {
  ConditionEngine& engine = engineStorage();
  if (!engine.exprLanguage) {
    throw zorvik::Error("Internal Error: conditions evaluated before the grammar was loaded");
  }
  return engine;
}

void initialiseConditions() {
  engineStorage().exprLanguage = pellory::Pellory::loadLanguage("expr");
}

ConditionWorkspace& conditionWorkspace() {
  return zorvik::perThread<ConditionWorkspace>();
}

std::shared_ptr<TokGold> Ondrel::parseCondition(const std::string& conditionText) {
  const pellory::GoldLanguage& language = *conditionEngine().exprLanguage;
  ConditionWorkspace& workspace = conditionWorkspace();
  const auto& tokens = workspace.lexer.lex(conditionText, language, "");
  workspace.parser.parse(tokens, language, "", nullptr);
  if (!workspace.parser.parseTree) {
    throw zorvik::Error("Internal Error: the parse left no tree");
  }
  return workspace.parser.parseTree;
}

// In a chain #if / #elseif / #else the first branch whose condition holds is selected, and
// no later one. Conditions are evaluated in unselected text too: a malformed one is an error
// wherever it stands.
void Ondrel::completeCondition() {
  bool value = evaluateCondition(directiveText);
  if (readingElseif_) {
    IfState& block = ifStack.back();
    setSelected(block, value && !block.branchTaken);
    block.branchTaken = block.branchTaken || value;
  } else {
    ifStack.push_back(IfState{value, false, value});
    if (!value) ++unselectedBlocks;
  }
  readingElseif_ = false;
  state = State::HaxeSource;
}

bool Ondrel::evaluateCondition(const std::string& conditionText) {
  std::shared_ptr<TokGold> root;
  try {
    root = parseCondition(conditionText);
  } catch (const std::exception&) {
    throw ConditionalExpressionException(*this, conditionText, std::current_exception());
  }
  return evaluateNode(*root);
}

// note [iterative evaluation]
// A condition may nest a million parentheses, so the tree is walked with an explicit stack
// of frames rather than by recursion. Each frame remembers which operand it waits for; the
// value of the operand last finished travels in `value`. `||` and `&&` look at their right
// operand only when the left one does not decide.
bool Ondrel::evaluateNode(const TokGold& root) {
  struct Frame {
    const TokGold* node;
    NodeRule rule;
    uint8_t stage;  // 0: not started; 1: left operand done; 2: last operand done
    bool negate;
  };
  std::vector<Frame> stack;
  auto push = [&](const TokGold& node) {
    std::u16string name = node.name();
    NodeRule rule = ruleForName(name);
    if (rule == NodeRule::Unknown) {
      throw InternalPreprocessException(
          *this, zorvik::format("Unexpected token type '{}' in conditional expression",
                                pellory::utf16ToUtf8(name)));
    }
    stack.push_back(Frame{&node, rule, 0, false});
  };

  bool value = false;
  push(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const TokGold& node = *frame.node;
    size_t children = node.childCount();
    switch (frame.rule) {
      case NodeRule::Ident: {
        std::string text = node.toString();
        value = false;
        for (const std::string& name : defines) {
          if (name == text) {
            value = true;
            break;
          }
        }
        stack.pop_back();
        break;
      }
      case NodeRule::ValExpr:
        if (frame.stage == 0) {
          // One child: itself; "!" x; "(" x ")"; "!" "(" x ")".
          size_t operand = children == 1 ? 0 : children == 2 ? 1 : children == 3 ? 1 : 2;
          frame.negate = children == 2 || children > 3;
          frame.stage = 2;
          push(*node.child(operand));
        } else {
          if (frame.negate) value = !value;
          stack.pop_back();
        }
        break;
      case NodeRule::OrExpr:
      case NodeRule::AndExpr:
        if (frame.stage == 0) {
          frame.stage = children == 1 ? 2 : 1;
          push(*node.child(0));
        } else if (frame.stage == 1) {
          bool decided = frame.rule == NodeRule::OrExpr ? value : !value;
          if (decided) {
            stack.pop_back();
          } else {
            frame.stage = 2;
            push(*node.child(2));
          }
        } else {
          stack.pop_back();
        }
        break;
      case NodeRule::Unknown:
        stack.pop_back();  // never pushed
        break;
    }
  }
  return value;
}

}  // namespace ondrel
