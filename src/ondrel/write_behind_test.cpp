#include "ondrel/write_behind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "ondrel/condition/test_grammar.h"
#include "ondrel/lib.h"
#include "ondrel/platform/test_streams.h"
#include "zorvik/error.h"

namespace ondrel {

namespace {

// Collects what is written, from whichever thread; now and then it dawdles, so that the
// caller finds every window lent and has to wait. Fails the write numbered `failAt`.
class DawdlingOutput final : public OutputStream {
 public:
  explicit DawdlingOutput(size_t failAt = ~size_t{0}) : failAt_(failAt) {}
  void write(const char* src, size_t n) override {
    if (writes++ == failAt_)
      throw zorvik::IoError("Cannot write to 'out': No space left on device");
    if (writes % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    text.append(src, n);
    threads.push_back(std::this_thread::get_id());
  }
  const std::string& name() const override { return name_; }
  std::string text;
  size_t writes = 0;
  std::vector<std::thread::id> threads;

 private:
  size_t failAt_;
  std::string name_ = "out";
};

constexpr size_t kBlock = kStreamBufferSize;

// Writes `blocks` whole blocks out of the windows, as the run loop does, each filled with
// its number; returns what was written.
std::string writeBlocks(WriteBehind& out, size_t blocks) {
  std::string expected;
  for (size_t i = 0; i < blocks; ++i) {
    char* window = out.nextWindow(kBlock + 8);
    std::memset(window + 4, 'a' + static_cast<int>(i % 26), kBlock);
    out.write(window + 4, kBlock);
    expected.append(kBlock, static_cast<char>('a' + i % 26));
  }
  return expected;
}

using Tuning = WriteBehind::Tuning;
const Tuning kTunings[] = {{2, 1, 0},       {3, 2, 0},        {8, 4, kBlock * 2},
                           {4, 1, 0, true}, {12, 4, 0, true}, {12, 4, kBlock * 2, true}};

struct Outcome {
  std::string output;
  std::string error;
};

// The run as the program makes it (the fast path, the reader's windows from the output)
// or byte at a time through the plain buffered stream.
Outcome runThrough(const std::string& text, const Tuning* tuning, size_t chunk,
                   size_t failAt = ~size_t{0}) {
  TextInputStream in(text, chunk, failAt);
  DawdlingOutput out;
  std::unique_ptr<WriteBehind> behind;
  Ondrel processor;
  processor.setInputStream(&in);
  processor.setOutputStream(&out);
  if (tuning != nullptr) {
    behind = std::make_unique<WriteBehind>(out, *tuning);
    processor.setOutputStream(behind.get());
    processor.buffer.rotateWindows(behind.get());
  } else {
    processor.plainRuns = false;
  }
  processor.defines = {"A"};
  Outcome o;
  try {
    processor.prepareStreams();  // the first read
    processor.preprocess(true);
  } catch (const PreprocessException& e) {
    o.error = e.what();
  } catch (const zorvik::IoError& e) {
    o.error = e.what();
  }
  processor.flushOutput();
  o.output = out.text;
  return o;
}

}  // namespace

class WriteBehindRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useTestGrammar(); }
};

// Texts of many blocks, with directives, comments and strings across the block ends, and
// with errors in the middle and at the end: the same output, the same error.
TEST_F(WriteBehindRun, MatchesByteAtATimeOverManyBlocks) {
  std::mt19937 random(20261226);
  const char* pieces[] = {"/* c */",   "// l\n",
                          "'s'",       "\"d\"",
                          "abc ",      "\n",
                          "x = ~/r/;", "#if (A || B) y #end ",
                          "#if A\n",   "#if B\nq\n#else\n",
                          "#end\n"};
  for (int round = 0; round < 6; ++round) {
    std::string text;
    int open = 0;  // #if not yet ended: an #else or #end comes only where one is open
    while (text.size() < kBlock * (2 + round)) {
      size_t piece = std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random);
      if (piece == 10 && open == 0) continue;
      if (piece == 8 || piece == 9) ++open;
      if (piece == 10) --open;
      text += pieces[piece];
    }
    for (; open > 0; --open) text += "#end\n";
    if (round == 4) text += "#if A\n";                        // open at the end
    if (round == 5) text.insert(kBlock * 5 + 3, "\n#end\n");  // an #end without its #if
    Outcome slow = runThrough(text, nullptr, 1 << 20);
    for (const Tuning& tuning : kTunings) {
      for (size_t chunk : {size_t{1} << 20, size_t{4099}}) {
        Outcome fast = runThrough(text, &tuning, chunk);
        EXPECT_EQ(fast.error, slow.error) << round;
        ASSERT_EQ(fast.output, slow.output) << round << " windows " << tuning.windows;
      }
    }
  }
}

// A read that fails, early, at a block end and inside a block: the same message, and the
// same output before it, whichever thread made the read.
TEST_F(WriteBehindRun, AFailedReadEndsTheRunWhereItWould) {
  std::string text;
  while (text.size() < kBlock * 9) text += "abc /* c */ 'x' #if A y #end\n";
  for (size_t failAt : {kBlock / 2, kBlock * 4 + 17, kBlock * 6 + 1234, text.size()}) {
    Outcome slow = runThrough(text, nullptr, 1 << 20, failAt);
    ASSERT_EQ(slow.error, failAt < text.size() ? "Cannot read 'text': Input/output error" : "");
    for (const Tuning& tuning : kTunings) {
      for (size_t chunk : {size_t{1} << 20, size_t{4099}}) {
        Outcome fast = runThrough(text, &tuning, chunk, failAt);
        EXPECT_EQ(fast.error, slow.error) << failAt;
        ASSERT_EQ(fast.output, slow.output) << failAt << " windows " << tuning.windows;
      }
    }
  }
}

// Once the writer runs and has nothing to write, it reads the windows ahead: each comes
// back holding the next block at the offset asked for, and the last the stream's end.
TEST(WriteBehind, ReadsAheadIntoTheWindowsHandedOutNext) {
  std::string text;
  for (size_t i = 0; i < kBlock * 5 + 100; ++i) text += static_cast<char>('a' + i % 23);
  TextInputStream in(text, 5000);
  DawdlingOutput out;
  WriteBehind behind(out, Tuning{12, 1, 0, true});
  writeBlocks(behind, 3);
  ASSERT_TRUE(behind.writingBehind());
  ASSERT_TRUE(behind.readAhead(&in, 8, kBlock));
  for (int wait = 0; wait < 5000 && behind.windowsReadBehind() < 6; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(behind.windowsReadBehind(), 6u);  // five blocks and the end after the sixth
  std::string seen;
  for (int i = 0; i < 6; ++i) {
    char* window = behind.nextWindow(kBlock + 8);
    WindowSource::WindowRead read = behind.takeWindowRead();
    EXPECT_FALSE(read.failure);
    EXPECT_EQ(read.ended, i == 5);
    seen.append(window + 8, read.size);
  }
  EXPECT_EQ(seen, text);
  behind.stopReadAhead();
}

TEST(WriteBehind, SmallOutputsStayOnTheCallersThread) {
  DawdlingOutput out;
  WriteBehind behind(out);
  std::string expected = writeBlocks(behind, 2);
  behind.flush();
  EXPECT_FALSE(behind.writingBehind());
  EXPECT_EQ(out.text, expected);
  EXPECT_EQ(out.threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));

  expected += writeBlocks(behind, 30);
  behind.flush();
  EXPECT_TRUE(behind.writingBehind());
  EXPECT_EQ(out.text, expected);
  EXPECT_NE(out.threads.back(), std::this_thread::get_id());
}

TEST(WriteBehind, BytesOutsideTheWindowsKeepTheirPlace) {
  for (const Tuning& tuning : kTunings) {
    DawdlingOutput out;
    WriteBehind behind(out, tuning);
    std::string expected;
    for (int round = 0; round < 5; ++round) {
      expected += writeBlocks(behind, 4);
      std::string tail = "tail " + std::to_string(round);
      behind.write(tail.data(), tail.size());
      expected += tail;
    }
    behind.flush();
    EXPECT_EQ(out.text, expected);
  }
}

TEST(WriteBehind, AFailedWriteIsThrownLaterAndEndsTheWriting) {
  for (const Tuning& tuning : kTunings) {
    for (bool atFlush : {false, true}) {
      DawdlingOutput out(3);
      WriteBehind behind(out, tuning);
      try {
        writeBlocks(behind, atFlush ? 4 : 40);
        behind.flush();
        ADD_FAILURE() << "no error";
      } catch (const zorvik::IoError& e) {
        EXPECT_STREQ(e.what(), "Cannot write to 'out': No space left on device");
      }
      EXPECT_EQ(out.writes, 4u);  // the fourth failed; none after it
      EXPECT_EQ(out.text.size(), 3 * kBlock);
    }
  }
}

// An output that ends with an error still holds every block handed over before it.
TEST(WriteBehind, StoppingWritesWhatWaits) {
  DawdlingOutput out;
  std::string expected;
  {
    WriteBehind behind(out, Tuning{8, 8, 0});
    expected = writeBlocks(behind, 6);
  }
  EXPECT_EQ(out.text, expected);
}

}  // namespace ondrel
