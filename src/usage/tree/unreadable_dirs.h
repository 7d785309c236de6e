#pragma once
// Finding the directories a scan could not read in a finished tree: the flag sits on their
// records, so the window and the command line name them without asking the scan again.

#include <cstdint>
#include <functional>
#include <string>

#include "usage/tree/dir_node.h"

namespace sorvane {

// Calls visit for every flagged record at or below top, a record before its children and
// children in listing order; stops early when visit returns false. Iterative: trees may be
// tens of thousands of levels deep.
void ForEachUnreadable(const DirNode& top, const std::function<bool(const DirNode&)>& visit);

// Flagged records at or below top.
std::uint64_t UnreadableCount(const DirNode& top);

// The path of node, a record at or below top, where topPath is top's own path ("/x/y/" or
// "/x/y"): the listing's names joined with "/", without a trailing "/" (top alone: topPath
// without it, "/" staying "/").
std::string PathBelow(const DirNode& top, const std::string& topPath, const DirNode& node);

// Why the record could not be read: strerror of the errno kept at the failure, or empty
// when the scan did not learn it (a listing cut short, a dump's mark).
std::string UnreadableReason(const DirNode& node);

}  // namespace sorvane
