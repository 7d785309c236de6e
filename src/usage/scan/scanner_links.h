#pragma once
// Hard-linked files: held back while a tree is scanned, credited once it is complete.

#include <cstdint>
#include <string>
#include <vector>

#include "usage/scan/file_census.h"
#include "usage/tree/dir_node.h"
#include "usage/tree/link_ledger.h"

namespace sorvane {

// A file with more than one link. Only when the whole tree is known can its first
// occurrence in depth-first listing order be told.
struct LinkedFile {
  std::uint64_t dev;
  std::uint64_t ino;
  std::uint64_t bytes;
  std::int64_t mtime;
  std::uint32_t listIndex;   // position in its directory's listing
  std::uint32_t dirsBefore;  // subdirectory records listed before it
  std::string name;          // the listing's bytes
};

struct LinkedDir {
  DirNode* node;
  std::uint32_t bestIndex;  // listing position of the largest unlinked file, or UINT32_MAX
  std::vector<LinkedFile> files;
};

// Credits each hard-linked inode to its first occurrence in depth-first listing order below
// top, then settles the largest file of the directories that held linked files. dirs holds
// each directory with linked files once, its files in listing order. With a ledger, the
// inodes it names as credited elsewhere are left out, and each credit is written to it.
// With a census, each credited file is offered to it.
void CreditLinkedFiles(DirNode& top, std::vector<LinkedDir*>& dirs, bool lowerCase, LinkLedger* ledger = nullptr,
                       FileCensus* census = nullptr);

}  // namespace sorvane
