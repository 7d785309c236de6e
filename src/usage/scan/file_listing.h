#pragma once
// The files of one directory as a flat tree: the data of the Files window.

#include <cstdint>
#include <functional>
#include <utility>
#include <string>

#include "usage/tree/dir_node.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scanner.h"
#include "usage/tree/size_order.h"

namespace sorvane {

// Appends a file entry to view.scanDir for every entry of the directory at path that is
// not a directory (hidden files, symbolic links and special files included), in listing
// order, sized as the scanner sizes files, and adds the sizes to scanDir's treeBytes.
// Returns the number of entries appended. A directory that cannot be opened lists nothing
// and counts as unreadable in control. Throws std::bad_alloc; entries appended before it
// stay in the tree for the caller to release.
std::uint32_t ListFiles(UsageView& view, const std::string& path, const ScanOptions& options,
                        ScanControl& control);

// The stages a file scan reports through ScanControl::Stage.
inline constexpr int kReadingFiles = 1;
inline constexpr int kSortingFiles = 2;

// Replaces the files view with the files of path: a fresh root, the files in listing
// order, entryCount the number of files + 1 (0 without files), and the order index built
// without a self entry. Cancelled and OutOfMemory leave the view empty.
OpStatus ScanFiles(UsageView& filesView, const std::string& path, const ScanOptions& options,
                   ScanControl& control);

// ScanFiles with another source of files: list appends them to the view's scanDir as
// ListFiles does and gives its status and their number.
using FileLister = std::function<std::pair<OpStatus, std::uint32_t>(UsageView& view)>;
OpStatus ScanFilesWith(UsageView& filesView, ScanControl& control, const FileLister& list);

}  // namespace sorvane
