// Finding the flagged records of a finished tree, and naming them by path.
#include "usage/tree/unreadable_dirs.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "usage/tree/alloc_node.h"

namespace sorvane {
namespace {

DirNode& Child(DirNode& parent, const std::string& name, const std::string& fsName = "") {
  DirNode* child = AllocNode();
  child->name = name;
  child->fsName = fsName;
  AppendChild(parent, *child);
  return *child;
}

TEST(UnreadableDirs, FoundInTreeOrderAndNamedByTheirListingBytes) {
  UsageView view;
  view.root = AllocNode();
  view.root->name = "top";
  DirNode& a = Child(*view.root, "a");
  DirNode& lowered = Child(a, "mixed", "MiXed");  // shown lowered, reached by its bytes
  MarkUnreadable(lowered, EACCES);
  DirNode& b = Child(*view.root, "b");
  MarkUnreadable(b, 0);
  DirNode& inner = Child(b, "c");
  MarkUnreadable(inner, EIO);

  std::vector<std::string> paths;
  ForEachUnreadable(*view.root, [&](const DirNode& d) {
    paths.push_back(PathBelow(*view.root, "/mnt/top/", d));
    return true;
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"/mnt/top/a/MiXed", "/mnt/top/b", "/mnt/top/b/c"}));
  EXPECT_EQ(UnreadableCount(*view.root), 3u);
  EXPECT_EQ(UnreadableCount(a), 1u);
  // Only below its top: a's sibling b is not visited from a.
  EXPECT_EQ(UnreadableCount(lowered), 1u);
  EXPECT_EQ(UnreadableReason(lowered), "Permission denied");
  EXPECT_EQ(UnreadableReason(b), "");  // not learned: nothing is made up

  MarkUnreadable(*view.root, ENOENT);
  EXPECT_EQ(PathBelow(*view.root, "/mnt/top/", *view.root), "/mnt/top");
  EXPECT_EQ(PathBelow(*view.root, "/", b), "/b");
  int seen = 0;
  ForEachUnreadable(*view.root, [&](const DirNode&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
}

TEST(UnreadableDirs, ADeepChainIsWalkedWithoutRecursion) {
  UsageView view;
  view.root = AllocNode();
  DirNode* node = view.root;
  for (int i = 0; i < 200000; ++i) node = &Child(*node, "l");
  MarkUnreadable(*node, EACCES);
  EXPECT_EQ(UnreadableCount(*view.root), 1u);
}

}  // namespace
}  // namespace sorvane
