/*
 * Writes pieces of uneven size through a small buffer into memory, then checks both the joined
 * bytes and the size of each inner write.
 */
#include "ondrel/platform/stream.h"

#include <gtest/gtest.h>

#include "ondrel/platform/test_streams.h"

namespace ondrel {

TEST(BufferedOutputStream, WritesWholeBlocksWhateverTheCallerHandsIt) {
  const size_t block = 64;
  // After 10 bytes, the 200 fill the block with 54, send 128 directly and leave 18 waiting.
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
  // The 831 bytes make twelve blocks and 63 over, which only this flush passes on.
  buffered.flush();
  EXPECT_EQ(out.text, expected);
  EXPECT_TRUE(out.wholeBlocks(block));

  // Whole blocks with nothing waiting go straight through, in one write each.
  TextOutputStream direct;
  BufferedOutputStream straight(direct, block);
  std::string blocks(3 * block, 'x');
  straight.write(blocks.data(), blocks.size());
  straight.write(blocks.data(), block);
  EXPECT_EQ(direct.writes, (std::vector<size_t>{3 * block, block}));
}

}  // namespace ondrel
