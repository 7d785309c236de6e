/*
 * Keeps the retained tree's largest files and per-folder type tables in step with the tree. Reset
 * replaces everything after a whole scan, and Refreshed splices in a scan of one folder. Tables
 * are keyed by the record their scan started from, so each ancestor's table moves by a subtree's
 * old table or is dropped.
 */
#include "usage/control/retained_files.h"

#include <algorithm>

namespace sorvane {

void RetainedFiles::Reset(FileCensus&& census, const DirNode& root) {
  Clear();
  largest_ = std::move(census.largest);
  types_.push_back(PlaceTypes{&root, std::move(census.types)});
  census.Clear();
}

void RetainedFiles::Clear() {
  largest_.Clear();
  types_.clear();
}

void RetainedFiles::ReplaceTypesAt(const DirNode& top, const TypeTotals* replacement) {
  const auto old = std::find_if(types_.begin(), types_.end(), [&](const PlaceTypes& t) { return t.top == &top; });
  const TypeTotals* before = old == types_.end() ? nullptr : &old->totals;
  std::vector<PlaceTypes> kept;
  for (PlaceTypes& t : types_) {
    if (IsWithin(t.top, top)) continue;  // top itself, or below it
    if (IsWithin(&top, *t.top)) {
      // An ancestor: without top's old table nothing tells what its files were.
      if (before == nullptr) continue;
      // Example: an ancestor counting 10 MB of a type, with top's old table at 4 MB and the new
      // one at 3 MB, ends at 9 MB.
      t.totals.Subtract(*before);
      if (replacement != nullptr) t.totals.Merge(*replacement);
    }
    kept.push_back(std::move(t));
  }
  types_ = std::move(kept);
}

void RetainedFiles::Refreshed(FileCensus&& census, const DirNode* scanRoot, DirNode& top) {
  largest_.DropSubtree(top);
  largest_.Graft(std::move(census.largest), scanRoot, top);
  // This must run before the push, since ReplaceTypesAt drops every table at or below top and
  // would drop the new one too.
  ReplaceTypesAt(top, &census.types);
  types_.push_back(PlaceTypes{&top, std::move(census.types)});
  census.Clear();
}

void RetainedFiles::FolderRemoved(const DirNode& entry) {
  largest_.DropSubtree(entry);
  ReplaceTypesAt(entry, nullptr);
}

void RetainedFiles::FileRemoved(const DirNode& dir, std::string_view name, std::uint64_t bytes) {
  largest_.Remove(dir, name);
  // Every table whose folder contains dir counted the file.
  for (PlaceTypes& t : types_)
    if (IsWithin(&dir, *t.top)) t.totals.Remove(name, bytes);
}

const TypeTotals* RetainedFiles::TypesOf(const DirNode& dir) const {
  for (const PlaceTypes& t : types_)
    if (t.top == &dir) return &t.totals;
  return nullptr;
}

}  // namespace sorvane
