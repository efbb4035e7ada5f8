#include "common/idlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo {
namespace {

struct Item {
  int value;
};

std::vector<int> Keys(const IdList<Item>& list) {
  std::vector<int> keys;
  list.ForEach([&](int key, const Item&) { keys.push_back(key); });
  return keys;
}

std::vector<int> Values(const IdList<Item>& list) {
  std::vector<int> values;
  list.ForEach([&](int, const Item& item) { values.push_back(item.value); });
  return values;
}

// Each case starts from the list built by `start` (key i gets value i), adds `key` with
// value 99, and expects the resulting keys and values in insertion order.
struct AddCase {
  const char* name;
  std::vector<int> start;
  int key;
  std::vector<int> keys;
  std::vector<int> values;
};

TEST(IdList, AddOrReplaceRule) {
  const AddCase cases[] = {
      {"empty list appends", {}, 5, {5}, {99}},
      {"same key at head replaces", {1, 2, 3}, 1, {1, 2, 3}, {99, 2, 3}},
      {"same key at tail replaces", {1, 2, 3}, 3, {1, 2, 3}, {1, 2, 99}},
      {"larger key appends", {1, 2, 3}, 7, {1, 2, 3, 7}, {1, 2, 3, 99}},
      {"key in a gap appends at the tail", {1, 5, 9}, 3, {1, 5, 9, 3}, {1, 5, 9, 99}},
      // 4 falls between 2 and 6, so the walk gives up before reaching the later 4.
      {"early give-up makes a duplicate", {2, 6, 4}, 4, {2, 6, 4, 4}, {2, 6, 4, 99}},
      // No gap contains 4 before it is found: descending keys never trigger the give-up.
      {"descending keys are searched to the end", {9, 6, 4}, 4, {9, 6, 4}, {9, 6, 99}},
      {"negative keys", {-3, -2, -1}, -2, {-3, -2, -1}, {-3, 99, -1}},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    IdList<Item> list;
    for (int k : c.start) list.AddOrReplace(k, std::make_unique<Item>(Item{k}));
    list.AddOrReplace(c.key, std::make_unique<Item>(Item{99}));
    EXPECT_EQ(Keys(list), c.keys);
    EXPECT_EQ(Values(list), c.values);
    EXPECT_EQ(list.Count(), c.keys.size());
  }
}

TEST(IdList, FindReturnsTheFirstNodeWithTheKey) {
  IdList<Item> list;
  list.AddOrReplace(2, std::make_unique<Item>(Item{20}));
  list.AddOrReplace(6, std::make_unique<Item>(Item{60}));
  list.AddOrReplace(4, std::make_unique<Item>(Item{40}));
  list.AddOrReplace(4, std::make_unique<Item>(Item{41}));  // duplicate by the give-up rule
  ASSERT_NE(list.Find(4), nullptr);
  EXPECT_EQ(list.Find(4)->value, 40);
  EXPECT_EQ(list.Find(3), nullptr);
}

TEST(IdList, RemovingTheFirstOfTwoEqualKeysFindsTheSecond) {
  IdList<Item> list;
  for (int k : {2, 6, 4}) list.AddOrReplace(k, std::make_unique<Item>(Item{k * 10}));
  list.AddOrReplace(4, std::make_unique<Item>(Item{41}));  // a second node with key 4
  EXPECT_EQ(list.Remove(4)->value, 40);
  ASSERT_NE(list.Find(4), nullptr);
  EXPECT_EQ(list.Find(4)->value, 41);
  EXPECT_EQ(list.Remove(4)->value, 41);
  EXPECT_EQ(list.Find(4), nullptr);
  EXPECT_EQ(Keys(list), (std::vector<int>{2, 6}));
}

TEST(IdList, RemoveUnlinksFirstMatchAndHandsBackTheRecord) {
  IdList<Item> list;
  for (int k : {1, 2, 3}) list.AddOrReplace(k, std::make_unique<Item>(Item{k * 10}));
  auto removed = list.Remove(2);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->value, 20);
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.Remove(2), nullptr);
  list.Remove(1);
  list.Remove(3);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  list.AddOrReplace(8, std::make_unique<Item>(Item{80}));  // usable again after emptying
  EXPECT_EQ(Keys(list), (std::vector<int>{8}));
}

}  // namespace
}  // namespace zarvo
