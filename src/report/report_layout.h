#pragma once
// The one-page report of the directory on display: heading, path, free space, size of the
// tree, then a row per entry of the shown node's order index until the report settings
// end the list. Built as lines of text first; DrawReport draws them, one call per line.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "chart/canvas.h"
#include "chart/status_lines.h"
#include "settings/settings_records.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

struct ReportInputs {
  // The main view with a complete tree and the shown node's order index built.
  const UsageView* view = nullptr;
  // The directory on display as the user knows it, e.g. DisplayPath(mount point, path).
  std::string path;
  FreeSpaceInfo drive;
  bool freeSpaceLine = true;   // false for a dump: its drive's free space is unknown
  std::uint64_t excluded = 0;  // entries the scan left out, said under the size of the tree
  LabelSettings labels = kDefaultLabelSettings;  // spaceLabel and segmentLabel
  PrintSettings print = kDefaultPrintSettings;
  std::tm time{};  // local time of the heading, e.g. from LocalTimeNow()
};

std::tm LocalTimeNow();

// The 24 characters of the heading: "Mon Jan 03 09:05:07 1994".
std::string DateTimeText(const std::tm& time);

// Line n of the result is line n of the page, from the heading to the last row; the
// empty lines of the layout are empty strings. All text is valid UTF-8.
std::vector<std::string> ReportLines(const ReportInputs& inputs);

// The lines, each ended by "\n".
std::string ReportText(const ReportInputs& inputs);

// The printable area of a page, in the canvas's units from its top left corner.
struct PageExtent {
  int width = 0;
  int height = 0;
};

// Each non-empty line with one text call at x 0, y = line number * lineHeight, down to the
// last line that ends inside the page; the rows below it are not drawn. A line wider than
// the page is cut by display width to what fits, so nothing lands outside the page.
void DrawReport(Canvas& canvas, int lineHeight, const ReportInputs& inputs, PageExtent page);

}  // namespace sorvane
