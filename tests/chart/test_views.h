#pragma once
// Usage views built by hand, as a rebuild leaves them, for the chart and report tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "usage/alloc_node.h"
#include "usage/dir_node.h"
#include "usage/size_order.h"

namespace sorvane::test {

struct ChildSpec {
  std::string name;
  std::uint64_t bytes = 0;  // a directory holding this many bytes of its own files
  std::string largestName = {};
  std::uint64_t largestBytes = 0;
};

struct SelfSpec {
  std::uint64_t bytes = 0;  // the files directly in the directory on display
  std::string largestName = {};
  std::uint64_t largestBytes = 0;
};

// The main view of a directory with its own files and the given subdirectories, its
// order index built with the self entry.
inline void BuildMainView(UsageView& view, const SelfSpec& self,
                          const std::vector<ChildSpec>& children) {
  view.Clear();
  DirNode* root = AllocNode();
  root->name = kRootName;
  root->ownBytes = self.bytes;
  root->treeBytes = self.bytes;
  root->largestName = self.largestName;
  root->largestBytes = self.largestBytes;
  for (const ChildSpec& spec : children) {
    DirNode* child = AllocNode();
    child->name = spec.name;
    child->ownBytes = child->treeBytes = spec.bytes;
    child->largestName = spec.largestName;
    child->largestBytes = spec.largestBytes;
    child->entryCount = 1;
    AppendChild(*root, *child);
    root->treeBytes += spec.bytes;
  }
  root->entryCount = static_cast<std::uint32_t>(children.size()) + 1;
  view.root = view.self = view.shown = root;
  ASSERT_EQ(BuildOrder(view, true), OpStatus::Done);
}

// count subdirectories of bytes each, named d0, d1, ...
inline std::vector<ChildSpec> EqualChildren(int count, std::uint64_t bytes) {
  std::vector<ChildSpec> children;
  for (int i = 0; i < count; ++i) children.push_back({"d" + std::to_string(i), bytes});
  return children;
}

}  // namespace sorvane::test
