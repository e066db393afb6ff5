/*
 * Checks the current character and the text on either side of it that a ReadAdjacentBuffer shows
 * while it moves through a string or a stream. The short tests step with advance() and compare a
 * whole view through expectView(); the long ones walk 300000 characters and compare each stop with
 * the source text. The string form sees everything on both sides, the stream form at most the two
 * limits it was given.
 */
#include "ondrel/util.h"

#include <gtest/gtest.h>

#include "ondrel/platform/test_streams.h"
#include "zorvik/error.h"

namespace ondrel {

namespace {

struct View {
  char current;
  const char* next;
  const char* prev;
};

void expectView(const ReadAdjacentBuffer& b, View v) {
  EXPECT_FALSE(b.atEnd());
  EXPECT_EQ(b.current(), v.current);
  EXPECT_EQ(b.next(), v.next);
  EXPECT_EQ(b.prev(), v.prev);
}

// advance() returns true once it steps off the last character, so `times` must stop short of that:
// at most 9 from the start of ten characters.
void advance(ReadAdjacentBuffer& b, int times) {
  for (int i = 0; i < times; ++i) EXPECT_FALSE(b.advance());
}

}  // namespace

TEST(ReadAdjacentBuffer, TextFormSeesTheWholeText) {
  ReadAdjacentBuffer b(std::string("0123456789"));
  expectView(b, {'0', "123456789", ""});
  advance(b, 2);
  expectView(b, {'2', "3456789", "01"});
  advance(b, 4);
  expectView(b, {'6', "789", "012345"});
  advance(b, 3);
  expectView(b, {'9', "", "012345678"});
  EXPECT_TRUE(b.advance());
  EXPECT_TRUE(b.atEnd());
  // Stepping off the end leaves the last character current, and a further step reports the end
  // again.
  EXPECT_EQ(b.current(), '9');
  EXPECT_TRUE(b.advance());
}

TEST(ReadAdjacentBuffer, StreamFormLimitsLookAheadAndBehind) {
  // The views must not depend on the chunk size: 1 and 2 lie below the look-ahead of 3, 1000 above
  // the whole text.
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{1000}}) {
    SCOPED_TRACE(chunk);
    TextInputStream in("0123456789", chunk);
    ReadAdjacentBuffer b(&in, 3, 3);
    expectView(b, {'0', "123", ""});
    advance(b, 2);
    expectView(b, {'2', "345", "01"});
    advance(b, 3);
    expectView(b, {'5', "678", "234"});
    advance(b, 2);
    expectView(b, {'7', "89", "456"});
    advance(b, 2);
    expectView(b, {'9', "", "678"});
    EXPECT_TRUE(b.advance());
  }
}

TEST(ReadAdjacentBuffer, StreamFormShorterThanItsLookAhead) {
  TextInputStream in("012");
  ReadAdjacentBuffer b(&in, 5, 5);
  expectView(b, {'0', "12", ""});
  advance(b, 2);
  EXPECT_EQ(b.current(), '2');
  EXPECT_TRUE(b.advance());
  EXPECT_EQ(b.current(), '2');
  EXPECT_EQ(b.next(), "");
  EXPECT_EQ(b.prev(), "01");
}

TEST(ReadAdjacentBuffer, StreamFormAcrossManyRefills) {
  std::string text;
  // The pattern repeats only every 26 characters, so a refill that slips by any other distance
  // shows up in the 16 characters of look-ahead.
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
  TextInputStream in(text, 4093);
  ReadAdjacentBuffer b(&in, 16, 1);
  std::string seen;
  for (size_t i = 0; !b.atEnd(); ++i, b.advance()) {
    seen += b.current();
    ASSERT_EQ(b.prev(), i > 0 ? text.substr(i - 1, 1) : "") << i;
    ASSERT_EQ(b.next(), text.substr(i + 1, 16)) << i;
  }
  EXPECT_EQ(seen, text);
}

// Hands out two windows in turn and spoils each one as it hands it out again: the reader
// may rely on nothing but what it copied over.
class SpoilingWindows final : public WindowSource {
 public:
  char* nextWindow(size_t size) override {
    std::string& window = windows_[turn_++ % 2];
    // No test text contains '~', so a byte read from a reused window without being copied over
    // fails the comparison.
    window.assign(size, '~');
    return &window[0];
  }
  size_t turns() const { return turn_; }

 private:
  std::string windows_[2];
  size_t turn_ = 0;
};

TEST(ReadAdjacentBuffer, RotatingWindowsShowTheSameText) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
  for (size_t chunk : {size_t{4093}, size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    TextInputStream in(text, chunk);
    SpoilingWindows windows;
    ReadAdjacentBuffer b;
    b.rotateWindows(&windows);
    b.load(&in, 16, 3);
    size_t i = 0;
    while (!b.atEnd()) {
      ASSERT_EQ(b.current(), text[i]) << i;
      // Fewer than three characters lie behind the first positions: i = 2 expects the two from 0,
      // i = 5 the three from 2.
      ASSERT_EQ(b.prev(), text.substr(i < 3 ? 0 : i - 3, i < 3 ? i : 3)) << i;
      ASSERT_EQ(b.next(), text.substr(i + 1, 16)) << i;
      // Whole stretches as the run loop takes them, but for their last byte, which is
      // passed by a single step across the refill.
      size_t ahead = b.aheadSize();
      if (ahead > 2) {
        ASSERT_EQ(std::string(b.aheadData(), ahead), text.substr(i, ahead)) << i;
        // With 10 bytes ahead at i = 0, this moves to i = 9, the last of them.
        b.consume(ahead - 1);
        i += ahead - 1;
      } else {
        b.advance();
        ++i;
      }
    }
    EXPECT_EQ(i, text.size());
    // Five turns hand out windows 0, 1, 0, 1, 0, so at least three refills reused a spoiled
    // window.
    EXPECT_GT(windows.turns(), 4u);
  }
}

TEST(ReadAdjacentBuffer, EmptyInputHasNoCurrentCharacter) {
  TextInputStream in("");
  ReadAdjacentBuffer stream(&in, 16, 1);
  EXPECT_TRUE(stream.atEnd());
  EXPECT_EQ(stream.next(), "");
  // Braces are needed: with parentheses this line would declare a function.
  ReadAdjacentBuffer text{std::string()};
  EXPECT_TRUE(text.atEnd());
}

TEST(ReadAdjacentBuffer, StreamArgumentsAreChecked) {
  TextInputStream in("x");
  ReadAdjacentBuffer b;
  struct Case {
    InputStream* stream;
    int32_t maxNext, maxPrev;
    const char* message;
  };
  for (const Case& c :
       {Case{nullptr, 0, 0, "inStream is null"}, Case{&in, 0, 1, "maxNext is not positive"},
        Case{&in, 1, -1, "maxPrev is not positive"}}) {
    try {
      b.load(c.stream, c.maxNext, c.maxPrev);
      ADD_FAILURE() << c.message;
    } catch (const zorvik::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace ondrel
