#include "usage/tree/tree_path.h"

#include <vector>

namespace sorvane {

std::string FolderBelow(const DirNode* dir, const DirNode& top) {
  std::vector<const std::string*> names;
  std::size_t length = 0;
  for (const DirNode* d = dir; d != nullptr && d != &top; d = d->parent) {
    names.push_back(&FsName(*d));
    length += names.back()->size() + 1;
  }
  std::string folder;
  folder.reserve(length);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    folder += **it;
    folder += '/';
  }
  return folder;
}

}  // namespace sorvane
