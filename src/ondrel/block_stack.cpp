#include "ondrel/block_stack.h"

namespace ondrel {

// note [selection count]
// Text is selected when the current branch of every open block is; instead of looking at
// every block, the stack counts the blocks whose branch is not selected, and the text is
// selected when the count is 0. Each change of a block's `selected` moves the count by
// one, and a closed block takes its share with it.
//
// In a chain #if / #elseif / #else the first branch whose condition holds is selected, and
// no later one: `branchTaken` remembers that one was. Every condition is parsed wherever
// it stands (a syntax error is an error everywhere), but, as haxe does, an #if is
// evaluated only in selected text and an #elseif only when its block stands in selected
// text and no branch was taken yet; a condition not evaluated is false.

bool BlockStack::evaluates(bool elseif) const {
  if (!elseif) return allActive();
  const IfState& block = blocks_.back();
  const size_t unselectedOutside = unselected_ - (block.selected ? 0 : 1);
  return unselectedOutside == 0 && !block.branchTaken;
}

void BlockStack::applyCondition(bool elseif, bool value) {
  if (elseif) {
    IfState& block = blocks_.back();
    setSelected(block, value && !block.branchTaken);
    block.branchTaken = block.branchTaken || value;
  } else {
    blocks_.push_back(IfState{value, false, value});
    unselected_ += value ? 0 : 1;
  }
}

}  // namespace ondrel
