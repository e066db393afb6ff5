/*
 * Tests the grammar engine's node type on small trees built by hand, with no tokeniser or parser
 * involved. token() and node() make the leaves and the inner nodes, messageOf() turns a thrown
 * zorvik::Error into text to compare, and the cases then ask the trees for texts, positions, walks
 * and dumps. Expected positions follow from the start and the text given to a token. The last case
 * repeats the text, position and dump requests on a very deep chain, where recursion could exhaust
 * the stack.
 */
#include "pellory/tokgold.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "zorvik/error.h"
#include "zorvik/outtree.h"

namespace pellory {
namespace {

const GoldSymbol kIdent{u"Ident", GoldSymbolType::Terminal, 4};
const GoldSymbol kAnd{u"&&", GoldSymbolType::Terminal, 5};
const GoldSymbol kBlank{u"Whitespace", GoldSymbolType::Whitespace, 2};
const GoldSymbol kError{u"Error", GoldSymbolType::Error, 1};
const GoldSymbol kEof{u"EOF", GoldSymbolType::Eof, 0};
const GoldSymbol kOrExpr{u"OrExpr", GoldSymbolType::NonTerminal, 9};

// The end index is the start plus the byte length of `text`, so "XY" at 6 ends at 8. Nothing here
// checks that neighbouring tokens touch.
TokGoldPtr token(const GoldSymbol& symbol, const std::string& text, int32_t start, int32_t line = 1,
                 const std::string& file = "cond") {
  return std::make_shared<TokGold>(symbol, text, file, line, start,
                                   start + static_cast<int32_t>(text.size()), GoldCommentType::None,
                                   "commentMode: 0");
}

TokGoldPtr node(std::vector<TokGoldPtr> children) {
  return std::make_shared<TokGold>(kOrExpr, std::move(children));
}

// Only zorvik::Error is caught, so an exception of another type leaves the helper and fails the
// test. The text "(no error)" makes a missing throw show up as an ordinary string mismatch.
template <class T>
std::string messageOf(T&& action) {
  try {
    action();
  } catch (const zorvik::Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(TokGold, ConstructorsRefuseTheOtherKind) {
  EXPECT_EQ(messageOf([] { token(kOrExpr, "x", 0); }), "Called wrong constructor for NonTerminal");
  EXPECT_EQ(messageOf([] { TokGold(kIdent, {}); }),
            "Called wrong constructor for token that isn't a NonTerminal");
  EXPECT_EQ(messageOf([] { TokGold(kOrExpr, {nullptr}); }),
            "Internal Error: a NonTerminal was given a null child");
}

TEST(TokGold, TokenHoldsWhatItWasGiven) {
  // Built without token() because that helper fixes the comment mode at None.
  TokGoldPtr t = std::make_shared<TokGold>(kIdent, "AB", "f.hx", 3, 10, 12, GoldCommentType::Line,
                                           "commentMode: 1");
  EXPECT_EQ(t->type(), GoldSymbolType::Terminal);
  EXPECT_EQ(t->name(), u"Ident");
  EXPECT_EQ(t->id(), 4);
  EXPECT_EQ(t->typeName(), "Terminal");
  EXPECT_EQ(t->commentMode(), GoldCommentType::Line);
  EXPECT_EQ(t->debugInfo(), "commentMode: 1");
  EXPECT_EQ(t->file(), "f.hx");
  EXPECT_EQ(t->line(), 3);
  EXPECT_EQ(t->srcIndexStart(), 10);
  EXPECT_EQ(t->srcIndexEnd(), 12);
  EXPECT_EQ(t->srcLength(), 2);
  EXPECT_EQ(&t->firstToken(), t.get());
  EXPECT_EQ(&t->lastToken(), t.get());
  EXPECT_EQ(t->childCount(), 0u);
}

TEST(TokGold, NonterminalDerivesPositionsAndTextsFromItsTokens) {
  TokGoldPtr ab = token(kIdent, "AB", 0);
  TokGoldPtr xy = token(kIdent, "XY", 6);
  // The tokens touch: 0-2, 2-3, 3-5, 5-6 and 6-8. Hence srcLength() is 8, as long as the raw text,
  // while toString() drops the blank and the error token and keeps 6 characters.
  TokGoldPtr n = node({ab, token(kBlank, " ", 2), token(kAnd, "&&", 3), token(kError, "$", 5), xy});
  EXPECT_EQ(n->srcIndexStart(), 0);
  EXPECT_EQ(n->srcIndexEnd(), 8);
  EXPECT_EQ(n->srcLength(), 8);
  EXPECT_EQ(n->line(), 1);
  EXPECT_EQ(n->file(), "cond");
  EXPECT_EQ(n->toString(), "AB&&XY");
  EXPECT_EQ(n->rawText(), "AB &&$XY");
  EXPECT_EQ(&n->firstToken(), ab.get());
  EXPECT_EQ(&n->lastToken(), xy.get());
}

TEST(TokGold, PositionsComeFromTheFirstAndLastTokenOfTheWholeSubtree) {
  TokGoldPtr first = token(kIdent, "a", 4, 2, "first.hx");
  TokGoldPtr last = token(kIdent, "b", 9, 3, "last.hx");
  TokGoldPtr empty = node({});
  // From the front the walk passes over `empty`, enters the second child and goes down through its
  // first child to `first`. From the back it passes over the last node({}) and reaches `last`,
  // which ends at 9 + 1 = 10.
  TokGoldPtr n =
      node({empty, node({node({first}), token(kIdent, "m", 6)}), node({last}), node({})});
  EXPECT_EQ(&n->firstToken(), first.get());  // the childless nonterminals do not qualify
  EXPECT_EQ(&n->lastToken(), last.get());
  EXPECT_EQ(n->line(), 2);
  EXPECT_EQ(n->file(), "first.hx");
  EXPECT_EQ(n->srcIndexStart(), 4);
  EXPECT_EQ(n->srcIndexEnd(), 10);
  EXPECT_EQ(&empty->firstToken(), empty.get());
}

TEST(TokGold, NonterminalOverChildlessNonterminalsIsItsOwnFirstToken) {
  TokGoldPtr inner = node({});
  TokGoldPtr n = node({inner});
  EXPECT_EQ(&n->firstToken(), n.get());
  EXPECT_EQ(&n->lastToken(), n.get());
  // Being its own first token, the node falls back on its stored fields, 0 and empty for a
  // nonterminal.
  EXPECT_EQ(n->line(), 0);
  EXPECT_EQ(n->file(), "");
  EXPECT_EQ(n->srcLength(), 0);
  EXPECT_EQ(n->toString(), "");
  EXPECT_EQ(n->rawText(), "");

  // One level is looked at: the middle node qualifies, and reports as its own first token.
  TokGoldPtr middle = node({node({})});
  // `middle` has a child, so the walk from the front enters it and does not come back to try "z"
  // when nothing below qualifies. The start is therefore 0 from `middle`, while the end is 7 + 1 =
  // 8 from "z".
  TokGoldPtr top = node({middle, token(kIdent, "z", 7)});
  EXPECT_EQ(&top->firstToken(), middle.get());
  EXPECT_EQ(top->line(), 0);
  EXPECT_EQ(top->srcIndexStart(), 0);
  EXPECT_EQ(top->srcIndexEnd(), 8);
}

TEST(TokGold, OnlyTerminalsHaveText) {
  EXPECT_EQ(token(kEof, "", 0)->toString(), "");
  TokGoldPtr error = token(kError, "$$", 0);
  EXPECT_EQ(error->toString(), "");
  EXPECT_EQ(error->rawText(), "$$");
  EXPECT_EQ(token(kBlank, " \t", 0)->toString(), "");
}

TEST(TokGold, UnknownKindFailsTextConversionButNotRawText) {
  const GoldSymbol odd{u"Odd", static_cast<GoldSymbolType>(8), 3};
  TokGoldPtr t = token(odd, "??", 0);
  EXPECT_EQ(messageOf([&] { t->toString(); }), "Unknown GoldSymbolType: #8");
  EXPECT_EQ(t->rawText(), "??");
  TokGoldPtr parent = node({token(kIdent, "a", 0), t});
  EXPECT_EQ(messageOf([&] { parent->toString(); }), "Unknown GoldSymbolType: #8");
  EXPECT_EQ(parent->rawText(), "a??");
  EXPECT_THROW(t->typeName(), zorvik::Error);
  // The known flag goes up before the name is computed, so it has to come down on the throw;
  // otherwise the second request would skip the computation.
  EXPECT_THROW(t->fullName(), zorvik::Error);
  EXPECT_THROW(t->fullName(), zorvik::Error);  // a failed request leaves nothing cached
}

TEST(TokGold, ChildAccessIsChecked) {
  TokGoldPtr a = token(kIdent, "a", 0), b = token(kIdent, "b", 1), c = token(kIdent, "c", 2);
  TokGoldPtr n = node({a, b, c});
  EXPECT_EQ(n->childRange(0, n->childCount()), (std::vector<TokGoldPtr>{a, b, c}));
  EXPECT_EQ(n->childRange(1, 2), (std::vector<TokGoldPtr>{b}));
  // The range is half-open, so 3..3 at childCount() is valid and empty, while 4 is past the end.
  EXPECT_TRUE(n->childRange(3, 3).empty());
  EXPECT_THROW(n->childRange(2, 1), std::out_of_range);
  EXPECT_THROW(n->childRange(0, 4), std::out_of_range);
  EXPECT_EQ(n->child(2), c);
  EXPECT_THROW(n->child(n->childCount()), std::out_of_range);
}

TEST(TokGold, FullNameIsKindDotName) {
  TokGoldPtr n = node({});
  // fullName() returns a copy, so appending to it must leave the cached name as it was.
  std::u16string name = n->fullName();
  EXPECT_EQ(name, u"NonTerminal.OrExpr");
  name += u"!";
  EXPECT_EQ(n->fullName(), u"NonTerminal.OrExpr");
  EXPECT_EQ(token(kIdent, "a", 0)->fullName(), u"Terminal.Ident");
}

TEST(TokGold, ForEachChildStopsAtTheFirstNonZeroResult) {
  TokGoldPtr n = node({token(kIdent, "a", 0), token(kIdent, "b", 1), token(kIdent, "c", 2)});
  std::vector<size_t> seen;
  // A visitor with a plain size_t takes the same branch as one with size_t&, but its copy of the
  // index cannot move the walk. The 5 returned at index 1 ends the walk before "c".
  EXPECT_EQ(n->forEachChild([&](size_t i, const TokGoldPtr&) {
    seen.push_back(i);
    return i == 1 ? 5 : 0;
  }),
            5);
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));

  seen.clear();
  EXPECT_EQ(n->forEachChildReverse([&](size_t i, const TokGoldPtr&) {
    seen.push_back(i);
    return 0;
  }),
            0);
  EXPECT_EQ(seen, (std::vector<size_t>{2, 1, 0}));

  std::string texts;
  n->forEachChildReverse([&](const TokGoldPtr& child) {
    texts += child->rawText();
    return 0;
  });
  EXPECT_EQ(texts, "cba");
}

TEST(TokGold, ForEachChildWithTheIndexByReferenceMovesTheWalk) {
  TokGoldPtr n = node(
      {token(kIdent, "a", 0), token(kIdent, "b", 1), token(kIdent, "c", 2), token(kIdent, "d", 3)});
  std::string texts;
  n->forEachChild([&](size_t& i, const TokGoldPtr& child) {
    texts += child->rawText();
    // The loop still adds 1 after the visit, so setting 2 continues at 3, the "d".
    if (i == 0) i = 2;  // skip b and c
    return 0;
  });
  EXPECT_EQ(texts, "ad");

  texts.clear();
  n->forEachChildReverse([&](size_t& i, const TokGoldPtr& child) {
    texts += child->rawText();
    // The reverse loop first lowers 99 to 98, then finds it is not below the child count 4 and
    // stops.
    if (i == 2) i = 99;  // outside the children: the walk ends
    return 0;
  });
  EXPECT_EQ(texts, "dc");
}

TEST(TokGold, TreeNodeDump) {
  TokGoldPtr n = node({token(kIdent, "AB", 0), token(kAnd, "&&", 3), node({})});
  // The 7 numbers only the top node; children are numbered by position. The childless last child
  // does not qualify, so the end comes from "&&": 3 + 2 = 5. The gap at index 2 counts in
  // srcLength but adds nothing to the raw text "AB&&".
  EXPECT_EQ(zorvik::toXml(n->toTreeNode(7)),
            "<node name=\"7: OrExpr\" line=\"1\" srcIndexStart=\"0\" srcLength=\"5\" "
            "symbol=\"OrExpr\" type=\"NonTerminal\">\n"
            "  <node name=\"0: Ident\" debugInfo=\"commentMode: 0\" line=\"1\" "
            "srcIndexStart=\"0\" srcLength=\"2\" symbol=\"Ident\" type=\"Terminal\"/>\n"
            "  <node name=\"1: &amp;&amp;\" debugInfo=\"commentMode: 0\" line=\"1\" "
            "srcIndexStart=\"3\" srcLength=\"2\" symbol=\"&amp;&amp;\" type=\"Terminal\"/>\n"
            "  <node name=\"2: OrExpr\" line=\"0\" srcIndexStart=\"0\" srcLength=\"0\" "
            "symbol=\"OrExpr\" type=\"NonTerminal\"/>\n"
            "</node>\n");
  EXPECT_EQ(zorvik::toJson(n->toCompactTreeNode()),
            "{\"name\":\"AB&&\",\"attributes\":{\"symbol\":\"NonTerminal.OrExpr\"},\"children\":["
            "{\"name\":\"AB\",\"attributes\":{\"symbol\":\"Terminal.Ident\"},\"children\":[]},"
            "{\"name\":\"&&\",\"attributes\":{\"symbol\":\"Terminal.&&\"},\"children\":[]},"
            "{\"name\":\"\",\"attributes\":{\"symbol\":\"NonTerminal.OrExpr\"},\"children\":[]}"
            "]}");
}

TEST(TokGold, DestroyingAParentKeepsSubtreesThatAreStillShared) {
  TokGoldPtr leaf = token(kIdent, "kept", 0);
  // `shared` is held both here and by the tree in the inner scope. When that tree goes, taking it
  // apart must stop at a node with another owner, or `shared` would lose its children.
  TokGoldPtr shared = node({node({leaf})});
  { TokGoldPtr parent = node({node({shared}), token(kIdent, "x", 9)}); }
  // An assertion, since child(0) on the next line would throw on an emptied node.
  ASSERT_EQ(shared->childCount(), 1u);
  EXPECT_EQ(shared->child(0)->child(0), leaf);
  EXPECT_EQ(shared->toString(), "kept");
}

// A chain a million nonterminals deep with one token at the bottom: every texts, position
// and first or last token asked of the top walks the whole depth.
TEST(TokGold, MillionLevelsDeepTreeWorksWithoutRecursion) {
  constexpr int32_t kDepth = 1000000;
  TokGoldPtr bottom = token(kIdent, "A", 17, 3, "deep.hx");
  TokGoldPtr tree = node({bottom});
  // Each pass wraps the tree once more, so together with the first node there are kDepth
  // nonterminals over `bottom`.
  for (int32_t level = 1; level < kDepth; ++level) tree = node({tree});

  EXPECT_EQ(tree->toString(), "A");
  EXPECT_EQ(tree->rawText(), "A");
  EXPECT_EQ(&tree->firstToken(), bottom.get());
  EXPECT_EQ(&tree->lastToken(), bottom.get());
  EXPECT_EQ(tree->line(), 3);
  EXPECT_EQ(tree->file(), "deep.hx");
  EXPECT_EQ(tree->srcIndexStart(), 17);
  EXPECT_EQ(tree->srcIndexEnd(), 18);
  EXPECT_EQ(tree->child(0)->child(0)->srcIndexStart(), 17);

  std::string xml = zorvik::toXml(tree->toTreeNode(0));
  EXPECT_EQ(xml.compare(0, 19, "<node name=\"0: OrEx"), 0);
  EXPECT_NE(xml.find("<node name=\"0: Ident\" debugInfo=\"commentMode: 0\" line=\"3\" "
                     "srcIndexStart=\"17\" srcLength=\"1\""),
            std::string::npos);

  // The test must be the sole owner, otherwise reset() would not destroy the chain here. A count
  // of 1 on `bottom` afterwards shows that the node above it has let go.
  EXPECT_EQ(tree.use_count(), 1);
  tree.reset();  // a million levels freed here
  EXPECT_EQ(bottom.use_count(), 1);
  EXPECT_EQ(bottom->rawText(), "A");
}

}  // namespace
}  // namespace pellory
