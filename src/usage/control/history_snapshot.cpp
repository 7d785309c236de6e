#include "usage/control/history_snapshot.h"

#include <algorithm>

namespace sorvane {

void SnapshotTree(const DirNode& root, HistorySnapshot& snapshot) {
  snapshot.dirs.clear();
  snapshot.names.clear();
  // Breadth-first: a directory's index is known before its children are added.
  snapshot.dirs.push_back({0, 0, 0, root.entryCount, root.treeBytes});
  std::vector<const DirNode*> nodes{&root};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (const DirNode* child = nodes[i]->firstChild; child != nullptr; child = child->next) {
      if (IsFreeSpaceEntry(*child)) {
        HistoryDir& top = snapshot.dirs[0];
        top.bytes -= std::min(top.bytes, child->treeBytes);
        if (i == 0 && top.entries > 0) top.entries -= 1;
        continue;
      }
      const std::string& name = FsName(*child);
      snapshot.dirs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(snapshot.names.size()),
                               static_cast<std::uint32_t>(name.size()), child->entryCount, child->treeBytes});
      snapshot.names += name;
      nodes.push_back(child);
    }
  }
}

std::string ExclusionText(const std::vector<std::string>& patterns, bool excludeCaches) {
  std::string text;
  for (const std::string& pattern : patterns) text += pattern + "\n";
  if (excludeCaches) text += "+caches\n";
  return text;
}

}  // namespace sorvane
