// The size order: exactly the selection sort's arrangement, ties included.

#include "usage/tree/size_order.h"

#include <gtest/gtest.h>

#include <random>

#include "usage/tree/alloc_node.h"

namespace sorvane::test {
namespace {

// A shown root whose own files weigh selfBytes, with one child per entry of childBytes.
struct OrderFixture {
  UsageView view;
  std::vector<DirNode*> children;

  OrderFixture(std::uint64_t selfBytes, const std::vector<std::pair<std::string, std::uint64_t>>& childBytes) {
    view.root = view.self = view.shown = AllocNode();
    view.root->name = kRootName;
    view.root->ownBytes = selfBytes;
    view.root->treeBytes = selfBytes;
    for (const auto& [name, bytes] : childBytes) {
      DirNode* child = AllocNode();
      child->name = name;
      child->ownBytes = child->treeBytes = bytes;
      AppendChild(*view.root, *child);
      children.push_back(child);
      view.root->treeBytes += bytes;
    }
  }

  // Names in order, the self entry as "self".
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const DirNode* entry : view.shown->order) names.push_back(entry == view.self ? "self" : entry->name);
    return names;
  }
};

TEST(SizeOrder, EqualSizesGiveTheSelectionSortArrangement) {
  struct Case {
    std::uint64_t self;
    std::vector<std::pair<std::string, std::uint64_t>> children;
    bool withSelf;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {2, {{"A", 2}, {"B", 3}}, true, {"B", "A", "self"}},
      {5, {{"A", 3}, {"B", 5}, {"C", 3}}, true, {"self", "B", "A", "C"}},
      // The self entry can stand last; exchanges carry A behind C of the same size.
      {1, {{"A", 2}, {"B", 5}, {"C", 2}, {"D", 5}}, true, {"B", "D", "C", "A", "self"}},
      {0, {{"A", 2}, {"B", 5}, {"C", 2}, {"D", 5}}, false, {"B", "D", "C", "A"}},
      {7, {{"A", 1}, {"B", 9}}, false, {"B", "A"}},
  };
  for (const Case& c : cases) {
    OrderFixture f(c.self, c.children);
    f.view.root->entryCount = static_cast<std::uint32_t>(c.children.size()) + 1;
    ASSERT_EQ(BuildOrder(f.view, c.withSelf), OpStatus::Done);
    EXPECT_EQ(f.Order(), c.expected) << "self " << c.self << (c.withSelf ? " with" : " without") << " the self entry";
  }
}

TEST(SizeOrder, EntryCountZeroBuildsNothingAndOneGivesTheSelfEntryAlone) {
  OrderFixture empty(10, {{"A", 20}});
  empty.view.root->entryCount = 0;
  for (const bool withSelf : {true, false}) {
    EXPECT_EQ(BuildOrder(empty.view, withSelf), OpStatus::Done);
    EXPECT_TRUE(empty.view.shown->order.empty());
  }

  OrderFixture alone(10, {});
  alone.view.root->entryCount = 1;
  ASSERT_EQ(BuildOrder(alone.view, true), OpStatus::Done);
  EXPECT_EQ(alone.Order(), std::vector<std::string>{"self"});
}

TEST(SizeOrder, FastOrderEqualsTheSelectionSortOnRandomArraysFullOfTies) {
  std::mt19937_64 rng(7);
  const std::size_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 33, 64, 100, 257, 1000, 2048};
  const std::uint64_t ranges[] = {1, 2, 3, 5, 10, 1000};
  for (const std::size_t size : sizes) {
    for (const std::uint64_t range : ranges) {
      for (int round = 0; round < 12; ++round) {
        std::vector<std::uint64_t> keys(size);
        for (std::uint64_t& k : keys) k = rng() % range;
        if (round == 1)
          for (std::uint64_t& k : keys) k = UINT64_MAX - k;  // the top of the key range
        ASSERT_EQ(FastSelectionOrder(keys), SelectionSortOrder(keys)) << size << " keys below " << range;
      }
    }
  }
}

TEST(SizeOrder, BuildOrderOnRandomRecordsFollowsTheSelectionSort) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    const std::size_t count = rng() % 60;
    std::vector<std::pair<std::string, std::uint64_t>> children;
    for (std::size_t i = 0; i < count; ++i) children.push_back({"c" + std::to_string(i), rng() % 4});
    const bool withSelf = round % 2 == 0;
    OrderFixture f(rng() % 4, children);
    f.view.root->entryCount = static_cast<std::uint32_t>(count) + 1;

    std::vector<DirNode*> entries;
    std::vector<std::uint64_t> keys;
    if (withSelf) {
      entries.push_back(f.view.self);
      keys.push_back(f.view.root->ownBytes);
    }
    for (DirNode* c : f.children) {
      entries.push_back(c);
      keys.push_back(c->treeBytes);
    }
    std::vector<DirNode*> expected;
    for (const std::uint32_t i : SelectionSortOrder(keys)) expected.push_back(entries[i]);

    ASSERT_EQ(BuildOrder(f.view, withSelf), OpStatus::Done);
    EXPECT_EQ(f.view.shown->order, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace sorvane::test
