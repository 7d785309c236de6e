#pragma once
// The tree-size line's tool tip: what the size leaves out. The line's own text stays as it
// is; the directories that could not be read and the exclusions are told here.

#include <cstdint>
#include <string>
#include <vector>

#include "usage/tree/dir_node.h"

namespace sorvane {

inline constexpr std::size_t kUnreadablePathsShown = 10;

struct TreeSizeNotes {
  std::uint64_t unreadable = 0;             // directories that could not be read
  std::vector<std::string> unreadablePaths; // the first of them (bytes), at most kUnreadablePathsShown
  std::uint64_t excluded = 0;               // entries an exclusion left out
  std::vector<std::string> patterns;        // the exclusion patterns in force
  bool excludeCaches = false;               // cache directories (CACHEDIR.TAG) are left out
};

// The unreadable directories at or below shown, whose path is shownPath: their count and the
// paths of the first kUnreadablePathsShown.
void FindUnreadable(const DirNode& shown, const std::string& shownPath, TreeSizeNotes& notes);

// Lines of valid UTF-8: the count of unreadable directories with their paths below it, one
// a line, and "and N more" past the tenth; the count of excluded entries with the patterns
// beside it. Empty when nothing was left out and no exclusion is in force.
std::string TreeSizeTipText(const TreeSizeNotes& notes);

}  // namespace sorvane
