// The grammar author's tools as built programs: cgtc under a limit on its memory, and
// pellory-dump reading and writing every byte through its standard streams.

#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/scratch_folder.h"

namespace ondrel::testing {

#ifndef _WIN32
#if defined(__SANITIZE_ADDRESS__)
#define ONDREL_TOOLS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDREL_TOOLS_SANITIZED 1
#endif
#endif

#ifndef ONDREL_TOOLS_SANITIZED
namespace {

// An exploding automaton: {AB}* 'a' {AB}^n needs 2^(n+1) DFA states.
std::string explodingGrammar(int n) {
  std::string text = "\"Start Symbol\" = <S>\n{AB} = [ab]\nT = {AB}* 'a'";
  for (int i = 0; i < n; ++i) text += " {AB}";
  return text + "\n<S> ::= T\n";
}

}  // namespace
#endif

// An allocation failure is cgtc's error like any other, and the exploding automaton stops
// well within a modest limit. (The sanitizers reserve more address space than any limit.)
TEST(Cgtc, RunsOutOfMemoryWithItsUsualError) {
#ifdef ONDREL_TOOLS_SANITIZED
  GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#else
  ScratchFolder scratch;
  // The command under a limit on its address space; what it printed lands in out.txt.
  auto runLimited = [&](const std::string& kilobytes, const std::string& grammar) {
    return runShell(
        "ulimit -v " + kilobytes + "; exec '" CGTC_PATH "' '" + grammar + "' >out.txt 2>&1",
        scratch.path());
  };
  writeFile(scratch / "m.grm", explodingGrammar(14));  // 32768 states, built in full first
  EXPECT_EQ(runLimited("20000", scratch / "m.grm"), 1);
  EXPECT_EQ(readFile(scratch / "out.txt"),
            "cgtc: " + (scratch / "m.grm") + ": not enough memory to compile the grammar\n");
  writeFile(scratch / "e.grm", explodingGrammar(30));
  EXPECT_EQ(runLimited("60000", scratch / "e.grm"), 1);
  EXPECT_EQ(readFile(scratch / "out.txt"),
            (scratch / "e.grm") +
                ": the grammar needs more than 65534 DFA states before minimisation; a table "
                "file holds at most 32767\n");
#endif
}
#endif  // _WIN32

// Bytes above 127 and NUL travel unchanged through standard input and output.
TEST(PelloryDump, ReadsEveryByteFromStandardInput) {
  RunResult r =
      runBinary(PELLORY_DUMP_BINARY, {ONDREL_GRAMMAR}, ".", std::string("(\0A\x80\xd7)", 6));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"text\":\"\\u0000\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"text\":\"\\u0080\\u00D7\""), std::string::npos);
  EXPECT_NE(r.out.find("\"errorCount\":2,"), std::string::npos);
}

}  // namespace ondrel::testing
