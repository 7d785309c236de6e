#pragma once
// What the entries of one folder add to it, gathered apart from its record so that several
// workers can stat parts of one listing and their parts be put together in listing order.

#include <cstdint>
#include <string>
#include <vector>

#include "usage/scan/entry_facts.h"
#include "usage/scan/file_census.h"
#include "usage/scan/scanner_links.h"

namespace sorvane {

struct TalliedSubdir {
  std::string name;     // the listing's bytes
  std::uint64_t bytes;  // its own blocks, or 0 for apparent sizes
};

// The entries of a run of one listing, in listing order.
struct FolderTally {
  std::uint64_t ownBytes = 0;                // files without other links
  std::uint64_t largestBytes = 0;            // largest of those; the first listed wins a tie
  std::uint32_t largestIndex = UINT32_MAX;   // its position in the listing
  std::string largestName;                   // the listing's bytes
  std::vector<TalliedSubdir> subdirs;
  std::vector<LinkedFile> linked;            // dirsBefore counts subdirs of this tally only
  bool unreadable = false;                   // an entry that could not be stat'ed
  std::uint64_t files = 0;                   // every entry that is not a folder, for progress
  std::uint64_t fileBytes = 0;               // and their sizes, linked ones included
  std::uint64_t excluded = 0;                // entries left out by a pattern or a CACHEDIR.TAG

  void Clear();
};

// Adds the entry name, classified as facts, to tally; a file goes to the census through
// gather too, its order counting the subdirectories of this tally only. listIndex is its
// position in the folder's listing; positions only need to grow along the listing.
void TallyEntry(FolderTally& tally, const char* name, std::uint32_t listIndex, const EntryFacts& facts,
                bool apparentSize, CensusShare& gather);

}  // namespace sorvane
