#include "ondrel/cmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ondrel {

namespace {

// What the switch set printed goes nowhere: the texts themselves are pinned by the tests
// that run the program.
class Quiet {
 public:
#ifdef _WIN32
  Quiet() : sink_(std::fopen("NUL", "w")) {}
#else
  Quiet() : sink_(std::fopen("/dev/null", "w")) {}
#endif
  ~Quiet() {
    if (sink_ != nullptr) std::fclose(sink_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  Console console() const { return Console{sink_, sink_}; }

 private:
  std::FILE* sink_;
};

}  // namespace

// Each getter answers for its switch; help of either kind, or a missing or doubled choice
// of input or output, stops the program.
TEST(CmdSwitches, EachSwitchReadsIntoItsGetter) {
  Quiet quiet;
  ASSERT_NE(quiet.console().out, nullptr);
  CmdSwitches run({"ondrel", "in.hx", "/o:out.hx", "/d:A", "-d:B=1"}, quiet.console());
  EXPECT_FALSE(run.shouldExit());
  EXPECT_EQ(run.inFile(), "in.hx");
  EXPECT_EQ(run.outFile(), "out.hx");
  EXPECT_EQ(run.defines(), (std::vector<std::string>{"A", "B=1"}));
  EXPECT_FALSE(run.useStdin() || run.useStdout() || run.help() || run.moreHelp());

  CmdSwitches streams({"ondrel", "/si", "/so"}, quiet.console());
  EXPECT_FALSE(streams.shouldExit());
  EXPECT_TRUE(streams.useStdin() && streams.useStdout());

  CmdSwitches help({"ondrel", "/help"}, quiet.console());
  EXPECT_TRUE(help.shouldExit() && help.help() && !help.moreHelp());
  CmdSwitches moreHelp({"ondrel", "--morehelp"}, quiet.console());
  EXPECT_TRUE(moreHelp.shouldExit() && moreHelp.moreHelp() && !moreHelp.help());

  for (const std::vector<std::string>& args : {std::vector<std::string>{"ondrel"},
                                               {"ondrel", "in.hx"},
                                               {"ondrel", "/si", "in.hx", "/so"},
                                               {"ondrel", "in.hx", "/so", "/o:out.hx"}}) {
    EXPECT_TRUE(CmdSwitches(args, quiet.console()).shouldExit()) << ::testing::PrintToString(args);
  }
}

}  // namespace ondrel
