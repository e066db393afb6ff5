/*
 * Runs GoldParser in two ways. Most cases lex real text with GoldLexer and parse the tokens with a
 * compiled grammar, then look at the tree, the stacks, ruleHistory or the trace. The later cases
 * feed small tables and tokens built by hand, because a consistent grammar cannot reach those
 * internal errors. Failures are compared as text: parseOutcome turns a zorvik::Error into its
 * message and a normal return into "ok".
 */
#include "pellory/parser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "pellory/test_grammars.h"
#include "pellory/utf16.h"
#include "zorvik/error.h"

namespace pellory {
namespace {

using testing::commentLanguage;
using testing::exprLanguage;

// The parse's error message, or "ok".
std::string parseOutcome(GoldParser& parser, const std::vector<TokGoldPtr>& tokens,
                         const GoldLanguage& lang) {
  // Only zorvik::Error becomes text. A std::out_of_range from a bad table index passes through,
  // which the EXPECT_THROW checks at the end rely on.
  try {
    parser.parse(tokens, lang, "", nullptr);
  } catch (const zorvik::Error& e) {
    return e.what();
  }
  return "ok";
}

// Lexer, tokens and tree are gone on return, so this suits cases that need only the message.
std::string parseText(const std::string& text, const GoldLanguage& lang = exprLanguage()) {
  GoldLexer lexer;
  GoldParser parser;
  return parseOutcome(parser, lexer.lex(text, lang, ""), lang);
}

TEST(GoldParser, AcceptsWithTheRootAloneOnTheStacks) {
  const GoldLanguage& lang = exprLanguage();
  GoldLexer lexer;
  GoldParser parser;
  const auto& tokens = lexer.lex(" (AB)", lang, "");
  // Whitespace, "(", "AB", ")" and the end of input, so the identifier is tokens[2].
  ASSERT_EQ(tokens.size(), 5u);
  const auto& result = parser.parse(tokens, lang, "", &lexer);
  ASSERT_NE(parser.parseTree, nullptr);
  // The result is the parser's own stack, not a copy, so the next parse changes it.
  EXPECT_EQ(&result, &parser.tokenStack);
  ASSERT_EQ(parser.tokenStack.size(), 1u);
  EXPECT_EQ(parser.tokenStack[0], parser.parseTree);
  // An entry holds the state from before its push, and the root was pushed on top of the initial
  // state.
  EXPECT_EQ(parser.stateStack, (std::vector<int32_t>{lang.initialLALRState}));
  EXPECT_EQ(parser.parseTree->id(), lang.startSymbolIndex);
  EXPECT_EQ(parser.parseTree->name(), u"Expr");
  EXPECT_EQ(parser.parseTree->toString(), "(AB)");
  // The blank at index 0 is not in the tree; the root takes its start from its first token, "(" at
  // 1.
  EXPECT_EQ(parser.parseTree->srcIndexStart(), 1);
  EXPECT_EQ(parser.lexer, &lexer);
  EXPECT_EQ(parser.lang, &lang);
  // Every reduction is recorded; the last one made the root.
  ASSERT_FALSE(parser.ruleHistory.empty());
  const GoldRule& last = lang.ruleTable.at(static_cast<size_t>(parser.ruleHistory.back()));
  EXPECT_EQ(last.symbolIndex, lang.startSymbolIndex);
  // The tree's tokens are the lexer's.
  // Down the chain of one-child nodes, into the middle of "(" Expr ")", to the Ident.
  const TokGold* node = parser.parseTree.get();
  while (node->childCount() > 0) node = node->child(node->childCount() == 3 ? 1 : 0).get();
  // Compares addresses: the tree shares the token objects of the list instead of copying them.
  EXPECT_EQ(node, tokens[2].get());
}

TEST(GoldParser, ParseErrorNamesTheTokenByItsIndexInTheWholeList) {
  std::string message = parseText(" (AB XY)");
  EXPECT_EQ(message.rfind("Parse error: LALR state #", 0), 0u) << message;
  // Whitespace counts: blank 0, "(" 1, "AB" 2, blank 3, "XY" 4. The text before the comma is cut
  // off because the state number depends on the compiled tables.
  EXPECT_EQ(message.substr(message.find(',')), ", Token #4 (\"Ident\") \"XY\"");
}

TEST(GoldParser, ListOfOnlyTheEndOfInputFailsAtTokenZero) {
  std::string message = parseText("");
  EXPECT_EQ(message.substr(message.find(',')), ", Token #0 (\"EOF\") \"\"") << message;
}

TEST(GoldParser, PassesOverWhitespaceAndErrorTokens) {
  const GoldLanguage& lang = exprLanguage();
  GoldLexer lexer;
  GoldParser plain, noisy;
  plain.parse(lexer.lex("AB", lang, ""), lang, "", nullptr);
  // The blanks and the ";", which no terminal matches, must leave no mark on the reductions or the
  // tree.
  noisy.parse(lexer.lex(" AB ;", lang, ""), lang, "", nullptr);
  EXPECT_EQ(noisy.ruleHistory, plain.ruleHistory);
  EXPECT_EQ(noisy.parseTree->rawText(), "AB");
}

TEST(GoldParser, FailedParseLeavesNoTree) {
  const GoldLanguage& lang = exprLanguage();
  GoldLexer lexer;
  GoldParser parser;
  ASSERT_EQ(parseOutcome(parser, lexer.lex("A && B", lang, ""), lang), "ok");
  ASSERT_NE(parser.parseTree, nullptr);
  // The same parser is used again, so the tree of the successful run has to be dropped by the
  // failing one.
  EXPECT_NE(parseOutcome(parser, lexer.lex("A &&", lang, ""), lang), "ok");
  EXPECT_EQ(parser.parseTree, nullptr);
  EXPECT_FALSE(parser.tokenStack.empty());  // the stacks stay as the error found them
  EXPECT_EQ(parser.tokenStack.size(), parser.stateStack.size());
}

TEST(GoldParser, SkipsCommentsAndFailsWhenTheListEndsInOne) {
  const GoldLanguage& lang = commentLanguage();
  // The ")" would be a parse error if the comment's contents reached the tables.
  EXPECT_EQ(parseText("a /* b ) */ && b", lang), "ok");
  // Each line comment is closed by its line break, the second one just before the end of input.
  // Without that break, as in "a // b" below, the list ends inside the comment.
  EXPECT_EQ(parseText("a // ( ! \n && b // x\n", lang), "ok");
  EXPECT_EQ(parseText("a */ && b", lang), "ok");  // a CommentEnd outside a comment
  EXPECT_EQ(parseText("a /* b", lang), "Unexpected EOF");
  EXPECT_EQ(parseText("a // b", lang), "Unexpected EOF");
  EXPECT_EQ(parseText("a //", lang), "Unexpected EOF");
}

TEST(GoldParser, ListWithoutEndOfInputFails) {
  const GoldLanguage& lang = exprLanguage();
  GoldLexer lexer;
  std::vector<TokGoldPtr> tokens = lexer.lex("A", lang, "");
  // The end-of-input token is the last of the list.
  tokens.pop_back();
  GoldParser parser;
  EXPECT_EQ(parseOutcome(parser, tokens, lang), "Unexpected EOF");
}

TEST(GoldParser, EmptyRuleReducesToANodeWithoutChildren) {
  auto lang = testing::compileLanguage(
      "\"Start Symbol\" = <S>\n"
      "Ident = {Letter}+\n"
      "<S> ::= <Opt> Ident\n"
      "<Opt> ::= '!' |\n");
  GoldLexer lexer;
  GoldParser parser;
  parser.parse(lexer.lex("x", *lang, ""), *lang, "", nullptr);
  // An empty <Opt> still takes its place as a child, so child positions follow the rule whatever
  // the input leaves out.
  ASSERT_EQ(parser.parseTree->childCount(), 2u);
  EXPECT_EQ(parser.parseTree->child(0)->name(), u"Opt");
  EXPECT_EQ(parser.parseTree->child(0)->childCount(), 0u);
  EXPECT_EQ(parser.parseTree->toString(), "x");

  // Stopped by a parse error after "x": the empty node sits on the initial state.
  EXPECT_NE(parseOutcome(parser, lexer.lex("x y", *lang, ""), *lang), "ok");
  // The entries are Opt and "x". S can be reduced only before the end of input, so "y" stops the
  // run with both still on the stack.
  ASSERT_EQ(parser.stateStack.size(), 2u);
  EXPECT_EQ(parser.stateStack[0], lang->initialLALRState);
  EXPECT_EQ(parser.tokenStack[0]->name(), u"Opt");
  EXPECT_EQ(parser.tokenStack[0]->childCount(), 0u);
}

TEST(GoldParser, TraceShowsEveryAction) {
  auto lang = testing::compileLanguage("\"Start Symbol\" = <S>\n<S> ::= a\n");
  GoldLexer lexer;
  GoldParser parser;
  parser.parse(lexer.lex("a", *lang, ""), *lang, "", nullptr);
  EXPECT_EQ(parser.trace(), "");
  parser.setTracing(true);
  parser.parse(lexer.lex("a", *lang, ""), *lang, "", nullptr);
  // A goto has no line of its own: reducing rule 0 uncovers state 0, whose goto for S leads to the
  // state 2 of the last line.
  EXPECT_EQ(parser.trace(),
            "state 0, token a, shift 1\n"
            "state 1, token EOF, reduce rule 0\n"
            "state 2, token EOF, accept\n");
}

TEST(GoldParser, ParsesAConditionNestedAMillionDeep) {
  const GoldLanguage& lang = exprLanguage();
  // Deep enough that one call per level would overflow an ordinary call stack, so parsing,
  // toString, the search for the last token and the destruction of the tree must all do without
  // recursion.
  constexpr size_t kDepth = 1000000;
  std::string text = std::string(kDepth, '!') + "A";
  GoldLexer lexer;
  GoldParser parser;
  parser.parse(lexer.lex(text, lang, ""), lang, "", nullptr);
  ASSERT_NE(parser.parseTree, nullptr);
  EXPECT_EQ(parser.parseTree->srcIndexEnd(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(parser.parseTree->toString(), text);
  EXPECT_EQ(parser.parseTree->lastToken().rawText(), "A");
  parser.parse(lexer.lex("((B))", lang, ""), lang, "", nullptr);  // frees the deep tree
  EXPECT_EQ(parser.parseTree->toString(), "((B))");
}

// Hand-made tables for the messages that only inconsistent tables give. Symbols: EOF, Error,
// the terminal "a" and the nonterminal S; rule 0 is S ::= a. The consistent tables are
//   state 0: a shift 1, S goto 2;  state 1: EOF reduce 0;  state 2: EOF accept.
struct HandTables {
  // The head's symbol index, then those of the right side.
  std::vector<GoldRule> rules{{3, {2}}};
  // A state's number is its position here. An action is symbol index, type and target; the target
  // is a state for a shift or goto and a rule for a reduce.
  std::vector<GoldLALRState> states{
      {{{2, GoldLALRAction::Type::Shift, 1}, {3, GoldLALRAction::Type::Goto, 2}}},
      {{{0, GoldLALRAction::Type::Reduce, 0}}},
      {{{0, GoldLALRAction::Type::Accept, 0}}}};

  // Copies the tables, so a case can alter its HandTables freely before the call.
  GoldLanguage language() const {
    GoldFile file;
    file.symbolTable = {{u"EOF", GoldSymbolType::Eof, 0},
                        {u"Error", GoldSymbolType::Error, 1},
                        {u"a", GoldSymbolType::Terminal, 2},
                        {u"S", GoldSymbolType::NonTerminal, 3}};
    file.ruleTable = rules;
    file.lalrTable = states;
    return GoldLanguage("hand", std::move(file));
  }
};

// `mode` applies to the "a" token only. More than one end-of-input token gives a list that runs on
// after the accept.
std::vector<TokGoldPtr> handTokens(size_t eofTokens = 1,
                                   GoldCommentType mode = GoldCommentType::None) {
  std::vector<TokGoldPtr> tokens{std::make_shared<TokGold>(
      GoldSymbol{u"a", GoldSymbolType::Terminal, 2}, "a", "", 1, 0, 1, mode, "")};
  for (size_t i = 0; i < eofTokens; ++i) {
    tokens.push_back(std::make_shared<TokGold>(GoldSymbol{u"EOF", GoldSymbolType::Eof, 0}, "", "",
                                               1, 1, 1, GoldCommentType::None, ""));
  }
  return tokens;
}

std::string handOutcome(const HandTables& tables, size_t eofTokens = 1) {
  GoldParser parser;
  // The temporary language lives until this full expression ends, which covers the parse; the
  // parser's `lang` must not be followed after that.
  return parseOutcome(parser, handTokens(eofTokens), tables.language());
}

TEST(GoldParser, CommentsFollowTokenKindsNotTheLexersModes) {
  GoldParser parser;
  // The "a" claims to be inside a block comment, but it is a Terminal with no CommentStart before
  // it, so it is parsed.
  EXPECT_EQ(parseOutcome(parser, handTokens(1, GoldCommentType::Block), HandTables().language()),
            "ok");
}

TEST(GoldParser, InconsistentTablesGiveTheirMessages) {
  using Type = GoldLALRAction::Type;
  // Each case below alters a copy of these tables, so its message has a single cause.
  HandTables good;
  EXPECT_EQ(handOutcome(good), "ok");
  // The accept comes at token #1, with #2 still unread.
  EXPECT_EQ(handOutcome(good, 2),
            "Internal Error: Extra tokens exist beyond end of parsing. Current token: #1 of 3");

  HandTables early = good;  // reduce before anything was shifted
  early.states[0].actions[0] = {2, Type::Reduce, 0};
  EXPECT_EQ(handOutcome(early),
            "Internal Error: Tried to reduce more tokens than exist on the stack. Have 0, need "
            "1, rule #0");

  HandTables mismatch = good;
  // The rule now wants EOF where "a" was shifted; the length still fits, so it is the symbol
  // comparison that fails.
  mismatch.rules[0].subSymbolIndices = {0};
  EXPECT_EQ(handOutcome(mismatch),
            "Internal Error: Reduced token #0 does not match rule. Expected \"EOF\", Actual "
            "\"a\"");

  HandTables noGoto = good;
  // Removes the goto for S, the last action of state 0, to which the reduction returns.
  noGoto.states[0].actions.pop_back();
  EXPECT_EQ(handOutcome(noGoto), "Couldn't find appropriate goto after reduction.");

  HandTables shiftAfterReduce = good;
  shiftAfterReduce.states[0].actions[1].type = Type::Shift;
  EXPECT_EQ(handOutcome(shiftAfterReduce),
            "Internal Error: After reduction, found action type #1 instead of goto.");

  HandTables gotoForToken = good;
  gotoForToken.states[0].actions[0].type = Type::Goto;
  EXPECT_EQ(handOutcome(gotoForToken), "Internal Error: Unexpected Goto");

  HandTables unknown = good;
  unknown.states[0].actions[0].type = static_cast<Type>(9);
  EXPECT_EQ(handOutcome(unknown),
            "Internal Error: Unknown action type (#9) found when parsing. LALR state #0");

  HandTables headIsToken = good;
  // Symbol 2 is a Terminal, so the message is that of TokGold's constructor for nodes with
  // children.
  headIsToken.rules[0].symbolIndex = 2;
  EXPECT_EQ(handOutcome(headIsToken),
            "Called wrong constructor for token that isn't a NonTerminal");

  // Tables that make the parser reduce without end stop it with an error: a cycle of unit
  // rules (S ::= S in state 2), and an empty rule whose goto comes back to its own state,
  // which would grow the stack until memory ran out.
  HandTables unitCycle = good;
  unitCycle.rules.push_back({3, {3}});
  // Reducing S to S returns to state 0 and goes to state 2 again, so the stack keeps its size and
  // the end of input is never accepted.
  unitCycle.states[2].actions[0] = {0, Type::Reduce, 1};
  EXPECT_NE(handOutcome(unitCycle).find("reductions without a shift, more than the tables can "
                                        "need: they reduce without end (LALR state #2)"),
            std::string::npos)
      << handOutcome(unitCycle);
  HandTables emptyLoop = good;
  emptyLoop.rules.push_back({3, {}});
  // Rule 1 pops nothing, so "a" is never shifted and each round adds another S.
  emptyLoop.states[0].actions[0] = {2, Type::Reduce, 1};
  emptyLoop.states[0].actions[1] = {3, Type::Goto, 0};
  EXPECT_NE(handOutcome(emptyLoop).find("reduce without end"), std::string::npos)
      << handOutcome(emptyLoop);

  HandTables badTarget = good;
  // Only states 0 to 2 exist.
  badTarget.states[0].actions[0].target = 99;
  EXPECT_THROW(handOutcome(badTarget), std::out_of_range);
  HandTables badRule = good;
  badRule.states[1].actions[0].target = -1;
  EXPECT_THROW(handOutcome(badRule), std::out_of_range);
}

}  // namespace
}  // namespace pellory
