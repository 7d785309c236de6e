#pragma once
// The three status lines under the pie (path, size of the tree, free space); the report
// prints the last two as well. Each line is built as text, then drawn with one call.

#include <cstdint>
#include <string>
#include <string_view>

#include "chart/canvas.h"
#include "settings/settings_records.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// What the free-space line shows of the drive on display.
struct FreeSpaceInfo {
  std::string driveString;  // the mount point: "/", "/home"
  std::string volumeName;   // from SelectedVolumeName; may be empty
  std::uint64_t freeBytes = 0;
  int percent = 0;          // whole percentage of the drive that is free, 0 to 100
};

// The volume name part of a drive box item: what follows the mount point and ": ".
// The position counts, not the text, so the item text may spell the mount point
// differently (lower case); a text too short to hold a name gives "".
std::string SelectedVolumeName(std::string_view itemText, std::string_view mountPoint);

// A name or path as the window and the report show it: in lower case under the LowerCase
// choice (the bytes that reach the directory stay as they are).
std::string ShownText(std::string_view bytes, const LabelSettings& labels);

// The mount point joined with the current path ("/" or "/a/b/") without doubling "/":
// ("/home", "/user/") -> "/home/user/", ("/", "/") -> "/".
std::string DisplayPath(std::string_view mountPoint, std::string_view currentPath);

// "Path: " and the display path, as display text.
std::string PathLine(std::string_view mountPoint, std::string_view currentPath);

// By spaceLabel: "/ [system] 12,345,678 bytes (45%) free", "... 12056.33K (45%) free",
// "... 11.77M (45%) free".
std::string FreeSpaceLine(const FreeSpaceInfo& drive, std::uint16_t spaceLabel);

// A size in the status lines' unit, by spaceLabel: "1,536 bytes", "1.50K", and in
// megabytes "1.00M" from 1,048,576 bytes up, kilobytes below.
std::string SizeInSpaceUnit(std::uint64_t bytes, std::uint16_t spaceLabel);

// By spaceLabel: "Size of tree: 1,536 bytes", "Size of tree: 1.50K", and in megabytes
// "Size of tree: 1.00M" from 1,048,576 bytes up, kilobytes below.
std::string TreeSizeLine(std::uint64_t treeBytes, std::uint16_t spaceLabel);

// "Excluded: 1 entry", "Excluded: 1,234 entries": what the scan left out.
std::string ExcludedLine(std::uint64_t excluded);

// Each draws its line with its top left at (x, y).
void DrawPathLine(Canvas& canvas, int x, int y, std::string_view mountPoint,
                  std::string_view currentPath);
void DrawFreeSpaceLine(Canvas& canvas, int x, int y, const FreeSpaceInfo& drive,
                       const LabelSettings& labels);
// For the view's shown node; a view without one counts as 0 bytes.
void DrawTreeSizeLine(Canvas& canvas, int x, int y, const UsageView& view,
                      const LabelSettings& labels);

}  // namespace sorvane
