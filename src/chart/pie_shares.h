#pragma once
// The sizes and shares the pie, its hit test and its legend walk, entry by entry in the
// shown node's order index.

#include <cstddef>
#include <cstdint>

#include "usage/tree/dir_node.h"

namespace sorvane {

// The self entry counts the files directly in its directory, every other entry its tree.
inline std::uint64_t EntrySize(const UsageView& view, const DirNode& entry) {
  return &entry == view.self ? entry.ownBytes : entry.treeBytes;
}

// Entries of the shown node that can be addressed: its entry count, never beyond the
// order index that was built.
std::size_t PieEntryCount(const UsageView& view);

// Share of the entry at position (below PieEntryCount) in the shown node's tree; 0 for
// every entry of a tree of 0 bytes, which therefore shows no slice.
double SliceShare(const UsageView& view, std::size_t position);

}  // namespace sorvane
