#include "ondrel/util.h"

#include <gtest/gtest.h>

#include "ondrel/test_streams.h"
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
  EXPECT_EQ(b.current(), '9');
  EXPECT_TRUE(b.advance());
}

TEST(ReadAdjacentBuffer, StreamFormLimitsLookAheadAndBehind) {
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
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
  TextInputStream in(text, 4093);
  ReadAdjacentBuffer b(&in, 16, 1);
  std::string seen;
  for (size_t i = 0; !b.atEnd(); ++i, b.advance()) {
    seen += b.current();
    int before = i > 0 ? static_cast<unsigned char>(text[i - 1]) : -1;
    ASSERT_EQ(b.peekPrev(), before) << i;
    ASSERT_EQ(b.next(), text.substr(i + 1, 16)) << i;
  }
  EXPECT_EQ(seen, text);
}

TEST(ReadAdjacentBuffer, EmptyInputHasNoCurrentCharacter) {
  TextInputStream in("");
  ReadAdjacentBuffer stream(&in, 16, 1);
  EXPECT_TRUE(stream.atEnd());
  EXPECT_EQ(stream.peekNext(), -1);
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
  for (const Case& c : {Case{nullptr, 0, 0, "inStream is null"},
                        Case{&in, 0, 1, "maxNext is not positive"},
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
