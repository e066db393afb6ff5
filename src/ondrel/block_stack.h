#pragma once
// BlockStack: the open #if blocks of a run, innermost last, and which of their branches are
// selected. It decides where #elseif, #else and #end fit and what they change; the
// processor turns a directive that does not fit into its error, with the position. Whether
// all text here is selected is asked at every stretch and every directive, so it is a count
// kept as the blocks change (note [selection count] in block_stack.cpp), read in one step.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrel {

/// One open `#if` block.
struct IfState {
  bool selected = false;     // the branch being read is selected by this block
  bool inElse = false;       // the block's #else has been read
  bool branchTaken = false;  // some branch of the block so far was selected: an #elseif
                             // or #else after it is not
};

class BlockStack {
 public:
  /// Whether a directive fits the open blocks.
  enum class Fit : uint8_t {
    Fits,
    NoOpenBlock,  // no block is open above the floor
    InsideElse,   // the innermost block has had its #else
  };

  /// True when every open block has its current branch selected (also with none open).
  bool allActive() const { return unselected_ == 0; }
  /// The open blocks, innermost last.
  const std::vector<IfState>& blocks() const { return blocks_; }
  size_t depth() const { return blocks_.size(); }
  bool empty() const { return blocks_.empty(); }
  /// Closes every block, as at the start of a run.
  void clear() {
    blocks_.clear();
    unselected_ = 0;
  }

  /// Where an #elseif or #else may continue the innermost block, the `floor` outermost
  /// blocks being out of reach (a directive in the code of a string cannot continue a block
  /// opened outside it).
  Fit continuable(size_t floor) const {
    if (blocks_.size() <= floor) return Fit::NoOpenBlock;
    return blocks_.back().inElse ? Fit::InsideElse : Fit::Fits;
  }
  /// Where an #end may close the innermost block, with `floor` as above.
  Fit closable(size_t floor) const {
    return blocks_.size() <= floor ? Fit::NoOpenBlock : Fit::Fits;
  }

  /// Whether the condition of an #if (`elseif` false) or of an #elseif that fits is to be
  /// evaluated here: an #if's in selected text, an #elseif's when its block stands in
  /// selected text and no branch of it was taken yet. Unevaluated, a condition counts false.
  bool evaluates(bool elseif) const;
  /// Applies a condition with the value `value`: an #if opens a block, an #elseif that
  /// fits continues the innermost one (note [selection count] in block_stack.cpp).
  void applyCondition(bool elseif, bool value);
  /// An #else that fits: its branch is selected unless an earlier one was.
  void applyElse() {
    IfState& block = blocks_.back();
    block.inElse = true;
    setSelected(block, !block.branchTaken);
    block.branchTaken = true;
  }
  /// An #end that fits: the innermost block is closed.
  void applyEnd() {
    unselected_ -= blocks_.back().selected ? 0 : 1;
    blocks_.pop_back();
  }

 private:
  // The count moves by one where a block's selection changes; which way depends on the
  // input alone, so it is counted without a branch (the unsigned sum wraps to one less when
  // a block becomes selected).
  void setSelected(IfState& block, bool selected) {
    unselected_ += static_cast<size_t>(block.selected) - static_cast<size_t>(selected);
    block.selected = selected;
  }

  std::vector<IfState> blocks_;  // the open blocks, innermost last
  size_t unselected_ = 0;        // blocks whose `selected` is false
};

}  // namespace ondrel
