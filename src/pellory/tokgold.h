#pragma once
// TokGold, the one node type of the grammar engine: a token made by the tokeniser, or a
// nonterminal node made by the parser for a reduced rule, holding the nodes the rule's
// right-hand side matched. Nodes are shared by the token list, the parser's stacks and
// the finished tree, hence TokGoldPtr.
//
// A parse tree is as deep as its input's nesting, so nothing here recurses over the tree:
// texts are gathered with explicit stacks, first and last tokens are found by walking down
// one path, and destruction takes subtrees apart in a loop (see note [flat destruction]).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pellory/base.h"
#include "zorvik/outtree.h"

namespace pellory {

/// The tokeniser's comment mode, recorded in every token.
enum class GoldCommentType : int32_t {
  None = 0,   // not inside a comment
  Line = 1,   // inside a line comment
  Block = 2,  // inside a block comment
};

class TokGold;
using TokGoldPtr = std::shared_ptr<TokGold>;

class TokGold {
 public:
  /// A token. Throws zorvik::Error "Called wrong constructor for NonTerminal" when `symbol`
  /// is of kind NonTerminal.
  TokGold(GoldSymbol symbol, std::string content, std::string file, int32_t line,
          int32_t srcIndexStart, int32_t srcIndexEnd, GoldCommentType commentMode,
          std::string debugInfo);
  /// A nonterminal node holding `children` in right-hand-side order. Throws zorvik::Error
  /// "Called wrong constructor for token that isn't a NonTerminal" for any other kind.
  TokGold(GoldSymbol symbol, std::vector<TokGoldPtr> children);
  /// Frees the subtree without recursion, whatever its depth.
  virtual ~TokGold();
  TokGold(const TokGold&) = delete;
  TokGold& operator=(const TokGold&) = delete;

  /// The text of the subtree's Terminal tokens, in order; whitespace, comment, error and
  /// end-of-input tokens give nothing. Throws zorvik::Error "Unknown GoldSymbolType: #N"
  /// when the node or a node below it has a kind outside 0..7.
  std::string toString() const;
  /// The subtree's whole text: the content of every token in it, whatever its kind.
  std::string rawText() const;

  /// A token's own text, without a copy (empty for a nonterminal); lives as long as the node.
  const std::string& content() const { return content_; }
  /// The maker's diagnostic text (the tokeniser writes "commentMode: N").
  std::string debugInfo() const { return debugInfo_; }
  /// The comment mode in which the tokeniser read the token; None for a nonterminal.
  GoldCommentType commentMode() const { return commentMode_; }
  /// The node's kind, as its symbol gives it.
  GoldSymbolType type() const { return type_; }
  /// The symbol's name.
  std::u16string name() const { return symbol_.name; }
  /// The symbol's index in the grammar's symbolTable.
  int32_t id() const { return symbol_.id; }
  /// symbolTypeName(type()); throws its error for a kind outside 0..7.
  std::string_view typeName() const { return symbolTypeName(type_); }

  /// Child `index`; throws std::out_of_range when index >= childCount().
  const TokGoldPtr& child(size_t index) const { return children_.at(index); }
  /// Number of children (0 for a token).
  size_t childCount() const { return children_.size(); }
  /// The children in order.
  const std::vector<TokGoldPtr>& children() const { return children_; }
  /// Children from..to-1; throws std::out_of_range when to > childCount() or from > to.
  std::vector<TokGoldPtr> childRange(size_t from, size_t to) const;

  /// Calls `visit` for each child, first to last, and returns the first result that is not
  /// 0 (0 after a full walk). Three forms, told apart by what `visit` takes:
  ///   (size_t& index, const TokGoldPtr&)  the walk's own index: moving it moves the walk
  ///   (size_t index, const TokGoldPtr&)   a copy of the index
  ///   (const TokGoldPtr&)                 the child only
  /// The walk ends when the index leaves 0..childCount()-1.
  template <class Visitor>
  int forEachChild(Visitor&& visit) const;
  /// As forEachChild, last child to first.
  template <class Visitor>
  int forEachChildReverse(Visitor&& visit) const;

  // Cached properties: computed on first request, then kept. The flag is set before the
  // computation runs, so a computation that comes back to the same property of the same
  // node gets the stored field (0 or empty) instead of recursing.

  /// 1-based line of the first character; derived from firstToken() for a nonterminal.
  int32_t line() const;
  /// Name of the source; derived from firstToken() for a nonterminal.
  std::string file() const;
  /// 0-based index of the first character; derived from firstToken() for a nonterminal.
  int32_t srcIndexStart() const;
  /// Index just past the last character; derived from lastToken() for a nonterminal.
  int32_t srcIndexEnd() const;
  /// srcIndexEnd() - srcIndexStart(), in 32-bit two's complement.
  int32_t srcLength() const;
  /// The first token of the subtree: the node itself for a token; for a nonterminal the
  /// first token of its first child that is a token or has children, or itself when no
  /// child qualifies.
  const TokGold& firstToken() const;
  /// The mirror image of firstToken(), looking at the children last to first.
  const TokGold& lastToken() const;
  /// typeName(), '.', name(): u"NonTerminal.OrExpr".
  std::u16string fullName() const;

  /// Tree-dump node "index: name" with the attributes srcIndexStart, srcLength, line, type,
  /// symbol and (when not empty) debugInfo, and a child node per child, numbered by its
  /// index. Built without recursion.
  zorvik::OutTreeNode toTreeNode(uint32_t index) const;
  /// Tree-dump node named with rawText(), the attribute symbol = fullName(), and a child
  /// node per child. Each node carries its subtree's text, so the result grows with depth
  /// times text: use toTreeNode for deep trees.
  zorvik::OutTreeNode toCompactTreeNode() const;

 protected:
  // The computations behind the cached properties; a token and a childless nonterminal
  // give their stored fields.
  virtual int32_t computeLine() const;
  virtual std::string computeFile() const;
  virtual int32_t computeSrcIndexStart() const;
  virtual int32_t computeSrcIndexEnd() const;
  virtual std::u16string computeFullName() const;

 private:
  bool isToken() const { return type_ != GoldSymbolType::NonTerminal; }
  // Whether firstToken()/lastToken() of a parent may descend into this node.
  bool qualifiesAsEdge() const { return isToken() || !children_.empty(); }
  // The first (or last) child that qualifiesAsEdge(), or null.
  const TokGold* edgeChild(bool first) const;
  // firstToken() and lastToken(), walking one path down without recursion.
  const TokGold& edgeToken(bool first) const;

  GoldSymbol symbol_;      // a copy of the grammar symbol: name, kind, index
  std::string content_;    // a token's text as in the source; empty otherwise
  std::string debugInfo_;  // free text from the maker
  GoldCommentType commentMode_ = GoldCommentType::None;  // tokeniser's mode for the token
  GoldSymbolType type_;                                  // symbol_.type
  std::vector<TokGoldPtr> children_;  // a nonterminal's children; empty for a token

  // Cached properties with their flags. The node pointers are non-owning: they point into
  // the node's own subtree (or at the node itself), which lives as long as the node.
  mutable int32_t line_ = 0;           // given for a token
  mutable std::string file_;           // given for a token
  mutable int32_t srcIndexStart_ = 0;  // given for a token
  mutable int32_t srcIndexEnd_ = 0;    // given for a token
  mutable const TokGold* firstToken_ = nullptr;
  mutable const TokGold* lastToken_ = nullptr;
  mutable std::unique_ptr<std::u16string> fullName_;  // rarely asked for: kept out of line
  mutable uint8_t known_ = 0;  // one flag per cached property, the bits of Known

  enum Known : uint8_t {
    kLineKnown = 1,
    kFileKnown = 2,
    kSrcIndexStartKnown = 4,
    kSrcIndexEndKnown = 8,
    kFirstTokenKnown = 16,
    kLastTokenKnown = 32,
    kFullNameKnown = 64,
  };
  // Runs `compute` into `field` unless the flag `bit` is set; the flag goes up first (see
  // the cached properties above) and comes down again when the computation throws, so a
  // failed request changes nothing.
  template <class T, class Compute>
  const T& cached(Known bit, T& field, Compute compute) const;
};

template <class Visitor>
int TokGold::forEachChild(Visitor&& visit) const {
  for (size_t index = 0; index < children_.size(); ++index) {
    int result;
    if constexpr (std::is_invocable_v<Visitor&, size_t&, const TokGoldPtr&>) {
      result = visit(index, children_[index]);
    } else {
      result = visit(children_[index]);
    }
    if (result != 0) return result;
  }
  return 0;
}

template <class Visitor>
int TokGold::forEachChildReverse(Visitor&& visit) const {
  for (size_t index = children_.size(); index-- > 0 && index < children_.size();) {
    int result;
    if constexpr (std::is_invocable_v<Visitor&, size_t&, const TokGoldPtr&>) {
      result = visit(index, children_[index]);
    } else {
      result = visit(children_[index]);
    }
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace pellory
