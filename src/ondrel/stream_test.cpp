#include "ondrel/stream.h"

#include <gtest/gtest.h>

#include "ondrel/test_streams.h"

namespace ondrel {

namespace {

// Every write but the last a whole number of blocks, and nothing lost or doubled.
void expectWholeBlocks(const TextOutputStream& out, size_t block) {
  for (size_t i = 0; i + 1 < out.writes.size(); ++i) {
    EXPECT_EQ(out.writes[i] % block, 0u) << "write #" << i << " of " << out.writes[i];
  }
}

}  // namespace

TEST(BufferedOutputStream, WritesWholeBlocksWhateverTheCallerHandsIt) {
  const size_t block = 64;
  const size_t sizes[] = {10, 200, 64, 5, 59, 1, 128, 0, 300, 63};
  std::string expected;
  TextOutputStream out;
  BufferedOutputStream buffered(out, block);
  char next = 'a';
  for (size_t n : sizes) {
    std::string piece;
    for (size_t i = 0; i < n; ++i) piece += next = static_cast<char>(next == 'z' ? 'a' : next + 1);
    buffered.write(piece.data(), piece.size());
    expected += piece;
  }
  buffered.write("!", 1);
  expected += '!';
  buffered.flush();
  EXPECT_EQ(out.text, expected);
  expectWholeBlocks(out, block);

  // Whole blocks with nothing waiting go straight through, in one write each.
  TextOutputStream direct;
  BufferedOutputStream straight(direct, block);
  std::string blocks(3 * block, 'x');
  straight.write(blocks.data(), blocks.size());
  straight.write(blocks.data(), block);
  EXPECT_EQ(direct.writes, (std::vector<size_t>{3 * block, block}));
}

// The run loop writes its input a 64 KB block at a time however the input arrives.
TEST(BufferedOutputStream, RunOverShortReadsWritesWholeBlocks) {
  std::string text = "class A {}\n// note\n\"s\" ~/r/ x * y\n";
  while (text.size() < 300000) text += text;
  text += "tail";
  for (size_t chunk : {size_t{1000}, size_t{65536}, size_t{1} << 20}) {
    TextInputStream in(text, chunk);
    TextOutputStream out;
    Ondrel processor;
    connectStreams(processor, in, out);
    processor.preprocess(true);
    processor.flushOutput();
    EXPECT_EQ(out.text, text) << chunk;
    expectWholeBlocks(out, kStreamBufferSize);
    EXPECT_EQ(out.writes.size(), text.size() / kStreamBufferSize + 1) << chunk;
  }
}

}  // namespace ondrel
