#include "ondrel/scan/block_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace ondrel {

namespace {

// Sets of stops like the run loop's, one per kind.
constexpr BlockStops<'#', '/', '\'', '"'> kSource{};
constexpr BlockStops<'\n', '\r'> kLineComment{};
constexpr BlockStops<'/'> kSlash{};
constexpr BlockStops<'\'', '\\', '$'> kSingleQuote{};
constexpr int kKinds = 4;

bool isStop(int kind, char c) {
  switch (kind) {
    case 0: return kSource.has(c);
    case 1: return kLineComment.has(c);
    case 2: return kSlash.has(c);
    default: return kSingleQuote.has(c);
  }
}

template <class Blocks>
char* nextOf(BlockCursor<Blocks>& cursor, int kind, char* q) {
  switch (kind) {
    case 0: return cursor.next(kSource, 0, q);
    case 1: return cursor.next(kLineComment, 1, q);
    case 2: return cursor.next(kSlash, 2, q);
    default: return cursor.next(kSingleQuote, 3, q);
  }
}

// The cursor against a byte-by-byte search, over stretches of every length up to a few
// blocks followed by look-ahead the reader holds (stops in it end no run early), with
// steps of every size between the calls and every kind in turn. Behind each answer the
// bytes are rewritten to stops, as the loop rewrites what it has passed. The buffer ends
// where the reader's window does, so a read past it is caught by the sanitizers.
template <class Blocks>
void expectCursorFindsEveryStop(const char* name) {
  std::mt19937 random(11);
  const std::string alphabet = "ab \n\r#/'\"\\$x\x80";
  for (size_t length = 0; length < 300; ++length) {
    for (int round = 0; round < 8; ++round) {
      const size_t lookAhead = std::uniform_int_distribution<size_t>(0, 17)(random);
      const size_t held = length + lookAhead;
      auto window = std::make_unique<char[]>(held + 1);  // a stretch may be empty
      const int density = 1 + round % 4 * 6;             // one stop in about `density` bytes
      for (size_t i = 0; i < held; ++i) {
        bool special = std::uniform_int_distribution<int>(0, density)(random) == 0;
        window[i] =
            special
                ? alphabet[std::uniform_int_distribution<size_t>(2, alphabet.size() - 1)(random)]
                : alphabet[i % 2];
      }
      const std::string original(window.get(), held);
      char* const begin = window.get();
      char* const end = begin + length;
      BlockCursor<Blocks> cursor(begin, end, begin + held);
      char* q = begin;
      for (int call = 0;; ++call) {
        const int kind = std::uniform_int_distribution<int>(0, kKinds - 1)(random);
        size_t want = static_cast<size_t>(q - begin);
        while (want < length && !isStop(kind, original[want])) ++want;
        char* found = nextOf(cursor, kind, q);
        ASSERT_EQ(found - begin, static_cast<std::ptrdiff_t>(want))
            << name << " length " << length << " kind " << kind << " from " << (q - begin) << " in "
            << ::testing::PrintToString(original);
        if (q == end) break;
        for (char* passed = begin; passed < q; ++passed) *passed = '/';
        const int step = std::uniform_int_distribution<int>(0, 3)(random);
        const size_t by = step == 0   ? 0
                          : step == 1 ? 1
                                      : std::uniform_int_distribution<size_t>(1, 150)(random);
        char* const to = call % 2 == 0 ? found : q;  // from the stop, or from where it looked
        q = to + std::min(by, static_cast<size_t>(end - to));
      }
    }
  }
}

}  // namespace

TEST(BlockCursor, ScalarFindsEveryStop) { expectCursorFindsEveryStop<ScalarBlocks>("scalar"); }

#if defined(__SSE2__)
TEST(BlockCursor, Sse2FindsEveryStop) { expectCursorFindsEveryStop<Sse2Blocks>("SSE2"); }
#endif

}  // namespace ondrel
