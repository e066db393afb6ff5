/*
 * Checks that a box bound to a variable shares its storage, while a default-made or cloned box
 * keeps a value of its own. Comparison and casting are tested across kinds as well, because both
 * depend on the kind stored in the box.
 */
#include "zorvik/refbox.h"

#include <gtest/gtest.h>

namespace zorvik {

TEST(RefBox, BoundBoxReadsAndWritesTheCallersVariable) {
  std::string name = "before";
  RefBox<std::string> box(name);
  EXPECT_EQ(box.get(), "before");
  box.set("after");
  EXPECT_EQ(name, "after");
  name = "changed outside";
  EXPECT_EQ(box.get(), "changed outside");
}

TEST(RefBox, OwnedBoxStartsAtZero) {
  // Each temporary box lives until its comparison ends, so the reference from get() is still valid
  // there.
  EXPECT_EQ(RefBox<int32_t>().get(), 0);
  EXPECT_FALSE(RefBox<bool>().get());
  EXPECT_EQ(RefBox<std::string>().get(), "");
  EXPECT_TRUE(RefBox<std::vector<std::string>>().get().empty());
  EXPECT_EQ(makeOwnedBox<int32_t>(7)->get(), 7);
}

TEST(RefBox, CloneIsASnapshotThatOwnsItsValue) {
  std::vector<int32_t> list{1, 2};
  RefBox<std::vector<int32_t>> box(list);
  std::unique_ptr<RefBoxBase> copy = box.clone();
  // The append goes straight into `list` through the box's pointer; the clone made before it must
  // still hold two elements.
  box.append(3);
  EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3}));
  const RefBox<std::vector<int32_t>>* typed = boxCast<std::vector<int32_t>>(*copy);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->get(), (std::vector<int32_t>{1, 2}));
}

TEST(RefBox, EqualsComparesKindAndValue) {
  std::string a = "Hello";
  RefBox<std::string> box(a);
  EXPECT_TRUE(box.equals(*makeOwnedBox<std::string>("Hello")));
  EXPECT_FALSE(box.equals(*makeOwnedBox<std::string>("hello")));
  EXPECT_FALSE(box.equals(*makeOwnedBox<std::vector<std::string>>({"Hello"})));
  EXPECT_TRUE(box.equals(std::string("Hello")));
  EXPECT_FALSE(box.equals(std::string("Hello ")));
  // In C++ 1 == true holds, but the kinds differ, so the cast inside equals gives null and the
  // result is false.
  EXPECT_FALSE(makeOwnedBox<int32_t>(1)->equals(*makeOwnedBox<bool>(true)));
}

TEST(RefBox, CastAndLabelFollowTheKind) {
  auto flags = makeOwnedBox<std::vector<bool>>({true});
  EXPECT_EQ(flags->kind(), BoxKind::FlagList);
  EXPECT_EQ(boxCast<bool>(*flags), nullptr);
  EXPECT_NE(boxCast<std::vector<bool>>(*flags), nullptr);
  const char* labels[] = {"num", "num[]", "flag", "flag[]", "text", "text[]"};
  // The labels stand in the order of the BoxKind enumerators, 0 to 5; reordering the enum breaks
  // this match.
  for (int k = 0; k < 6; ++k) EXPECT_STREQ(boxKindLabel(static_cast<BoxKind>(k)), labels[k]);
}

}  // namespace zorvik
