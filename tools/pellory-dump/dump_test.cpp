#include "pellory-dump/dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cgtc/compiler.h"
#include "pellory/file.h"
#include "zorvik/error.h"
#include "zorvik/toplevel.h"

namespace pellorydump {
namespace {

// Identifiers in any depth of parentheses; rule 0 is <S> ::= Ident, rule 1 the parentheses.
const pellory::GoldLanguage& nestingLanguage() {
  static const auto lang = [] {
    cgtc::CompileResult result = cgtc::compileGrammar(
        "\"Start Symbol\" = <S>\n"
        "Ident = {Letter}+\n"
        "<S> ::= Ident | '(' <S> ')'\n",
        "nesting.grm");
    EXPECT_TRUE(result.ok()) << result.diagnostics.describeAll();
    std::vector<uint8_t> bytes(result.table.begin(), result.table.end());
    return std::make_shared<const pellory::GoldLanguage>("nesting",
                                                         pellory::GoldFile::fromBytes(bytes));
  }();
  return *lang;
}

struct Outcome {
  int exitCode;
  std::string out, err;
};

// Runs the command in-process with separate streams, so a test can tell which of the two a message
// went to.
Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int code = runPelloryDump(args, in, out, err);
  return {code, out.str(), err.str()};
}

TEST(PelloryDump, JsonOfTokensErrorsLinesAndTree) {
  // The explicit length 6 keeps the NUL, where a plain literal would end. The bytes E9 and 00 form
  // one Error token, 3 to 5, so errorCount is 1 and the message names only the first. Neither it
  // nor the whitespace reaches the tree. The ruleHistory runs bottom-up: x reduces by rule 0, then
  // the parentheses by rule 1.
  EXPECT_EQ(dumpJson(nestingLanguage(), std::string("(x)\xe9\0\n", 6)),
            "{\"tokens\":["
            "{\"symbol\":\"(\",\"kind\":\"Terminal\",\"text\":\"(\",\"start\":0,\"end\":1,"
            "\"line\":1,\"mode\":0},"
            "{\"symbol\":\"Ident\",\"kind\":\"Terminal\",\"text\":\"x\",\"start\":1,\"end\":2,"
            "\"line\":1,\"mode\":0},"
            "{\"symbol\":\")\",\"kind\":\"Terminal\",\"text\":\")\",\"start\":2,\"end\":3,"
            "\"line\":1,\"mode\":0},"
            "{\"symbol\":\"Error\",\"kind\":\"Error\",\"text\":\"\\u00E9\\u0000\",\"start\":3,"
            "\"end\":5,\"line\":1,\"mode\":0},"
            "{\"symbol\":\"Whitespace\",\"kind\":\"Whitespace\",\"text\":\"\\u000A\",\"start\":5,"
            "\"end\":6,\"line\":1,\"mode\":0},"
            "{\"symbol\":\"EOF\",\"kind\":\"EOF\",\"text\":\"\",\"start\":6,\"end\":6,"
            "\"line\":2,\"mode\":0}],"
            "\"errorCount\":1,\"errorMessage\":\"(1:4): Syntax Error: '\\u00E9'\","
            "\"lineStartIndexes\":[0],"
            "\"parse\":{\"ok\":true,\"ruleHistory\":[0,1],\"tree\":"
            "{\"symbol\":\"S\",\"kind\":\"NonTerminal\",\"start\":0,\"end\":3,\"line\":1,"
            "\"children\":["
            "{\"symbol\":\"(\",\"kind\":\"Terminal\",\"start\":0,\"end\":1,\"line\":1,"
            "\"raw\":\"(\",\"children\":[]},"
            "{\"symbol\":\"S\",\"kind\":\"NonTerminal\",\"start\":1,\"end\":2,\"line\":1,"
            "\"children\":["
            "{\"symbol\":\"Ident\",\"kind\":\"Terminal\",\"start\":1,\"end\":2,\"line\":1,"
            "\"raw\":\"x\",\"children\":[]}]},"
            "{\"symbol\":\")\",\"kind\":\"Terminal\",\"start\":2,\"end\":3,\"line\":1,"
            "\"raw\":\")\",\"children\":[]}]}}}");
}

TEST(PelloryDump, FailedParseIsPartOfTheDocument) {
  std::string json = dumpJson(nestingLanguage(), "(x");
  const std::string parse = ",\"parse\":{\"ok\":false,\"error\":\"Parse error: LALR state #";
  ASSERT_NE(json.find(parse), std::string::npos) << json;
  // The last comma is the one after the state number, which is skipped because it depends on the
  // compiled table. Tokens count from 0: "(" is 0, x is 1, and EOF is 2 with empty text.
  EXPECT_EQ(json.substr(json.rfind(',')), ", Token #2 (\\\"EOF\\\") \\\"\\\"\"}}");
}

TEST(PelloryDump, XmlOfTheTree) {
  // The number in each name is the node's position among its siblings, so the inner S is 1 between
  // the parentheses 0 and 2.
  EXPECT_EQ(dumpXml(nestingLanguage(), "(a)"),
            "<node name=\"0: S\" line=\"1\" srcIndexStart=\"0\" srcLength=\"3\" symbol=\"S\" "
            "type=\"NonTerminal\">\n"
            "  <node name=\"0: (\" debugInfo=\"commentMode: 0\" line=\"1\" srcIndexStart=\"0\" "
            "srcLength=\"1\" symbol=\"(\" type=\"Terminal\"/>\n"
            "  <node name=\"1: S\" line=\"1\" srcIndexStart=\"1\" srcLength=\"1\" symbol=\"S\" "
            "type=\"NonTerminal\">\n"
            "    <node name=\"0: Ident\" debugInfo=\"commentMode: 0\" line=\"1\" "
            "srcIndexStart=\"1\" srcLength=\"1\" symbol=\"Ident\" type=\"Terminal\"/>\n"
            "  </node>\n"
            "  <node name=\"2: )\" debugInfo=\"commentMode: 0\" line=\"1\" srcIndexStart=\"2\" "
            "srcLength=\"1\" symbol=\")\" type=\"Terminal\"/>\n"
            "</node>\n");
  // XML has no place for a failed parse, so dumpXml throws where dumpJson writes "ok":false.
  EXPECT_THROW(dumpXml(nestingLanguage(), "(a"), zorvik::Error);
}

TEST(PelloryDump, TraceOfTheParsersActions) {
  std::string trace;
  dumpJson(nestingLanguage(), "a", &trace);
  // rfind with position 0 matches only at the start, so a result of 0 means "begins with". The
  // target state of the shift is left open.
  EXPECT_EQ(trace.rfind("state 0, token Ident, shift ", 0), 0u) << trace;
  EXPECT_NE(trace.find(", token EOF, reduce rule 0\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.substr(trace.size() - 8), " accept\n");
}

TEST(PelloryDump, CommandPrintsTheDocumentForAnyBytes) {
  Outcome r = run({PELLORY_DUMP_EXPR_CGT}, std::string("A && \0\xd7(B)", 11));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("{\"tokens\":[", 0), 0u);
  // The document must close with "}" and exactly one platform line end after it.
  EXPECT_EQ(r.out.substr(r.out.size() - 1 - std::string(zorvik::kLineEnd).size()),
            std::string("}") + zorvik::kLineEnd);
  // The two unreadable bytes become one Error token, and the parse still succeeds around them.
  EXPECT_NE(r.out.find("\"text\":\"\\u0000\\u00D7\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"parse\":{\"ok\":true"), std::string::npos);

  Outcome xml = run({"--xml", PELLORY_DUMP_EXPR_CGT}, "(B)");
  EXPECT_EQ(xml.exitCode, 0);
  EXPECT_EQ(xml.out.rfind("<node name=\"0: Expr\"", 0), 0u) << xml.out;

  // The trace goes to the error stream, which keeps the document on standard output intact.
  Outcome traced = run({"--trace", PELLORY_DUMP_EXPR_CGT}, "B");
  EXPECT_EQ(traced.exitCode, 0);
  EXPECT_NE(traced.err.find(", accept\n"), std::string::npos) << traced.err;
}

TEST(PelloryDump, CommandFailures) {
  const std::string usage = "Usage: pellory-dump [--xml] [--trace] GRAMMAR.cgt < TEXT\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{}, "pellory-dump: no grammar table given\n" + usage},
      {{"--json", "g.cgt"}, "pellory-dump: unknown option --json\n" + usage},
      {{"a.cgt", "b.cgt"}, "pellory-dump: only one grammar can be given: b.cgt\n" + usage},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }

  Outcome help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind(usage, 0), 0u);

  Outcome missing = run({"/nonexistent/none.cgt"}, "A");
  EXPECT_EQ(missing.exitCode, 1);
  std::string loadError =
      std::string("Error: Problem loading GOLD .cgt file") + zorvik::kLineEnd + zorvik::kLineEnd;
  EXPECT_EQ(missing.out.rfind(loadError, 0), 0u) << missing.out;

  Outcome unparsed = run({"--xml", PELLORY_DUMP_EXPR_CGT}, "(B");
  EXPECT_EQ(unparsed.exitCode, 1);
  EXPECT_EQ(unparsed.out, "");
  EXPECT_EQ(unparsed.err.rfind("pellory-dump: Parse error: LALR state #", 0), 0u) << unparsed.err;
}

TEST(PelloryDump, ConditionAMillionLevelsDeep) {
  pellory::GoldLanguage lang(PELLORY_DUMP_EXPR_CGT);
  // A parser or writer that recursed once per level would be likely to exhaust the call stack
  // here. The marks take offsets 0 to 999999, so A starts at 1000000.
  std::string text = std::string(1000000, '!') + "A";
  std::string json = dumpJson(lang, text);
  const std::string innermost =
      "{\"symbol\":\"Ident\",\"kind\":\"Terminal\",\"start\":1000000,\"end\":1000001,"
      "\"line\":1,\"raw\":\"A\",\"children\":[]}";
  size_t at = json.rfind(innermost);
  // The subtraction below needs a real position, so the test stops here if there is none.
  ASSERT_NE(at, std::string::npos);
  // Then the Path and Postfix nodes and the million Unary nodes close, and the ten levels of
  // binary operators above them.
  EXPECT_EQ(json.size() - at - innermost.size(), 2 * (2 + 1000001 + 10) + 2);
}

}  // namespace
}  // namespace pellorydump
