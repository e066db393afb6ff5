#include "pellory/tokgold.h"

#include <stdexcept>

#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

namespace {

[[noreturn]] void throwUnknownSymbolType(GoldSymbolType type) {
  throw zorvik::Error(zorvik::format("Unknown GoldSymbolType: #{}", static_cast<int32_t>(type)));
}

std::string treeNodeLabel(size_t index, const TokGold& node) {
  return zorvik::format("{}: {}", index, utf16ToUtf8(node.name()));
}

}  // namespace

TokGold::TokGold(GoldSymbol symbol, std::string content, std::string file, int32_t line,
                 int32_t srcIndexStart, int32_t srcIndexEnd, GoldCommentType commentMode,
                 std::string debugInfo)
    : symbol_(std::move(symbol)),
      content_(std::move(content)),
      debugInfo_(std::move(debugInfo)),
      commentMode_(commentMode),
      type_(symbol_.type),
      line_(line),
      file_(std::move(file)),
      srcIndexStart_(srcIndexStart),
      srcIndexEnd_(srcIndexEnd) {
  if (type_ == GoldSymbolType::NonTerminal) {
    throw zorvik::Error("Called wrong constructor for NonTerminal");
  }
}

TokGold::TokGold(GoldSymbol symbol, std::vector<TokGoldPtr> children)
    : symbol_(std::move(symbol)), type_(symbol_.type), children_(std::move(children)) {
  if (type_ != GoldSymbolType::NonTerminal) {
    throw zorvik::Error("Called wrong constructor for token that isn't a NonTerminal");
  }
  for (const TokGoldPtr& child : children_) {
    if (!child) throw zorvik::Error("Internal Error: a NonTerminal was given a null child");
  }
}

// note [flat destruction]
// Letting the children vector go would destroy a child inside its parent's destructor,
// and a tree a million levels deep would chain a million destructors on the stack.
// Instead the destructor takes the children into a local stack; a child that this stack
// holds the last reference to gives up its own children to the stack before it is
// released, so it is destroyed with no children and nothing nests. A child still shared
// (by a token list or a parser stack) is only released: its subtree stays with its owner.
TokGold::~TokGold() {
  if (children_.empty()) return;
  std::vector<TokGoldPtr> pending = std::move(children_);
  while (!pending.empty()) {
    TokGoldPtr node = std::move(pending.back());
    pending.pop_back();
    if (node.use_count() == 1 && !node->children_.empty()) {
      for (TokGoldPtr& child : node->children_) pending.push_back(std::move(child));
      node->children_.clear();
    }
  }
}

std::string TokGold::toString() const {
  if (type_ == GoldSymbolType::Terminal) return content_;
  std::string out;
  std::vector<const TokGold*> pending{this};
  while (!pending.empty()) {
    const TokGold* node = pending.back();
    pending.pop_back();
    switch (node->type_) {
      case GoldSymbolType::NonTerminal:
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) {
          pending.push_back(it->get());
        }
        break;
      case GoldSymbolType::Terminal: out += node->content_; break;
      case GoldSymbolType::Whitespace:
      case GoldSymbolType::Eof:
      case GoldSymbolType::CommentStart:
      case GoldSymbolType::CommentEnd:
      case GoldSymbolType::CommentLine:
      case GoldSymbolType::Error: break;
      default: throwUnknownSymbolType(node->type_);
    }
  }
  return out;
}

std::string TokGold::rawText() const {
  if (children_.empty()) return content_;
  std::string out;
  std::vector<const TokGold*> pending{this};
  while (!pending.empty()) {
    const TokGold* node = pending.back();
    pending.pop_back();
    out += node->content_;
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) {
      pending.push_back(it->get());
    }
  }
  return out;
}

std::vector<TokGoldPtr> TokGold::childRange(size_t from, size_t to) const {
  if (to > children_.size() || from > to) {
    throw std::out_of_range(zorvik::format("childRange({}, {}) of a node with {} children", from,
                                           to, children_.size()));
  }
  return std::vector<TokGoldPtr>(children_.begin() + static_cast<std::ptrdiff_t>(from),
                                 children_.begin() + static_cast<std::ptrdiff_t>(to));
}

template <class T, class Compute>
const T& TokGold::cached(Known bit, T& field, Compute compute) const {
  if (!(known_ & bit)) {
    known_ |= bit;
    try {
      field = compute();
    } catch (...) {
      known_ &= static_cast<uint8_t>(~bit);
      throw;
    }
  }
  return field;
}

int32_t TokGold::line() const {
  return cached(kLineKnown, line_, [this] { return computeLine(); });
}

std::string TokGold::file() const {
  return cached(kFileKnown, file_, [this] { return computeFile(); });
}

int32_t TokGold::srcIndexStart() const {
  return cached(kSrcIndexStartKnown, srcIndexStart_, [this] { return computeSrcIndexStart(); });
}

int32_t TokGold::srcIndexEnd() const {
  return cached(kSrcIndexEndKnown, srcIndexEnd_, [this] { return computeSrcIndexEnd(); });
}

int32_t TokGold::srcLength() const {
  // Unsigned arithmetic: hand-made positions may be anything, and wrapping is defined.
  return static_cast<int32_t>(static_cast<uint32_t>(srcIndexEnd()) -
                              static_cast<uint32_t>(srcIndexStart()));
}

std::u16string TokGold::fullName() const {
  if (!fullName_) fullName_ = std::make_unique<std::u16string>();
  return cached(kFullNameKnown, *fullName_, [this] { return computeFullName(); });
}

const TokGold& TokGold::firstToken() const { return edgeToken(true); }

const TokGold& TokGold::lastToken() const { return edgeToken(false); }

const TokGold* TokGold::edgeChild(bool first) const {
  if (first) {
    for (const TokGoldPtr& child : children_) {
      if (child->qualifiesAsEdge()) return child.get();
    }
  } else {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      if ((*it)->qualifiesAsEdge()) return it->get();
    }
  }
  return nullptr;
}

// note [edge tokens without recursion]
// The first token of a nonterminal is the first token of its first qualifying child, so
// every node on the path from a node down to its first token has that same first token
// (the path ends at a token, or at a nonterminal with no qualifying child, which is its
// own first token). One walk down finds the answer, stopping early at a node that already
// knows it; a second walk along the same path stores it in every node passed, so each path
// is walked once however the tree is asked. The flags are not needed against re-entry
// here: nothing in the walk asks for the property it computes.
const TokGold& TokGold::edgeToken(bool first) const {
  const Known bit = first ? kFirstTokenKnown : kLastTokenKnown;
  auto known = [bit](const TokGold* node) { return (node->known_ & bit) != 0; };
  auto stored = [first](const TokGold* node) -> const TokGold*& {
    return first ? node->firstToken_ : node->lastToken_;
  };

  const TokGold* result = nullptr;
  for (const TokGold* node = this;;) {
    if (known(node)) {
      result = stored(node);
      break;
    }
    const TokGold* next = node->isToken() ? nullptr : node->edgeChild(first);
    if (!next) {
      result = node;
      break;
    }
    node = next;
  }
  for (const TokGold* node = this; !known(node); node = node->edgeChild(first)) {
    node->known_ |= bit;
    stored(node) = result;
    if (node == result) break;
  }
  return *result;
}

int32_t TokGold::computeLine() const {
  if (isToken() || children_.empty()) return line_;
  return firstToken().line();
}

std::string TokGold::computeFile() const {
  if (isToken() || children_.empty()) return file_;
  return firstToken().file();
}

int32_t TokGold::computeSrcIndexStart() const {
  if (isToken() || children_.empty()) return srcIndexStart_;
  return firstToken().srcIndexStart();
}

int32_t TokGold::computeSrcIndexEnd() const {
  if (isToken() || children_.empty()) return srcIndexEnd_;
  return lastToken().srcIndexEnd();
}

std::u16string TokGold::computeFullName() const {
  std::string_view kind = typeName();
  std::u16string out(kind.begin(), kind.end());  // the kind names are ASCII
  out += u'.';
  out += symbol_.name;
  return out;
}

namespace {

// Builds the output tree of `top` under `root` with a stack of its own, as trees nest a
// million levels deep: `fill` gives a node's output its attributes and children, and hands
// each child with its output to `visit`, which walks it in turn.
template <class Fill>
void buildOutTree(const TokGold& top, zorvik::OutTreeNode& root, Fill fill) {
  struct Item {
    const TokGold* node;
    zorvik::OutTreeNode* out;
  };
  std::vector<Item> pending{{&top, &root}};
  auto visit = [&pending](const TokGold& child, zorvik::OutTreeNode& out) {
    pending.push_back({&child, &out});
  };
  while (!pending.empty()) {
    Item item = pending.back();
    pending.pop_back();
    fill(*item.node, *item.out, visit);
  }
}

}  // namespace

zorvik::OutTreeNode TokGold::toTreeNode(uint32_t index) const {
  zorvik::OutTreeNode root(treeNodeLabel(index, *this));
  buildOutTree(*this, root, [](const TokGold& node, zorvik::OutTreeNode& out, auto& visit) {
    out.reserveAttributes(6);
    out.setAttribute("srcIndexStart", zorvik::toText(node.srcIndexStart()));
    out.setAttribute("srcLength", zorvik::toText(node.srcLength()));
    out.setAttribute("line", zorvik::toText(node.line()));
    out.setAttribute("type", std::string(node.typeName()));
    out.setAttribute("symbol", utf16ToUtf8(node.symbol_.name));
    if (!node.debugInfo_.empty()) out.setAttribute("debugInfo", node.debugInfo_);
    for (size_t i = 0; i < node.children_.size(); ++i) {
      const TokGold& child = *node.children_[i];
      visit(child, out.addChild(treeNodeLabel(i, child)));
    }
  });
  return root;
}

zorvik::OutTreeNode TokGold::toCompactTreeNode() const {
  zorvik::OutTreeNode root(rawText());
  buildOutTree(*this, root, [](const TokGold& node, zorvik::OutTreeNode& out, auto& visit) {
    out.setAttribute("symbol", utf16ToUtf8(node.fullName()));
    for (const TokGoldPtr& child : node.children_) visit(*child, out.addChild(child->rawText()));
  });
  return root;
}

}  // namespace pellory
