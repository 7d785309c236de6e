#pragma once
// Usage views built by hand, as a rebuild leaves them, for the chart and report tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "usage/tree/alloc_node.h"
#include "usage/tree/dir_node.h"
#include "usage/tree/size_order.h"

namespace sorvane::test {

struct ChildEntry {
  std::string name;
  std::uint64_t bytes = 0;  // a directory holding this many bytes of its own files
  std::string largestName = {};
  std::uint64_t largestBytes = 0;
};

struct SelfEntry {
  std::uint64_t bytes = 0;  // the files directly in the directory on display
  std::string largestName = {};
  std::uint64_t largestBytes = 0;
};

// The main view of a directory with its own files and the given subdirectories, its
// order index built with the self entry.
inline void BuildMainView(UsageView& view, const SelfEntry& self,
                          const std::vector<ChildEntry>& children) {
  view.Clear();
  DirNode* root = AllocNode();
  root->name = kRootName;
  root->ownBytes = self.bytes;
  root->treeBytes = self.bytes;
  root->largestName = self.largestName;
  root->largestBytes = self.largestBytes;
  for (const ChildEntry& entry : children) {
    DirNode* child = AllocNode();
    child->name = entry.name;
    child->ownBytes = child->treeBytes = entry.bytes;
    child->largestName = entry.largestName;
    child->largestBytes = entry.largestBytes;
    child->entryCount = 1;
    AppendChild(*root, *child);
    root->treeBytes = AddBytes(root->treeBytes, entry.bytes);
  }
  root->entryCount = static_cast<std::uint32_t>(children.size()) + 1;
  view.root = view.self = view.shown = root;
  ASSERT_EQ(BuildOrder(view, true), OpStatus::Done);
}

// count subdirectories of bytes each, named d0, d1, ...
inline std::vector<ChildEntry> EqualChildren(int count, std::uint64_t bytes) {
  std::vector<ChildEntry> children;
  for (int i = 0; i < count; ++i) children.push_back({"d" + std::to_string(i), bytes});
  return children;
}

}  // namespace sorvane::test
