#include "ondrel/scan/scan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "ondrel/scan/charclass.h"
#include "ondrel/scan/scan_blocks.h"
#include "ondrel/scan/scan_kernels.h"

namespace ondrel {

namespace {

// The masks of one block for sets of stops like the run loop's (run_loop.cpp): four
// bytes of which two pairs differ in one bit, four with one such pair, three, two, one.
struct BlockMasks {
  uint64_t source, parenthesized, singleQuote, lineComment, slash;
  bool operator==(const BlockMasks& o) const {
    return source == o.source && parenthesized == o.parenthesized && singleQuote == o.singleQuote &&
           lineComment == o.lineComment && slash == o.slash;
  }
};
constexpr BlockStops<'#', '/', '\'', '"'> kSource{};
constexpr BlockStops<')', '"', '\'', '/'> kParenthesized{};
constexpr BlockStops<'\'', '\\', '$'> kSingleQuote{};
constexpr BlockStops<'\n', '\r'> kLineComment{};
constexpr BlockStops<'/'> kSlash{};

template <class Blocks>
BlockMasks masksOf(const char* p) {
  return {Blocks::stops(kSource, p), Blocks::stops(kParenthesized, p),
          Blocks::stops(kSingleQuote, p), Blocks::stops(kLineComment, p), Blocks::stops(kSlash, p)};
}

// Texts of every length up to a few vectors, with stop bytes and line feeds scattered at
// every offset, and some long ones.
std::vector<std::string> sampleTexts() {
  std::vector<std::string> texts;
  std::mt19937 random(7);
  const std::string alphabet = "ab \t\n\r#/'\"\\*\x80\xff\x0c\x0b\x1c$)(+";
  for (size_t length = 0; length < 100; ++length) {
    for (int round = 0; round < 30; ++round) {
      std::string text;
      int density = 1 + round % 10;  // one special byte in `density * 4` on average
      for (size_t i = 0; i < length; ++i) {
        bool special = std::uniform_int_distribution<int>(0, density * 4)(random) == 0;
        text +=
            special
                ? alphabet[std::uniform_int_distribution<size_t>(2, alphabet.size() - 1)(random)]
                : static_cast<char>('a' + i % 26);
      }
      texts.push_back(text);
    }
  }
  for (size_t length : {1000, 4096, 70000}) {
    texts.push_back(std::string(length, '\n'));  // every lane's counter at its fullest
    std::string text(length, 'x');
    for (size_t i = 0; i < length; i += 37) text[i] = '\n';
    texts.push_back(text);
    text.back() = '"';
    texts.push_back(text);
    text[length - 100] = '\xc3';  // a byte above 127 past the first wide vectors
    text[length - 3] = '\r';
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

const char* levelName(ScanLevel level) {
  return level == ScanLevel::Avx2 ? "AVX2" : level == ScanLevel::Sse2 ? "SSE2" : "scalar";
}

// The vector paths and the portable one agree on every input: the stop masks of a block,
// and how many line breaks a text holds and where the last one ends, at every level this
// processor runs. Each text is scanned from every offset so that the bytes meet the vectors at
// every alignment.
TEST(Scan, VectorAndScalarPathsAgree) {
  if (!scanLevelAvailable(ScanLevel::Sse2)) GTEST_SKIP() << "no vector path on this machine";
  for (const std::string& text : sampleTexts()) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (size_t from = 0; from <= text.size() && from < 70; ++from) {
      if (end - (begin + from) >= 64) {
        BlockMasks slow = masksOf<ScalarBlocks>(begin + from);
#if defined(__SSE2__)
        ASSERT_TRUE(masksOf<Sse2Blocks>(begin + from) == slow)
            << "SSE2 " << text << " from " << from;
#endif
      }
      for (ScanLevel level : availableScanLevels()) {
        const ScanKernels& scan = scanKernels(level);
        const char* name = levelName(level);
        for (int next : {-1, int{'\n'}, int{'x'}}) {
          LineBreaks fast = scan.countLineBreaks(begin + from, end, next);
          LineBreaks slow = countLineBreaksScalar(begin + from, end, next);
          ASSERT_EQ(fast.count, slow.count) << name << " " << text << " from " << from;
          ASSERT_EQ(fast.lastEnd, slow.lastEnd) << name << " " << text << " from " << from;
        }
        for (int next : {-1, int{'\n'}}) {
          StretchFacts fast = scan.scanStretch(begin + from, end, next);
          StretchFacts slow = scanStretchScalar(begin + from, end, next);
          ASSERT_EQ(fast.breaks.count, slow.breaks.count)
              << name << " " << text << " from " << from;
          ASSERT_EQ(fast.breaks.lastEnd, slow.breaks.lastEnd)
              << name << " " << text << " from " << from;
          ASSERT_EQ(fast.high, slow.high) << name << " " << text << " from " << from;
        }
      }
    }
  }
}

// The program uses the highest level the processor runs, or the one ONDREL_SCAN_LEVEL
// names if it runs that; any other name changes nothing.
TEST(Scan, TheHighestLevelIsPickedUnlessOneIsNamed) {
  const ScanLevel highest = availableScanLevels().front();
  EXPECT_EQ(pickScanLevel(nullptr), highest);
  for (const char* other : {"", "AVX2", "sse", "avx2 ", "neon"}) {
    EXPECT_EQ(pickScanLevel(other), highest) << other;
  }
  EXPECT_EQ(pickScanLevel("scalar"), ScanLevel::Scalar);
  EXPECT_EQ(pickScanLevel("sse2"), scanLevelAvailable(ScanLevel::Sse2) ? ScanLevel::Sse2 : highest);
  EXPECT_EQ(pickScanLevel("avx2"), scanLevelAvailable(ScanLevel::Avx2) ? ScanLevel::Avx2 : highest);
  EXPECT_EQ(activeScanLevel(), pickScanLevel(std::getenv("ONDREL_SCAN_LEVEL")))
      << levelName(activeScanLevel());
}

TEST(Scan, BlankingKeepsWhitespaceOnly) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (ScanLevel level : availableScanLevels()) {
    auto blankRun = scanKernels(level).blankRun;
    for (const std::string& sample : sampleTexts()) {
      for (const std::string& text : {sample, all + sample}) {
        for (size_t from = 0; from <= text.size() && from < 40; ++from) {
          std::string fast = text, slow = text;
          blankRunScalar(&slow[0] + from, &slow[0] + slow.size());
          blankRun(&fast[0] + from, &fast[0] + fast.size(), fast.data() + fast.size());
          ASSERT_EQ(fast, slow) << levelName(level) << " " << text << " from " << from;
          // A run that ends before the buffer does: the bytes after it stay as they were.
          if (text.size() > 48 || from > 20) continue;
          for (size_t to = from; to <= text.size() && to < from + 20; ++to) {
            std::string part = text;
            blankRun(&part[0] + from, &part[0] + to, part.data() + part.size());
            ASSERT_EQ(part.substr(0, to), slow.substr(0, to)) << text << " " << from << ".." << to;
            ASSERT_EQ(part.substr(to), text.substr(to)) << text << " " << from << ".." << to;
          }
          for (size_t i = 0; i < text.size(); ++i) {
            char want = i < from || isWhitespace(text[i]) ? text[i] : ' ';
            ASSERT_EQ(slow[i], want) << i;
          }
        }
      }
    }
  }
}

// Bit i of a block mask is set exactly where byte i is one of the set's stops.
TEST(Scan, BlockMasksMarkEveryStop) {
  std::string block(64, 'a');
  for (size_t i : {0, 7, 31, 32, 63}) block[i] = '"';
  block[8] = '#';
  block[40] = '/';
  block[41] = '\'';
  block[50] = '$';  // 0x24, beside '"' 0x22 and '#' 0x23, and no stop of source text
  uint64_t quotes = 1ull | 1ull << 7 | 1ull << 31 | 1ull << 32 | 1ull << 63;
  BlockMasks masks = masksOf<ScalarBlocks>(block.data());
  EXPECT_EQ(masks.source, quotes | 1ull << 8 | 1ull << 40 | 1ull << 41);
  EXPECT_EQ(masks.singleQuote, 1ull << 41 | 1ull << 50);
  EXPECT_EQ(masks.slash, 1ull << 40);
  EXPECT_EQ(masks.lineComment, 0u);
}

// A line feed, a carriage return and the pair each end one line; a carriage return at the
// end of the range ends one unless a line feed follows it.
TEST(Scan, LineBreaksAsHaxeCountsThem) {
  struct Case {
    const char* text;
    int next;
    uint64_t count;
    int lastEnd;  // -1: none
  };
  const Case cases[] = {
      {"", -1, 0, -1},      {"abc", -1, 0, -1},          {"a\nb", -1, 1, 2},
      {"a\rb", -1, 1, 2},   {"a\r\nb", -1, 1, 3},        {"\n\r\r\n\n", -1, 4, 5},
      {"a\r", -1, 1, 2},    {"a\r", '\n', 0, -1},        {"a\r", 'x', 1, 2},
      {"\r\r", '\n', 1, 1}, {"\x0c\x0b\x1c", -1, 0, -1},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    for (const auto& count : {countLineBreaks, countLineBreaksScalar}) {
      LineBreaks breaks = count(text.data(), text.data() + text.size(), c.next);
      EXPECT_EQ(breaks.count, c.count) << ::testing::PrintToString(text);
      EXPECT_EQ(breaks.lastEnd == nullptr ? -1 : breaks.lastEnd - text.data(), c.lastEnd)
          << ::testing::PrintToString(text);
    }
  }
}

}  // namespace ondrel
