/*
 * Gathers what the tree-size figure leaves out and renders it as tool-tip text. FindUnreadable
 * fills only the unreadable count and paths of a TreeSizeNotes, and it does not set the exclusion
 * fields. TreeSizeTipText turns the whole record into newline-separated blocks: unreadable
 * directories first, then exclusions.
 */
#include "chart/tree_size_tip.h"

#include "chart/display_text.h"
#include "usage/tree/unreadable_dirs.h"

namespace sorvane {

void FindUnreadable(const DirNode& shown, const std::string& shownPath, TreeSizeNotes& notes) {
  ForEachUnreadable(shown, [&](const DirNode& dir) {
    // Every unreadable directory is counted, but only the first ten paths are kept, so the length
    // of the tip is bounded.
    if (notes.unreadablePaths.size() < kUnreadablePathsShown)
      notes.unreadablePaths.push_back(PathBelow(shown, shownPath, dir));
    ++notes.unreadable;
    return true;
  });
}

std::string TreeSizeTipText(const TreeSizeNotes& notes) {
  std::string text;
  // Puts a newline only between blocks, so a tip with no unreadable part does not start with an
  // empty line.
  const auto newLine = [&text] {
    if (!text.empty()) text += '\n';
  };
  if (notes.unreadable > 0) {
    text = notes.unreadable == 1 ? std::string("1 directory could not be read")
                                 : std::to_string(notes.unreadable) + " directories could not be read";
    for (const std::string& path : notes.unreadablePaths) text += "\n  " + DisplayText(path);
    // With 13 unreadable directories and 10 paths kept, this adds "and 3 more". When no paths were
    // kept, it adds nothing.
    if (notes.unreadable > notes.unreadablePaths.size() && !notes.unreadablePaths.empty())
      text += "\n  and " + std::to_string(notes.unreadable - notes.unreadablePaths.size()) + " more";
  }
  std::string rules;
  for (const std::string& pattern : notes.patterns) rules += (rules.empty() ? "" : ", ") + DisplayText(pattern);
  if (notes.excludeCaches) rules += rules.empty() ? "cache directories" : ", cache directories";
  // The exclusion block appears even when nothing was excluded, as long as some rule is in force.
  if (notes.excluded > 0 || !rules.empty()) {
    newLine();
    text += notes.excluded == 0   ? std::string("No entries were excluded")
            : notes.excluded == 1 ? std::string("1 entry was excluded")
                                  : std::to_string(notes.excluded) + " entries were excluded";
    if (!rules.empty()) text += " (excluding " + rules + ")";
  }
  return text;
}

}  // namespace sorvane
