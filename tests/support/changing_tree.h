#pragma once
// A tree under "top" and the changes made to it between two scans: a folder grows, one
// shrinks, one is new, one is gone with its subfolder, one is renamed, one stays the same.

#include <filesystem>

#include "support/temp_tree.h"

namespace sorvane::test {

inline void WriteTreeBeforeChanges(const TempTree& tree) {
  tree.WriteFile("top/grow/a", 4096);
  tree.WriteFile("top/shrink/a", 4096 * 4);
  tree.WriteFile("top/shrink/b", 4096);
  tree.WriteFile("top/gone/deep/a", 4096 * 2);
  tree.WriteFile("top/old-name/a", 4096);
  tree.WriteFile("top/same/a", 4096);
  tree.WriteFile("top/own", 4096);
}

// grow +2 blocks, shrink -4, new, gone (with its subfolder), old-name renamed new-name.
inline void ChangeTree(const TempTree& tree) {
  tree.WriteFile("top/grow/b", 4096 * 2);
  std::filesystem::remove_all(tree.Abs("top/shrink/a"));
  std::filesystem::remove_all(tree.Abs("top/gone"));
  tree.WriteFile("top/new/a", 4096);
  std::filesystem::rename(tree.Abs("top/old-name"), tree.Abs("top/new-name"));
}

}  // namespace sorvane::test
