#pragma once
// Paths through the tree of records, by the listing's names.

#include <string>

#include "usage/tree/dir_node.h"

namespace sorvane {

// The folders from below top down to dir, as the listing's bytes, each followed by "/": ""
// for top itself. dir must be top or below it (a walk up from anywhere else stops at the root).
std::string FolderBelow(const DirNode* dir, const DirNode& top);

}  // namespace sorvane
