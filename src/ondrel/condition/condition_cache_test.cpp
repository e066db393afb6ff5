#include "ondrel/condition/condition_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace ondrel {

using Value = ConditionCache::Value;

// Texts that differ in one byte, in their length or only past eight bytes are told apart,
// through every doubling of the table.
TEST(ConditionCache, KeepsEveryTextUpToItsLimit) {
  ConditionCache cache;
  EXPECT_EQ(cache.find(" A"), Value::Unknown);
  const size_t count = ConditionCache::kMaxSlots / 2 - 1;
  auto textOf = [](size_t i) { return " (target.name == \"js" + std::to_string(i) + "\")"; };
  for (size_t i = 0; i < count; ++i) cache.remember(textOf(i), i % 3 == 0);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(cache.find(textOf(i)), i % 3 == 0 ? Value::True : Value::False) << i;
  }
  EXPECT_EQ(cache.find(" (target.name == \"js\")"), Value::Unknown);
  EXPECT_EQ(cache.find(textOf(1) + " "), Value::Unknown);
  EXPECT_EQ(cache.find(textOf(1).substr(1)), Value::Unknown);

  const std::string longest(ConditionCache::kMaxText, 'a');
  cache.remember(longest, true);
  cache.remember(longest + "a", true);
  EXPECT_EQ(cache.find(longest), Value::True);
  EXPECT_EQ(cache.find(longest + "a"), Value::Unknown);
  // Half full at its largest, it starts over rather than grow: the newest text is kept.
  cache.remember(" B", false);
  EXPECT_EQ(cache.find(" B"), Value::False);
  EXPECT_EQ(cache.find(longest), Value::Unknown);
  EXPECT_EQ(cache.find(textOf(0)), Value::Unknown);
  cache.reset(7);
  EXPECT_EQ(cache.find(" B"), Value::Unknown);
  EXPECT_TRUE(cache.matches(7));
}

// A million distinct texts: each is found while it is kept, and the table never grows past
// its limit (it starts over instead).
TEST(ConditionCache, AMillionDistinctTexts) {
  ConditionCache cache;
  size_t startedOver = 0;
  for (size_t i = 0; i < 1000000; ++i) {
    std::string text = " (v == " + std::to_string(i) + ")";
    size_t before = cache.size();
    cache.remember(text, true);
    ASSERT_EQ(cache.find(text), Value::True) << i;
    ASSERT_LE(cache.slotCount(), ConditionCache::kMaxSlots) << i;
    ASSERT_LE(cache.size() * 2, cache.slotCount()) << i;
    startedOver += cache.size() <= before ? 1 : 0;
  }
  EXPECT_GT(startedOver, 0u);
}

// Keys are compared on every byte and on their length (a text with zeros after it is
// another text), and each keeps the number stored with it.
TEST(ConditionCache, KeysKeepTheirExtent) {
  ConditionCache cache;
  const std::string texts[] = {" A\n",
                               " A",
                               std::string(" A\0", 3),
                               " (A || B) x;\n",
                               " (A || B) y;\n",
                               std::string(ConditionCache::kMaxText, 'z')};
  for (size_t i = 0; i < std::size(texts); ++i) {
    cache.remember(ConditionCache::keyOf(texts[i]), i % 2 == 0, static_cast<uint8_t>(i + 10));
  }
  for (size_t i = 0; i < std::size(texts); ++i) {
    const ConditionCache::Known known = cache.find(ConditionCache::keyOf(texts[i]));
    EXPECT_EQ(known.value, i % 2 == 0 ? Value::True : Value::False) << i;
    EXPECT_EQ(known.extent, i + 10) << i;
  }
  EXPECT_EQ(cache.find(ConditionCache::keyOf(" B\n")).value, Value::Unknown);
  EXPECT_EQ(cache.find(ConditionCache::keyOf(std::string(ConditionCache::kMaxText - 1, 'z'))).value,
            Value::Unknown);
  // The texts of the other interface are keys with no extent.
  cache.remember(" C", true);
  EXPECT_EQ(cache.find(ConditionCache::keyOf(" C")).value, Value::True);
  EXPECT_EQ(cache.find(ConditionCache::keyOf(" C")).extent, 0);
}

}  // namespace ondrel
