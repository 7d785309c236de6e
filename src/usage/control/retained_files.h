#pragma once
// What the scans of the retained tree kept of its files: its largest files, and the totals
// per type of each folder a scan started from, kept up to date as the tree changes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "usage/scan/file_census.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

class RetainedFiles {
 public:
  // A scan of the whole tree, whose record is root, landed.
  void Reset(FileCensus&& census, const DirNode& root);
  void Clear();
  // A scan of top alone landed: scanRoot is its own record for top, whose files go to top.
  // Called while the records below top are still those the tree had.
  void Refreshed(FileCensus&& census, const DirNode* scanRoot, DirNode& top);
  // The folder entry is about to leave the tree.
  void FolderRemoved(const DirNode& entry);
  // A file of dir left the tree; name is the listing's bytes, bytes what its type counted.
  void FileRemoved(const DirNode& dir, std::string_view name, std::uint64_t bytes);

  const KeptFiles& Largest() const { return largest_; }
  // The types in dir and below, when a scan of dir counted them and every change since was
  // one these records saw; else null.
  const TypeTotals* TypesOf(const DirNode& dir) const;

 private:
  struct PlaceTypes {
    const DirNode* top;
    TypeTotals totals;
  };
  // Drops the tables of top and below it; those of its ancestors change by what top's own
  // table becomes (replacement null: top's files went), or are dropped without one.
  void ReplaceTypesAt(const DirNode& top, const TypeTotals* replacement);

  KeptFiles largest_;
  std::vector<PlaceTypes> types_;
};

}  // namespace sorvane
