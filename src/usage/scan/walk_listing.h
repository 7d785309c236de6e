#pragma once
// What the walk (walk_core.h) keeps of a folder's listing between its parts, and what it
// hands a sink when a part is stat'ed.

#include <cstdint>
#include <utility>
#include <vector>

#include "io/dir_fd.h"

namespace sorvane::walk {

// A folder with more entries than this has the rest of them stat'ed in batches by any
// worker. Below it a folder is listed and stat'ed by one worker, as cheaply as ever.
inline constexpr std::uint32_t kSplitAfter = 1024;
inline constexpr std::uint32_t kBatchEntries = 256;
inline constexpr std::int64_t kPublishIntervalNs = 50'000'000;

// A folder's listing, read a part at a time.
struct Listing {
  UniqueFd fd;                 // while parts remain, or until its subfolders have it
  std::vector<char> rest;      // read but not yet looked at
  std::uint64_t listed = 0;    // names listed so far, in every part
  bool complete = false;       // read to its end
  bool failed = false;         // it could not be opened, or a read failed
  int openError = 0;           // errno when it could not be opened
};

// What the sink settles: a part's runs in listing order, each with the part's position of
// its first name.
template <class S>
struct Settled {
  std::vector<std::pair<typename S::Run*, std::uint32_t>> runs;
  const Listing* listing = nullptr;
  std::vector<typename S::Folder> children;  // filled by the sink
};

}  // namespace sorvane::walk
