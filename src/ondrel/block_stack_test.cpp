#include "ondrel/block_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

namespace ondrel {

namespace {

// Applies the steps of `script` to `stack`, each a word: "if1" / "if0" an #if whose
// condition holds or not, "elseif1" / "elseif0" likewise, "else", "end". A condition the
// stack does not evaluate counts false, as the processor hands it over.
void run(BlockStack& stack, const std::string& script) {
  std::istringstream words(script);
  for (std::string w; words >> w;) {
    if (w == "else") {
      ASSERT_EQ(stack.continuable(0), BlockStack::Fit::Fits) << w;
      stack.applyElse();
    } else if (w == "end") {
      ASSERT_EQ(stack.closable(0), BlockStack::Fit::Fits) << w;
      stack.applyEnd();
    } else {
      const bool elseif = w.rfind("elseif", 0) == 0;
      if (elseif) {
        ASSERT_EQ(stack.continuable(0), BlockStack::Fit::Fits) << w;
      }
      stack.applyCondition(elseif, stack.evaluates(elseif) && w.back() == '1');
    }
  }
}

// The branches selected, innermost last ("10": the outer selected, the inner not).
std::string selection(const BlockStack& stack) {
  std::string s;
  for (const IfState& block : stack.blocks()) s += block.selected ? '1' : '0';
  return s;
}

}  // namespace

// Chains of #elseif and #else select the first branch that holds, and nested blocks combine.
TEST(BlockStack, SelectsTheFirstBranchThatHolds) {
  struct Case {
    const char* script;
    const char* selection;
    bool allActive;
  };
  const Case cases[] = {
      {"", "", true},
      {"if1", "1", true},
      {"if0", "0", false},
      {"if1 else", "0", false},
      {"if0 else", "1", true},
      {"if0 elseif1", "1", true},
      {"if0 elseif0 elseif1 else", "0", false},
      {"if1 elseif1", "0", false},
      {"if0 elseif1 elseif1", "0", false},
      {"if0 elseif0 else", "1", true},
      {"if1 if0 else", "11", true},
      {"if0 if1", "00", false},  // not evaluated in unselected text
      {"if0 if1 end else", "1", true},
      {"if1 if0 elseif1 end end", "", true},
      {"if0 if0 elseif1 else", "01", false},  // the #elseif's block stands in unselected text
      {"if0 else if1 elseif0 else", "10", false},
  };
  for (const Case& c : cases) {
    BlockStack stack;
    run(stack, c.script);
    EXPECT_EQ(selection(stack), c.selection) << c.script;
    EXPECT_EQ(stack.allActive(), c.allActive) << c.script;
    EXPECT_EQ(stack.depth(), std::string(c.selection).size()) << c.script;
  }
}

// Where a directive does not fit, the stack says why; blocks under the floor are out of reach.
TEST(BlockStack, TellsWhereADirectiveDoesNotFit) {
  using Fit = BlockStack::Fit;
  BlockStack stack;
  EXPECT_EQ(stack.continuable(0), Fit::NoOpenBlock);
  EXPECT_EQ(stack.closable(0), Fit::NoOpenBlock);
  run(stack, "if1");
  EXPECT_EQ(stack.continuable(0), Fit::Fits);
  EXPECT_EQ(stack.continuable(1), Fit::NoOpenBlock);
  EXPECT_EQ(stack.closable(1), Fit::NoOpenBlock);
  run(stack, "else");
  EXPECT_EQ(stack.continuable(0), Fit::InsideElse);
  EXPECT_EQ(stack.closable(0), Fit::Fits);
  run(stack, "if0");
  EXPECT_EQ(stack.continuable(1), Fit::Fits);  // the inner block is above the floor
  run(stack, "end end");
  EXPECT_EQ(stack.closable(0), Fit::NoOpenBlock);
  run(stack, "if0");
  stack.clear();
  EXPECT_TRUE(stack.empty());
  EXPECT_TRUE(stack.allActive());
}

// The count behind allActive() against a look at every block, and evaluates() against its
// rule, over random runs of directives that fit.
TEST(BlockStack, CountAgreesWithEveryBlock) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    BlockStack stack;
    for (int step = 0; step < 200; ++step) {
      const unsigned pick = random() % 5;
      const bool value = random() % 2 == 0;
      if (pick == 0 || stack.empty()) {
        EXPECT_EQ(stack.evaluates(false), stack.allActive());
        stack.applyCondition(false, stack.evaluates(false) && value);
      } else if (pick == 4) {
        stack.applyEnd();
      } else if (stack.continuable(0) == BlockStack::Fit::Fits) {
        if (pick == 1) {
          stack.applyElse();
        } else {
          const auto& blocks = stack.blocks();
          const bool outerSelected = std::all_of(blocks.begin(), blocks.end() - 1,
                                                 [](const IfState& b) { return b.selected; });
          ASSERT_EQ(stack.evaluates(true), outerSelected && !blocks.back().branchTaken);
          stack.applyCondition(true, stack.evaluates(true) && value);
        }
      }
      const auto& blocks = stack.blocks();
      ASSERT_EQ(stack.allActive(), std::all_of(blocks.begin(), blocks.end(),
                                               [](const IfState& b) { return b.selected; }))
          << "round " << round << ", step " << step;
    }
  }
}

}  // namespace ondrel
