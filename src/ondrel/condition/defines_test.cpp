#include "ondrel/condition/defines.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ondrel {

TEST(Defines, SplitAtTheFirstEqualsWithDashesInTheNameReadAsUnderscores) {
  struct Case {
    const char* entry;
    const char* name;
    const char* value;
  };
  for (const Case& c :
       {Case{"js", "js", "1"}, Case{"js_es=5", "js_es", "5"}, Case{"a=b=c", "a", "b=c"},
        Case{"a=", "a", ""}, Case{"my-flag=x-y", "my_flag", "x-y"}, Case{"=v", "", "v"},
        Case{"target.name=js", "target.name", "js"}}) {
    DefineEntry entry = splitDefine(c.entry);
    EXPECT_EQ(entry.name, c.name) << c.entry;
    EXPECT_EQ(entry.value, c.value) << c.entry;
  }
  DefineTable table({"a=1", "B", "a=2", "my-flag"});
  ASSERT_NE(table.find("a"), nullptr);
  EXPECT_EQ(*table.find("a"), "2");  // the later entry wins
  EXPECT_EQ(*table.find("B"), "1");
  EXPECT_EQ(*table.find("my_flag"), "1");
  EXPECT_EQ(table.find("b"), nullptr);  // exact and case-sensitive
  EXPECT_EQ(table.find("my-flag"), nullptr);
  EXPECT_EQ(*table.find("true"), "1");
  EXPECT_EQ(table.find("false"), nullptr);
  EXPECT_EQ(table.size(), 4u);

  // 10^5 entries, each name twice: one table, built once, answers for all of them.
  std::vector<std::string> many;
  for (int i = 0; i < 100000; ++i) many.push_back("d" + std::to_string(i) + "=old");
  for (int i = 0; i < 100000; ++i)
    many.push_back("d" + std::to_string(i) + "=" + std::to_string(i));
  DefineTable large(many);
  EXPECT_EQ(large.size(), 100001u);
  for (int i : {0, 1, 4242, 99999})
    EXPECT_EQ(*large.find("d" + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(large.find("d100000"), nullptr);
}

// Each value is read once, by the functions a comparison would call on its text; the
// comparisons themselves are checked against haxe's answers in lib_condition_test.cpp.
TEST(Defines, ValuesAreReadOnceAsNumbersAndVersions) {
  DefineTable table({"f=4.205", "v=4.2.5", "pre=1.0.0-beta.2", "hex=0x10", "word=abc",
                     "empty=", "big=1_000", "n=1", "n=2.5"});
  struct Case {
    const char* name;
    bool isNumber;
    double number;
    bool isVersion;
  };
  for (const Case& c :
       {Case{"f", true, 4.205, false}, Case{"v", false, 0, true}, Case{"pre", false, 0, true},
        Case{"hex", true, 16, false}, Case{"word", false, 0, false}, Case{"empty", false, 0, false},
        Case{"big", true, 1000, false}, Case{"n", true, 2.5, false},
        Case{"true", true, 1, false}}) {
    const DefineEntry* entry = table.entry(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->isNumber, c.isNumber) << c.name;
    if (c.isNumber) {
      EXPECT_EQ(entry->number, c.number) << c.name;
    }
    ASSERT_EQ(entry->version != nullptr, c.isVersion) << c.name;
  }
  const SemVersion& pre = *table.entry("pre")->version;
  EXPECT_EQ(versionText(pre), "1.0.0-beta.2");
  EXPECT_EQ(pre.pre.data(), table.find("pre")->data() + 6);  // a view of the stored value
}

// The files of a tree run share one table: built once, by the first thread that asks.
TEST(Defines, SharedByThreadsAndBuiltOnce) {
  SharedDefines shared({"a=1", "b=4.2.5"});
  std::vector<const DefineTable*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = &shared.table(); });
  }
  for (std::thread& t : threads) t.join();
  for (const DefineTable* table : seen) EXPECT_EQ(table, seen[0]);
  EXPECT_EQ(*shared.table().find("a"), "1");
  ASSERT_NE(shared.table().entry("b")->version, nullptr);
}

}  // namespace ondrel
