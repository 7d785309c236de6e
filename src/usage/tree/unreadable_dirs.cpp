#include "usage/tree/unreadable_dirs.h"

#include <cstring>
#include <vector>

#include "usage/tree/tree_path.h"

namespace sorvane {

void ForEachUnreadable(const DirNode& top, const std::function<bool(const DirNode&)>& visit) {
  const DirNode* node = &top;
  while (node != nullptr) {
    if (node->unreadable && !visit(*node)) return;
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    // Up until a record with a next sibling, never above top.
    while (node != &top && node->next == nullptr) node = node->parent;
    node = node == &top ? nullptr : node->next;
  }
}

std::uint64_t UnreadableCount(const DirNode& top) {
  std::uint64_t count = 0;
  ForEachUnreadable(top, [&count](const DirNode&) {
    ++count;
    return true;
  });
  return count;
}

std::string PathBelow(const DirNode& top, const std::string& topPath, const DirNode& node) {
  std::string path = topPath;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string below = FolderBelow(&node, top);
  if (below.empty()) return path;
  if (path.empty() || path.back() != '/') path += '/';
  path.append(below, 0, below.size() - 1);
  return path;
}

std::string UnreadableReason(const DirNode& node) {
  return node.readErrno != 0 ? std::string(std::strerror(node.readErrno)) : std::string();
}

}  // namespace sorvane
