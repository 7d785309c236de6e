#pragma once
// The Largest Files window's texts, without widgets: its rows, the order of each column,
// and the line under its list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_records.h"
#include "usage/tree/dir_node.h"
#include "usage/tree/kept_files.h"

namespace sorvane {

struct LargestFileRow {
  std::string name;         // the listing's bytes
  std::string folder;       // the listing's bytes of its folder below the directory on display: "" or "a/b/"
  std::string shownName;    // display text, lowered under the lower-case choice
  std::string shownFolder;  // display text: "." for the directory on display itself, else "a/b"
  std::uint64_t bytes = 0;
  std::int64_t mtime = 0;
  std::size_t rank = 0;     // its place largest first, ties in listing order
};

// The kept files in shown and below it, largest first; with an extension (empty: files
// without one), only the files of that type.
std::vector<LargestFileRow> LargestFileRows(const KeptFiles& kept, const DirNode& shown, const LabelSettings& labels,
                                            const std::optional<std::string>& extension = std::nullopt);

enum class LargestColumn { Size, Name, Folder, Modified };

// Sorts by the column, ascending or descending; rows that compare equal keep the order
// largest first, whichever way the column runs.
void SortLargestRows(std::vector<LargestFileRow>& rows, LargestColumn column, bool descending);

// A file's modification time as local date and time, "2026-12-13 09:05".
std::string ModifiedText(std::int64_t mtime);

struct LargestSummaryFacts {
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t floor = 0;                 // the kept files' floor; 0 when every file was kept
  std::optional<std::string> extension;    // the type the list is limited to
  std::uint16_t spaceLabel = kSpaceBytes;  // the status lines' unit
};

// "3 files, 1.50M in all.", "Type .pdf: 1 file, 12.00K in all.", followed, when not every
// file was kept, by " Files smaller than 1.00M were not kept." (" Empty files were not
// kept." when only those were left out).
std::string LargestSummary(const LargestSummaryFacts& facts);

}  // namespace sorvane
