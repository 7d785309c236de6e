#pragma once
// Where a tree credits its hard-linked files. A folder scanned again on its own sees only
// its own links; the ledger of the tree it is grafted into tells which of them the whole
// tree credits somewhere else, so that a file counts once however its folders were scanned.

#include <cstdint>
#include <utility>
#include <vector>

#include "usage/tree/dir_node.h"

namespace sorvane {

struct InodeKey {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  auto operator<=>(const InodeKey&) const = default;
};

// What one scan is told and tells about hard links; owned by the scan's caller.
struct LinkLedger {
  // Read by the scan: inodes credited outside the scanned folder, sorted. The scan leaves
  // them uncredited wherever it meets them.
  std::vector<InodeKey> elsewhere;
  // Written by the scan: each inode it credited and the record it went to.
  std::vector<std::pair<InodeKey, DirNode*>> credited;

  bool CreditedElsewhere(const InodeKey& key) const;
};

// The credits of a retained tree, sorted by inode: 24 bytes per linked file, kept only by
// the window, and nothing at all for a tree without hard links.
class TreeLinks {
 public:
  // Replaces every credit with those of a scan of the whole tree.
  void Reset(std::vector<std::pair<InodeKey, DirNode*>> credited);
  void Clear() { credits_.clear(); }
  // The inodes credited outside top's subtree, for a scan of top alone.
  std::vector<InodeKey> OutsideOf(const DirNode& top) const;
  // Forgets the credits to top and every record below it, before they are released.
  void DropSubtree(const DirNode& top);
  // Adds the credits of a scan of top alone; those made to scanRoot, the scan's own record
  // for top, go to top.
  void Graft(const std::vector<std::pair<InodeKey, DirNode*>>& credited, const DirNode* scanRoot, DirNode& top);
  std::size_t Size() const { return credits_.size(); }

 private:
  std::vector<std::pair<InodeKey, DirNode*>> credits_;
};

}  // namespace sorvane
